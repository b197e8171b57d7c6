#include "platform/proxy_choice.h"

namespace mimozabs {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Value(const EnvironmentLookup& environment, const std::string& name) {
  std::optional<std::string> value = environment(name);
  return value ? *value : std::string();
}

}  // namespace

bool NoProxyNames(std::string_view list, std::string_view host) {
  std::string name = Lower(host);
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  while (!name.empty() && name.back() == '.') name.pop_back();
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t end = list.find_first_of(", \t", at);
    std::string entry = Lower(list.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    at = end == std::string_view::npos ? list.size() : end + 1;
    if (entry.empty()) continue;
    if (entry == "*") return true;
    while (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
    while (!entry.empty() && entry.back() == '.') entry.pop_back();
    if (entry.empty()) continue;
    if (name == entry) return true;
    if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
        name[name.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

std::string ProxyFor(std::string_view scheme, std::string_view host, const EnvironmentLookup& environment) {
  std::string noProxy = Value(environment, "no_proxy");
  if (noProxy.empty()) noProxy = Value(environment, "NO_PROXY");
  if (NoProxyNames(noProxy, host)) return {};
  const std::string lower = Lower(scheme) + "_proxy";
  std::string proxy = Value(environment, lower);
  if (proxy.empty() && lower == "https_proxy") proxy = Value(environment, "HTTPS_PROXY");
  if (proxy.empty()) proxy = Value(environment, "all_proxy");
  if (proxy.empty()) proxy = Value(environment, "ALL_PROXY");
  return proxy;
}

}  // namespace mimozabs
