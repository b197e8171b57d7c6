// The Linux downloader (libcurl) against the https sample site with a test CA
// of its own (tests/site/make_certs.sh), trusted through the downloader's
// test-only CA file: the page arrives; a redirect down to plain http, a bad
// certificate and a TLS hello that is never answered fail with the reason
// that points the user the right way. And the proxy of the environment: a
// fetch that goes direct because no_proxy names the site never gets the
// proxy's reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "fetch/cache_names.h"
#include "fetch/fetch_fakes.h"
#include "fetch/fetch_page.h"
#include "fetch/system_fetch.h"
#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"
#include "platform/sleeper.h"
#include "support/fake_view.h"
#include "support/portable.h"
#include "support/sample_site.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;

const Date kDay{std::chrono::year{2024} / 1 / 5};

class DownloaderHttpsTest : public ::testing::Test, protected testing::SystemFetch {
 protected:
  static void SetUpTestSuite() {
    certs_ = new testing_support::ScratchFolder;
    const std::string command = "bash '" MIMOZABS_SOURCE_DIR "/tests/site/make_certs.sh' '" + certs_->path() +
                                "certs' >/dev/null 2>&1";
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "no test CA (openssl missing?)";
    MakeFolders();
  }
  static std::string Cert(const std::string& name) { return certs_->path() + "certs/" + name; }
  std::unique_ptr<testing::SampleSite> Site(const std::string& cert, std::vector<std::string> more = {}) {
    std::vector<std::string> arguments = {"--tls-cert", Cert(cert + ".pem"), "--tls-key", Cert("site.key")};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return std::make_unique<testing::SampleSite>(arguments);
  }
  // One fetch with a fetcher of its own: the reason is logged once.
  std::uint64_t Fetch(const std::string& base, DownloadSettings settings = {}) {
    settings.testCaFile = Cert("ca.pem");
    log.lines.clear();
    return FetchWithSystemDownloader(ChartPageAddress(base, 1, kDay, 17), Cached(), settings);
  }
  std::string Cached() const { return cache + "/" + CacheFileName(1, kDay, 17); }
  std::vector<testing::LogLine> Reason(DownloadFailureKind kind) const {
    return {{DownloadFailureText({kind}), true}};
  }

  static testing_support::ScratchFolder* certs_;
  static bool made_;
};

testing_support::ScratchFolder* DownloaderHttpsTest::certs_ = nullptr;
bool DownloaderHttpsTest::made_ = false;

TEST_F(DownloaderHttpsTest, ThePageArrivesAndARedirectDownToHttpIsRefused) {
  const auto site = Site("good");
  ASSERT_TRUE(site->Available());
  const std::string page = site->PageBytes(1, "2024-01-05", 17);
  EXPECT_EQ(Fetch(site->Base()), page.size());
  EXPECT_EQ(ReadWholeFile(Cached()).value_or(""), page);
  EXPECT_TRUE(log.lines.empty());

  ASSERT_TRUE(site->Control("mode=downgrade"));
  scratch.Write("Cache/BSD/" + CacheFileName(1, kDay, 17), "old page");
  EXPECT_EQ(Fetch(site->Base()), 0u);
  EXPECT_EQ(log.lines, Reason(DownloadFailureKind::kInsecureRedirect));
  EXPECT_EQ(ReadWholeFile(Cached()).value_or(""), "old page");
  // The plain page was never asked for.
  EXPECT_EQ(site->RequestLog().find("/moved/"), std::string::npos) << site->RequestLog();
}

TEST_F(DownloaderHttpsTest, ABadCertificateGivesItsOwnReason) {
  const struct {
    const char* cert;
    DownloadFailureKind reason;
  } cases[] = {
      {"expired", DownloadFailureKind::kCertificateExpired},
      {"wrongname", DownloadFailureKind::kCertificateWrongName},
      {"untrusted", DownloadFailureKind::kCertificateUntrusted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cert);
    const auto site = Site(c.cert);
    ASSERT_TRUE(site->Available());
    EXPECT_EQ(Fetch(site->Base()), 0u);
    EXPECT_EQ(log.lines, Reason(c.reason)) << (log.lines.empty() ? "" : SjisToUtf8(log.lines[0].text));
    EXPECT_FALSE(FileExists(Cached()));
  }
}

// The connection is taken and the TLS hello read, and nothing comes back:
// that is no answer within the limit, not a certificate problem.
TEST_F(DownloaderHttpsTest, ATlsHelloNeverAnsweredIsNoAnswer) {
  const auto site = Site("good");
  ASSERT_TRUE(site->Available());
  ASSERT_TRUE(site->Control("mode=tlssilent&times=1"));
  DownloadSettings settings;
  settings.networkTimeout = 2s;
  EXPECT_EQ(Fetch(site->Base(), settings), 0u);
  EXPECT_EQ(log.lines, Reason(DownloadFailureKind::kTimedOut));
  // The next connection is answered.
  EXPECT_GT(Fetch(site->Base(), settings), 5000u);
}

// https_proxy names a proxy that nothing answers at: a fetch through it
// gets the proxy's reason; with the site in no_proxy the fetch goes direct
// and arrives, and when the direct fetch fails its reason is its own.
TEST_F(DownloaderHttpsTest, TheEnvironmentsProxyAndItsBypassList) {
  const auto site = Site("good");
  ASSERT_TRUE(site->Available());
  portable::ScopedEnvironment proxy("https_proxy", "http://127.0.0.1:9");
  {
    portable::ScopedEnvironment none("no_proxy", "");
    EXPECT_EQ(Fetch(site->Base()), 0u);
    EXPECT_EQ(log.lines, Reason(DownloadFailureKind::kProxy));
  }
  portable::ScopedEnvironment bypass("no_proxy", "example.invalid, localhost");
  EXPECT_GT(Fetch(site->Base()), 5000u);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(Fetch("https://localhost:9"), 0u);
  EXPECT_EQ(log.lines, Reason(DownloadFailureKind::kRefused));
}

}  // namespace
}  // namespace mimozabs
