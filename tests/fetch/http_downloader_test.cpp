// The rules by which the downloader judges an answer, the same for both
// builds: which statuses are a page, and when a body counts as whole, from
// what the transport reports (libcurl's result codes, WinHTTP's with the
// length counted) and what the body was.
#include "fetch/http_downloader.h"

#include <gtest/gtest.h>

namespace mimozabs {
namespace {

TEST(HttpDownloaderRulesTest, Only200And203AreAPage) {
  const struct {
    int status;
    DownloadFailure refusal;
  } cases[] = {
      {200, {}},
      {203, {}},
      {201, {DownloadFailureKind::kHttpStatus, 201}},
      {202, {DownloadFailureKind::kHttpStatus, 202}},
      {204, {DownloadFailureKind::kEmpty}},
      {205, {DownloadFailureKind::kHttpStatus, 205}},
      {206, {DownloadFailureKind::kHttpStatus, 206}},
      {226, {DownloadFailureKind::kHttpStatus, 226}},
      {302, {DownloadFailureKind::kHttpStatus, 302}},
      {304, {DownloadFailureKind::kHttpStatus, 304}},
      {404, {DownloadFailureKind::kHttpStatus, 404}},
      {0, {DownloadFailureKind::kHttpStatus, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusRefusal(c.status), c.refusal) << c.status;
    EXPECT_EQ(IsPageStatus(c.status), c.refusal.kind == DownloadFailureKind::kNone) << c.status;
  }
}

TEST(HttpDownloaderRulesTest, ABodyCountsOnlyWhenItCameWholeAndItsDocumentEnds) {
  const std::string whole = "<html><body>x</body></html>\n";
  const auto outcome = [&](HttpGetEnd end, HttpFailure failure = HttpFailure::kNone) {
    DownloadOutcome o;
    o.end = end;
    o.failure = failure;
    o.written = whole.size();
    o.tail = whole;
    return o;
  };
  DownloadOutcome cutDocument = outcome(HttpGetEnd::kComplete);
  cutDocument.tail = "<html><body>x</bo";
  DownloadOutcome nothing = outcome(HttpGetEnd::kComplete);
  nothing.written = 0;
  nothing.tail = "";
  DownloadOutcome refused = outcome(HttpGetEnd::kStopped);
  refused.refused = {DownloadFailureKind::kHttpStatus, 206};
  DownloadOutcome tooLarge = outcome(HttpGetEnd::kStopped);
  tooLarge.tooLarge = true;
  DownloadOutcome writeFailed = outcome(HttpGetEnd::kStopped);
  writeFailed.writeFailed = true;
  DownloadOutcome closeFailed = outcome(HttpGetEnd::kComplete);
  closeFailed.closeFailed = true;
  const struct {
    const char* name;
    DownloadOutcome outcome;
    DownloadFailureKind want;
  } cases[] = {
      {"whole", outcome(HttpGetEnd::kComplete), DownloadFailureKind::kNone},
      // libcurl's partial body (short of Content-Length, no last chunk), a
      // size line that is no number, two lengths: the client says kIncomplete.
      {"cut short of its length or chunks", outcome(HttpGetEnd::kFailed, HttpFailure::kIncomplete),
       DownloadFailureKind::kIncomplete},
      {"too many redirects", outcome(HttpGetEnd::kFailed, HttpFailure::kTooManyRedirects),
       DownloadFailureKind::kTooManyRedirects},
      {"down to http", outcome(HttpGetEnd::kFailed, HttpFailure::kInsecureRedirect),
       DownloadFailureKind::kInsecureRedirect},
      {"no answer in time", outcome(HttpGetEnd::kTimedOut, HttpFailure::kTimedOut), DownloadFailureKind::kTimedOut},
      {"a failure the client cannot name", outcome(HttpGetEnd::kFailed), DownloadFailureKind::kOther},
      // Whatever the transport says, the document must end.
      {"complete, yet the document stops", cutDocument, DownloadFailureKind::kCutPage},
      {"complete, nothing in it", nothing, DownloadFailureKind::kEmpty},
      {"a status that is no page", refused, DownloadFailureKind::kHttpStatus},
      {"past the size limit", tooLarge, DownloadFailureKind::kTooLarge},
      {"a write that failed", writeFailed, DownloadFailureKind::kOther},
      {"a file that did not close", closeFailed, DownloadFailureKind::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(JudgeDownload(c.outcome).kind, c.want) << c.name;
}

}  // namespace
}  // namespace mimozabs
