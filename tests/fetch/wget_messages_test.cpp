// What the wget downloader reads from a run: why it failed (its exit status
// and its messages in the C locale, as wget 1.21 with GnuTLS writes them),
// where a redirect points, and the body of a saved answer.
#include <gtest/gtest.h>

#include "fetch/wget_downloader.h"

namespace mimozabs {
namespace {

using K = DownloadFailureKind;

TEST(WgetMessagesTest, TheReasonOfAFailedRun) {
  const std::string site = "https://localhost:4443/chart/bs1.action?head=202401050500&amp;span=12";
  const std::string connected = "Resolving localhost (localhost)... 127.0.0.1\n"
                                "Connecting to localhost (localhost)|127.0.0.1|:4443... connected.\n";
  struct Case {
    const char* name;
    int exit;
    std::string messages;
    DownloadFailure want;
  } cases[] = {
      {"ended well", 0, connected, {}},
      {"untrusted", 5, connected + "ERROR: The certificate of 'localhost' is not trusted.\n"
                                   "ERROR: The certificate of 'localhost' doesn't have a known issuer.\n",
       {K::kCertificateUntrusted}},
      {"expired (also not trusted)", 5, connected + "ERROR: The certificate of 'localhost' is not trusted.\n"
                                                    "ERROR: The certificate of 'localhost' has expired.\n",
       {K::kCertificateExpired}},
      {"another name", 5, connected + "The certificate's owner does not match hostname 'localhost'\n",
       {K::kCertificateWrongName}},
      {"a TLS version the site does not speak", 4,
       connected + "GnuTLS: A TLS fatal alert has been received.\nUnable to establish SSL connection.\n",
       {K::kSecureChannel}},
      {"no such name", 4, "Resolving tvmimoza.test (tvmimoza.test)... failed: Name or service not known.\n"
                          "wget: unable to resolve host address 'tvmimoza.test'\n",
       {K::kNameNotFound}},
      {"refused", 4, "Connecting to localhost (localhost)|127.0.0.1|:4443... failed: Connection refused.\n",
       {K::kRefused}},
      {"the proxy refuses", 4, "Connecting to 127.0.0.1:3128... failed: Connection refused.\n", {K::kProxy}},
      {"the proxy's name", 4, "Resolving proxy.lan (proxy.lan)... failed: Name or service not known.\n"
                              "wget: unable to resolve host address 'proxy.lan'\n"
                              "Connecting to proxy.lan",
       {K::kProxy}},
      {"the proxy refuses the tunnel", 8,
       "Connecting to 127.0.0.1:3128... connected.\nProxy tunneling failed: ForbiddenUnable to establish SSL connection.\n",
       {K::kProxy}},
      {"silence", 4, connected + "HTTP request sent, awaiting response... Read error (Connection timed out) in headers.\n",
       {K::kTimedOut}},
      {"an error status", 8, connected + "HTTP request sent, awaiting response... 404 Not Found\n"
                                         "2024-01-05 10:00:00 ERROR 404: Not Found.\n",
       {K::kHttpStatus, 404}},
      {"a proxy that wants a login", 8, "ERROR 407: Proxy Authentication Required.\n", {K::kProxy}},
      {"a broken answer", 4, connected + "HTTP request sent, awaiting response... No data received.\n", {K::kBroken}},
      {"anything else", 3, "Cannot write to '-' (Broken pipe).\n", {K::kOther}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DownloadFailure got = WgetFailure(c.exit, c.messages, site);
    EXPECT_EQ(got.kind, c.want.kind);
    EXPECT_EQ(got.status, c.want.status);
  }
}

TEST(WgetMessagesTest, WhereARedirectPoints) {
  const std::string page = "https://site.example:8443/chart/bs1.action?head=1&amp;span=12";
  const auto stopped = [](const std::string& location) {
    return "HTTP request sent, awaiting response... 302 Found\nLocation: " + location +
           " [following]\n0 redirections exceeded.\n";
  };
  struct Case {
    std::string location;
    std::string want;
  } cases[] = {
      {"http://site.example/moved", "http://site.example/moved"},
      {"https://other.example/x?y=1", "https://other.example/x?y=1"},
      {"//cdn.example/x", "https://cdn.example/x"},
      {"/moved/chart/bs1.action?head=1", "https://site.example:8443/moved/chart/bs1.action?head=1"},
      {"next.action?a=b", "https://site.example:8443/chart/next.action?a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    EXPECT_EQ(RedirectTarget(stopped(c.location), page), c.want);
  }
  EXPECT_EQ(RedirectTarget("ERROR 404: Not Found.\n", page), "");
  EXPECT_EQ(RedirectTarget("Location: /x [following]\n", page), "") << "a redirect wget followed itself";
}

TEST(WgetMessagesTest, TheBodyOfASavedAnswer) {
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
  // "hello hello hello" in gzip.
  const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xcb\x48\xcd\xc9\xc9\x57\xc8\x40\x90\x00\x80\x88"
                         "\xf9\xe5\x11\x00\x00\x00",
                         28);
  DownloadFailure failure;
  EXPECT_EQ(WgetAnswerBody(head + "\r\n<html>\r\n\r\nbody", 1000, failure), "<html>\r\n\r\nbody");
  EXPECT_EQ(WgetAnswerBody(head + "Content-Encoding: gzip\r\n\r\n" + gzip, 1000, failure), "hello hello hello");
  EXPECT_EQ(WgetAnswerBody("", 1000, failure), "");
  EXPECT_EQ(failure.kind, K::kNone);
  EXPECT_FALSE(WgetAnswerBody(head + "content-encoding: br\r\n\r\nxyz", 1000, failure).has_value());
  EXPECT_EQ(failure.kind, K::kCompressed);
  EXPECT_FALSE(WgetAnswerBody(head + "Content-Encoding: gzip\r\n\r\n" + gzip, 10, failure).has_value());
  EXPECT_EQ(failure.kind, K::kTooLarge);
  EXPECT_FALSE(WgetAnswerBody("<html>no headers", 1000, failure).has_value());
  EXPECT_EQ(failure.kind, K::kBroken);
}

}  // namespace
}  // namespace mimozabs
