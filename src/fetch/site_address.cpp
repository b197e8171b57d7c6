#include "fetch/site_address.h"

#include <string_view>

namespace mimozabs {

std::string ListingsSiteBase(const HostSettings& settings) {
  std::string base = settings.ReadHostSetting(kSiteBaseSettingKey);
  std::string_view trimmed = base;
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) <= ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && static_cast<unsigned char>(trimmed.back()) <= ' ') trimmed.remove_suffix(1);
  std::string result = trimmed.empty() ? std::string(kDefaultListingsSiteBase) : std::string(trimmed);
  while (!result.empty() && result.back() == '/') result.pop_back();
  return result;
}

}  // namespace mimozabs
