// HttpGet (WinHTTP) against the sample listings site's answers that lie
// about their length or their way: a body is whole or the request fails,
// and each end has its own reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/http_get.h"
#include "platform/win32/windows_api.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTarget = "/chart/bs1.action?head=202401050500&span=12";

// What one request gave.
struct Got {
  HttpGetResult result;
  bool answered = false;
  int answerStatus = 0;
  std::string body;
};

Got Fetch(const std::string& address, const HttpGetLimits& limits = {}) {
  Got got;
  HttpReceiver receiver;
  receiver.answer = [&](const HttpAnswer& answer) {
    got.answered = true;
    got.answerStatus = answer.status;
    return true;
  };
  receiver.body = [&](std::string_view bytes) {
    got.body.append(bytes);
    return true;
  };
  got.result = HttpGet(address, limits, receiver, [] {});
  return got;
}

// Wine's WinHTTP, which ends a body in chunks that stops early as if it were
// whole (Windows' reports the broken framing).
bool UnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class HttpGetSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!site.Available()) GTEST_SKIP() << "no sample site (MIMOZABS_SITE_PORT)";
  }
  std::string Page(const std::string& extra = "") { return site.PageBytes(1, "2024-01-05", 5, extra); }
  // The chart page asked for while the site answers by `rule` alone.
  Got FetchBy(const char* rule) {
    EXPECT_TRUE(site.Reset());
    EXPECT_TRUE(site.Control(rule));
    return Fetch(site.Base() + kTarget);
  }
  testing::SampleSite site;
};

// Whole answers, however their headers are written or however many
// redirects (up to the limit) lead to them.
TEST_F(HttpGetSiteTest, WholeAnswersArriveWhole) {
  struct Case {
    const char* rule;
    const char* pageExtra;
  };
  const Case cases[] = {
      {"mode=ok", ""},
      {"mode=lfheaders", ""},
      {"mode=lfheaders&blankline=1", "&mode=lfheaders&blankline=1"},
      {"mode=redirect", ""},
      {"mode=redirectchain&hops=10", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const Got got = FetchBy(c.rule);
    EXPECT_EQ(got.result.end, HttpGetEnd::kComplete);
    EXPECT_EQ(got.result.failure, HttpFailure::kNone);
    EXPECT_EQ(got.result.status, 200);
    const std::string page = Page(c.pageExtra);
    ASSERT_GT(page.size(), 5000u);
    EXPECT_EQ(got.body.size(), page.size());
    EXPECT_TRUE(got.body == page);
  }
}

// Answers that are not whole fail with their reason; none ends as complete.
// Two lengths are refused before any of the body is handed over.
TEST_F(HttpGetSiteTest, AnswersThatAreNotWholeFailWithTheirReason) {
  struct Case {
    const char* rule;
    HttpFailure failure;
    int status;
    bool answered;
    std::size_t requests;  // what the site saw
  };
  const Case cases[] = {
      {"mode=cutlength", HttpFailure::kIncomplete, 200, true, 1},
      {"mode=twolengths", HttpFailure::kIncomplete, 200, false, 1},
      {"mode=redirectloop", HttpFailure::kTooManyRedirects, 302, false, 11},
      {"mode=redirectchain", HttpFailure::kTooManyRedirects, 302, false, 11},
      {"mode=redirectchain&hops=11", HttpFailure::kTooManyRedirects, 302, false, 11},
      {"mode=drop", HttpFailure::kBroken, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const Got got = FetchBy(c.rule);
    EXPECT_EQ(got.result.end, HttpGetEnd::kFailed);
    EXPECT_EQ(got.result.failure, c.failure);
    EXPECT_EQ(got.result.status, c.status);
    EXPECT_EQ(got.answered, c.answered);
    if (!c.answered) {
      EXPECT_EQ(got.body, "");
    }
    EXPECT_LT(got.body.size(), Page().size());
    const std::string log = site.RequestLog();
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), c.requests) << log;
  }
}

// Answers whose body is whole but is no page are handed over as they are,
// status and all: the receiver judges them (a 206 or a 204 is no page).
TEST_F(HttpGetSiteTest, OtherStatusesAreHandedOverForTheReceiverToJudge) {
  struct Case {
    const char* rule;
    int status;
    std::size_t bytes;
  };
  const std::size_t cut = Page().size() * 6 / 10;
  const Case cases[] = {{"mode=partial", 206, cut}, {"mode=nocontent", 204, 0}, {"mode=empty", 200, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const Got got = FetchBy(c.rule);
    EXPECT_EQ(got.result.end, HttpGetEnd::kComplete);
    EXPECT_EQ(got.answerStatus, c.status);
    EXPECT_EQ(got.body.size(), c.bytes);
  }
}

// A body in chunks that stops early, or whose size line is no number.
// Windows' WinHTTP fails the read; Wine's ends the body as if whole, and no
// answer tells the two apart: there the page's own end is the guard.
TEST_F(HttpGetSiteTest, ChunksThatStopEarlyFailTheRequest) {
  if (UnderWine()) GTEST_SKIP() << "Wine's WinHTTP takes a cut chunked body for a whole one";
  for (const char* rule : {"mode=cutchunked", "mode=badchunk"}) {
    SCOPED_TRACE(rule);
    const Got got = FetchBy(rule);
    EXPECT_NE(got.result.end, HttpGetEnd::kComplete);
    EXPECT_EQ(got.result.failure, HttpFailure::kIncomplete);
  }
}

}  // namespace
}  // namespace mimozabs
