// The rules the Windows HTTP client applies itself: a body's length from
// the raw headers, where a redirect leads, and the proxy's bypass list.
#include <gtest/gtest.h>

#include "platform/win32/http_rules.h"

namespace mimozabs::win32 {
namespace {

TEST(HttpRulesTest, TheBodyLengthFromEveryContentLengthLine) {
  struct Case {
    const wchar_t* headers;
    BodyLength::Kind kind;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 55425\r\n\r\n", BodyLength::kKnown, 55425},
      {L"HTTP/1.1 200 OK\r\ncontent-length:   7  \r\n\r\n", BodyLength::kKnown, 7},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", BodyLength::kKnown, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n", BodyLength::kNone, 0},
      // Said twice alike, or as a list of the same value: one length.
      {L"HTTP/1.1 200 OK\r\nContent-Length: 10\r\nContent-Length: 10\r\n\r\n", BodyLength::kKnown, 10},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 10, 10\r\n\r\n", BodyLength::kKnown, 10},
      // Two different lengths, whichever comes first.
      {L"HTTP/1.1 200 OK\r\nContent-Length: 33255\r\nContent-Length: 55425\r\n\r\n", BodyLength::kConflicting, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 55425\r\nContent-Length: 33255\r\n\r\n", BodyLength::kConflicting, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5, 6\r\n\r\n", BodyLength::kConflicting, 0},
      // No number, beside numbers or alone.
      {L"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: x\r\nContent-Length: 6\r\n\r\n",
       BodyLength::kMalformed, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 12ab\r\n\r\n", BodyLength::kMalformed, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", BodyLength::kMalformed, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length:\r\n\r\n", BodyLength::kMalformed, 0},
      {L"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", BodyLength::kMalformed, 0},
      // Chunks end the body by their own framing; a length beside them does not count.
      {L"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", BodyLength::kNone, 0},
      // Header lines ended by LF alone are header lines.
      {L"HTTP/1.1 200 OK\nContent-Length: 42\n\n", BodyLength::kKnown, 42},
      // The status line is no header.
      {L"Content-Length: 9\r\n\r\n", BodyLength::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.headers)));
    const BodyLength length = BodyLengthOf(c.headers);
    EXPECT_EQ(length.kind, c.kind);
    if (c.kind == BodyLength::kKnown) {
      EXPECT_EQ(length.bytes, c.bytes);
    }
  }
}

TEST(HttpRulesTest, TheRedirectStatuses) {
  for (int status : {301, 302, 303, 307, 308}) EXPECT_TRUE(IsRedirectStatus(status)) << status;
  for (int status : {200, 300, 304, 305, 306, 400}) EXPECT_FALSE(IsRedirectStatus(status)) << status;
}

TEST(HttpRulesTest, ALocationResolvesAgainstTheAddressItCameFrom) {
  const std::wstring base = L"https://tv.example:8443/chart/bs1.action?head=202401050500&amp;span=12#top";
  struct Case {
    const wchar_t* location;
    const wchar_t* address;
  };
  const Case cases[] = {
      {L"http://other.example/x", L"http://other.example/x"},
      {L"HTTPS://Other.example", L"HTTPS://Other.example/"},
      {L"https://other.example/a/../b/./c?q=1#f", L"https://other.example/b/c?q=1"},
      {L"//cdn.example/p", L"https://cdn.example/p"},
      {L"/moved/chart/bs1.action?head=1", L"https://tv.example:8443/moved/chart/bs1.action?head=1"},
      {L"/a/b/../../c", L"https://tv.example:8443/c"},
      // A relative reference whose query holds "://" is still relative.
      {L"bs2.action?next=http://evil.example/", L"https://tv.example:8443/chart/bs2.action?next=http://evil.example/"},
      // Query only: the path stays.
      {L"?head=202401051100", L"https://tv.example:8443/chart/bs1.action?head=202401051100"},
      {L"../top.html", L"https://tv.example:8443/top.html"},
      {L"  /spaced  ", L"https://tv.example:8443/spaced"},
      {L"#other", L"https://tv.example:8443/chart/bs1.action?head=202401050500&amp;span=12"},
      // Another scheme stays what it is (the client refuses it).
      {L"ftp://files.example/x", L"ftp://files.example/x"},
      {L"mailto:x@example", L"mailto:x@example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.location)));
    const std::optional<std::wstring> resolved = ResolveLocation(base, c.location);
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(*resolved, c.address);
  }
  EXPECT_EQ(ResolveLocation(L"http://tv.example", L"a"), L"http://tv.example/a");
  EXPECT_FALSE(ResolveLocation(L"not an address", L"/a").has_value());
}

TEST(HttpRulesTest, TheBypassListNamesAHost) {
  struct Case {
    const wchar_t* list;
    const wchar_t* host;
    unsigned port;
    bool bypassed;
  };
  const Case cases[] = {
      {L"<local>", L"intranet", 80, true},
      {L"<local>", L"tv.example", 80, false},
      {L"<local>", L"127.0.0.1", 80, false},
      {L"127.0.0.1;<local>", L"127.0.0.1", 8080, true},
      {L"*.example.com; other", L"tv.example.com", 443, true},
      {L"*.example.com", L"example.com", 443, false},
      {L"TV.Example", L"tv.example", 80, true},
      {L"192.168.*", L"192.168.1.20", 80, true},
      {L"192.168.*", L"10.0.0.1", 80, false},
      {L"http://tv.example", L"tv.example", 80, true},
      {L"tv.example:8080", L"tv.example", 8080, true},
      {L"tv.example:8080", L"tv.example", 80, false},
      {L"a.example, b.example\tc.example", L"c.example", 80, true},
      {L"", L"tv.example", 80, false},
      {L";;", L"tv.example", 80, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.list) + L" / " + c.host));
    EXPECT_EQ(BypassListNames(c.list, c.host, c.port), c.bypassed);
  }
}

}  // namespace
}  // namespace mimozabs::win32
