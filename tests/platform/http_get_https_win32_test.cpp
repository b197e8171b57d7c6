// HttpGet (WinHTTP) over https: the https sample site that
// scripts/test-windows.sh starts with a test CA it trusts in the stage's own
// Wine prefix (MIMOZABS_TLS_SITE_PORT; its plain twin, which takes the
// control requests, in MIMOZABS_TLS_SITE_PLAIN_PORT). The same rules as
// over http, the refusal of a redirect down to http, and a TLS hello that is
// never answered told as no answer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/http_get.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTarget = "/chart/bs1.action?head=202401050500&span=12";

int PortFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value == nullptr ? 0 : std::atoi(value);
}

class HttpGetHttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (port <= 0 || !control.Available() || !control.Reset()) {
      GTEST_SKIP() << "no https sample site (MIMOZABS_TLS_SITE_PORT, MIMOZABS_TLS_SITE_PLAIN_PORT)";
    }
  }
  // localhost: the name the site's certificate carries.
  std::string Address() const { return "https://localhost:" + std::to_string(port) + kTarget; }
  HttpGetResult Fetch(std::string& body, const HttpGetLimits& limits = {}) {
    HttpReceiver receiver;
    receiver.answer = [](const HttpAnswer&) { return true; };
    receiver.body = [&](std::string_view bytes) {
      body.append(bytes);
      return true;
    };
    return HttpGet(Address(), limits, receiver, [] {});
  }

  int port = PortFrom("MIMOZABS_TLS_SITE_PORT");
  testing::SampleSite control{testing::SampleSite::RunningOn{PortFrom("MIMOZABS_TLS_SITE_PLAIN_PORT")}};
};

TEST_F(HttpGetHttpsTest, APageIsWholeOrTheRequestFails) {
  struct Case {
    const char* rule;
    HttpGetEnd end;
    HttpFailure failure;
  };
  const Case cases[] = {
      {"mode=ok", HttpGetEnd::kComplete, HttpFailure::kNone},
      {"mode=redirect", HttpGetEnd::kComplete, HttpFailure::kNone},
      {"mode=cutlength", HttpGetEnd::kFailed, HttpFailure::kIncomplete},
      {"mode=twolengths", HttpGetEnd::kFailed, HttpFailure::kIncomplete},
      {"mode=redirectchain", HttpGetEnd::kFailed, HttpFailure::kTooManyRedirects},
  };
  const std::string page = control.PageBytes(1, "2024-01-05", 5);
  ASSERT_GT(page.size(), 5000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_TRUE(control.Reset());
    ASSERT_TRUE(control.Control(c.rule));
    std::string body;
    const HttpGetResult result = Fetch(body);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(result.failure, c.failure);
    if (c.end == HttpGetEnd::kComplete) {
      EXPECT_TRUE(body == page) << body.size() << " bytes of " << page.size();
    } else {
      EXPECT_LT(body.size(), page.size());
    }
  }
}

// The redirect names the same page over plain http (the site's twin serves
// it): refused with its own reason, and never followed.
TEST_F(HttpGetHttpsTest, ARedirectDownToHttpIsRefused) {
  ASSERT_TRUE(control.Control("mode=downgrade"));
  std::string body;
  const HttpGetResult result = Fetch(body);
  EXPECT_EQ(result.end, HttpGetEnd::kFailed);
  EXPECT_EQ(result.failure, HttpFailure::kInsecureRedirect);
  EXPECT_EQ(result.status, 302);
  EXPECT_EQ(body, "");
  EXPECT_EQ(control.RequestLog(), std::string(kTarget) + "\n");
}

// The site takes the connection and reads the hello, and nothing comes
// back: when the wait for data runs out, that is no answer (a time-out),
// not a fault of the certificate or of the TLS versions. The time limit is
// far off, so the wait for data, not the limit, ends the request.
TEST_F(HttpGetHttpsTest, AHelloNeverAnsweredIsNoAnswer) {
  ASSERT_TRUE(control.Control("mode=tlssilent&times=1"));
  HttpGetLimits limits;
  limits.networkTimeout = 2s;
  limits.timeLimit = 60s;
  std::string body;
  const auto started = std::chrono::steady_clock::now();
  const HttpGetResult result = Fetch(body, limits);
  EXPECT_LT(std::chrono::steady_clock::now() - started, limits.timeLimit);
  EXPECT_EQ(result.end, HttpGetEnd::kTimedOut);
  EXPECT_EQ(result.failure, HttpFailure::kTimedOut) << result.error.value();
  EXPECT_EQ(body, "");
  // The next connection is answered again.
  EXPECT_EQ(Fetch(body).end, HttpGetEnd::kComplete);
}

}  // namespace
}  // namespace mimozabs
