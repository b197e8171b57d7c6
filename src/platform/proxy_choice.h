// Which proxy a request takes from the environment, by libcurl's rules: the
// scheme's variable (http_proxy in lower case only, as a CGI program's
// HTTP_PROXY comes from the request; https_proxy or HTTPS_PROXY), else
// all_proxy or ALL_PROXY; none when no_proxy (or NO_PROXY) names the host.
// The program decides and tells libcurl, so that the reason of a failed
// fetch knows whether a proxy was in the way.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mimozabs {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The proxy for a request to `host` over `scheme` ("http" or "https"); empty
// for a direct request.
std::string ProxyFor(std::string_view scheme, std::string_view host, const EnvironmentLookup& environment);

// True when the no_proxy list `list` names `host`: "*" names every host; an
// entry names the host itself and, as a domain, every host below it (a
// leading "." is the same); case does not count.
bool NoProxyNames(std::string_view list, std::string_view host);

}  // namespace mimozabs
