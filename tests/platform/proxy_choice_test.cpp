// Which proxy the Linux downloader takes from the environment, by libcurl's
// own rules, and the no_proxy list that sends a request direct.
#include "platform/proxy_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace mimozabs {
namespace {

TEST(ProxyChoiceTest, TheSchemesVariableThenAllProxyUnlessNoProxyNamesTheHost) {
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* scheme;
    const char* host;
    const char* want;
  } cases[] = {
      {"none set", {}, "https", "tvmimoza.example", ""},
      {"https_proxy", {{"https_proxy", "http://p:8080"}}, "https", "tvmimoza.example", "http://p:8080"},
      {"HTTPS_PROXY too", {{"HTTPS_PROXY", "http://P:1"}}, "https", "tvmimoza.example", "http://P:1"},
      {"lower case first", {{"https_proxy", "a"}, {"HTTPS_PROXY", "b"}}, "https", "h.example", "a"},
      {"http_proxy", {{"http_proxy", "http://p:3128"}}, "http", "tvmimoza.example", "http://p:3128"},
      // HTTP_PROXY may come from a request's "Proxy:" header in a CGI program.
      {"HTTP_PROXY is not read", {{"HTTP_PROXY", "http://evil"}}, "http", "tvmimoza.example", ""},
      {"the other scheme's is not taken", {{"http_proxy", "http://p"}}, "https", "tvmimoza.example", ""},
      {"all_proxy", {{"all_proxy", "socks5://s"}}, "https", "h.example", "socks5://s"},
      {"ALL_PROXY", {{"ALL_PROXY", "socks5://S"}}, "http", "h.example", "socks5://S"},
      {"the scheme's before all_proxy", {{"all_proxy", "a"}, {"https_proxy", "s"}}, "https", "h.example", "s"},
      {"no_proxy names the host", {{"https_proxy", "p"}, {"no_proxy", "tvmimoza.example"}}, "https",
       "tvmimoza.example", ""},
      {"NO_PROXY", {{"https_proxy", "p"}, {"NO_PROXY", "localhost"}}, "https", "localhost", ""},
      {"no_proxy names another", {{"https_proxy", "p"}, {"no_proxy", "other.example"}}, "https",
       "tvmimoza.example", "p"},
  };
  for (const auto& c : cases) {
    const auto lookup = [&](const std::string& name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(ProxyFor(c.scheme, c.host, lookup), c.want) << c.name;
  }
}

TEST(ProxyChoiceTest, NoProxyListsNameHostsAndTheirDomains) {
  const struct {
    const char* list;
    const char* host;
    bool named;
  } cases[] = {
      {"*", "anything.example", true},
      {"example.com", "example.com", true},
      {"example.com", "www.example.com", true},
      {".example.com", "www.example.com", true},
      {".example.com", "example.com", true},
      {"example.com", "badexample.com", false},
      {"example.com", "example.com.evil", false},
      {"EXAMPLE.com", "Www.Example.COM", true},
      {"a.example, b.example", "b.example", true},
      {"a.example b.example", "b.example", true},
      {"127.0.0.1,localhost", "localhost", true},
      {"127.0.0.1", "127.0.0.10", false},
      {"::1", "[::1]", true},
      {"", "localhost", false},
      {" , ,", "localhost", false},
      {"example.com", "example.com.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(NoProxyNames(c.list, c.host), c.named) << c.list << " / " << c.host;
}

}  // namespace
}  // namespace mimozabs
