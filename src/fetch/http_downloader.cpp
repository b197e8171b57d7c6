#include "fetch/http_downloader.h"

#include <optional>

#include "fetch/content_decoding.h"
#include "fetch/page_end.h"
#include "platform/files.h"
#include "platform/http_get.h"

namespace mimozabs {
namespace {

DownloadFailureKind KindOf(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::kNone:
      return DownloadFailureKind::kNone;
    case HttpFailure::kTimedOut:
      return DownloadFailureKind::kTimedOut;
    case HttpFailure::kNameNotFound:
      return DownloadFailureKind::kNameNotFound;
    case HttpFailure::kCannotConnect:
      return DownloadFailureKind::kRefused;
    case HttpFailure::kProxy:
      return DownloadFailureKind::kProxy;
    case HttpFailure::kCertificateUntrusted:
      return DownloadFailureKind::kCertificateUntrusted;
    case HttpFailure::kCertificateExpired:
      return DownloadFailureKind::kCertificateExpired;
    case HttpFailure::kCertificateWrongName:
      return DownloadFailureKind::kCertificateWrongName;
    case HttpFailure::kSecureChannel:
      return DownloadFailureKind::kSecureChannel;
    case HttpFailure::kInsecureRedirect:
      return DownloadFailureKind::kInsecureRedirect;
    case HttpFailure::kTooManyRedirects:
      return DownloadFailureKind::kTooManyRedirects;
    case HttpFailure::kIncomplete:
      return DownloadFailureKind::kIncomplete;
    case HttpFailure::kBroken:
      return DownloadFailureKind::kBroken;
    case HttpFailure::kOther:
      break;
  }
  return DownloadFailureKind::kOther;
}

DownloadFailureKind KindOf(ContentDecodeError error) {
  return error == ContentDecodeError::kTooLarge ? DownloadFailureKind::kTooLarge : DownloadFailureKind::kCompressed;
}

}  // namespace

bool IsPageStatus(int status) { return status == 200 || status == 203; }

DownloadFailure StatusRefusal(int status) {
  if (IsPageStatus(status)) return {};
  if (status == 204) return {DownloadFailureKind::kEmpty};
  return {DownloadFailureKind::kHttpStatus, status};
}

DownloadFailure JudgeDownload(const DownloadOutcome& o) {
  const bool complete = o.end == HttpGetEnd::kComplete;
  if (o.writeFailed || (complete && o.closeFailed)) return {DownloadFailureKind::kOther};
  if (o.tooLarge) return {DownloadFailureKind::kTooLarge};
  if (o.refused.kind != DownloadFailureKind::kNone) return o.refused;
  if (!complete) {
    const DownloadFailureKind kind = KindOf(o.failure);
    return {kind == DownloadFailureKind::kNone ? DownloadFailureKind::kOther : kind};
  }
  if (o.written == 0) return {DownloadFailureKind::kEmpty};
  if (!PageDocumentIsWhole(o.tail)) return {DownloadFailureKind::kCutPage};
  return {};
}

bool HttpDownloader::Download(const std::string& address, const std::string& outputFile,
                              const std::function<void()>& pump) {
  failure_ = {};
  // The reserved file; without it nothing can be fetched.
  Result<File> output = File::CreateTruncate(outputFile);
  if (!output) {
    failure_.kind = DownloadFailureKind::kOther;
    return false;
  }
  const std::uint64_t limit = settings_.outputLimitBytes;
  std::uint64_t received = 0;  // as sent, coded or not
  std::uint64_t written = 0;   // decoded, into the file
  bool writeFailed = false;    // a failed write may have left part of its piece
  bool tooLarge = false;
  // Why the receiver ended the request (a status that is no page, a coding
  // that cannot be undone); none while the answer is taken.
  DownloadFailure refused;
  std::optional<ContentDecoder> decoder;
  std::string tail;  // the document's last bytes, for the page-end guard
  const ContentDecoder::Sink write = [&](std::string_view bytes) {
    if (output->WriteAll(bytes)) {
      writeFailed = true;
      return false;
    }
    written += bytes.size();
    tail.append(bytes);
    if (tail.size() > 2 * kPageEndTail) tail.erase(0, tail.size() - kPageEndTail);
    return true;
  };
  HttpReceiver receiver;
  receiver.answer = [&](const HttpAnswer& answer) {
    refused = StatusRefusal(answer.status);
    if (refused.kind != DownloadFailureKind::kNone) return false;
    decoder.emplace(answer.contentEncoding, static_cast<std::size_t>(limit));
    if (decoder->Error() != ContentDecodeError::kNone) {
      refused.kind = KindOf(decoder->Error());
      return false;
    }
    return true;
  };
  // Decoded as it comes, on the request's helper thread: no decoding holds
  // the window.
  receiver.body = [&](std::string_view bytes) {
    if (bytes.size() > limit - received) {
      tooLarge = true;
      return false;
    }
    received += bytes.size();
    if (decoder->Feed(bytes, write)) return true;
    if (decoder->Error() != ContentDecodeError::kNone) refused.kind = KindOf(decoder->Error());
    return false;
  };
  HttpGetLimits limits;
  limits.networkTimeout = settings_.networkTimeout;
  limits.timeLimit = settings_.timeLimit;
  limits.testCaFile = settings_.testCaFile;
  const HttpGetResult result = HttpGet(address, limits, receiver, pump);
  if (result.end == HttpGetEnd::kComplete && decoder && !decoder->Finish()) refused.kind = KindOf(decoder->Error());
  const std::error_code closed = output->Close();
  DownloadOutcome outcome;
  outcome.end = result.end;
  outcome.failure = result.failure;
  outcome.refused = refused;
  outcome.tooLarge = tooLarge;
  outcome.writeFailed = writeFailed;
  outcome.closeFailed = static_cast<bool>(closed);
  outcome.written = written;
  outcome.tail = tail;
  failure_ = JudgeDownload(outcome);
  return failure_.kind == DownloadFailureKind::kNone;
}

}  // namespace mimozabs
