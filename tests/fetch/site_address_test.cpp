#include "fetch/site_address.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "fetch/fetch_fakes.h"

namespace mimozabs {
namespace {

TEST(SiteAddressTest, TheHostSettingOverridesTheCompiledInBase) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "https://tvmimoza.example"},
      {"   ", "https://tvmimoza.example"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
      {" http://127.0.0.1:8080 ", "http://127.0.0.1:8080"},
  };
  for (const auto& [setting, base] : cases) {
    testing::FakeSettings settings;
    settings.values["mimozabs_site_base"] = setting;
    EXPECT_EQ(ListingsSiteBase(settings), base) << '"' << setting << '"';
  }
}

// The pass reads the setting through the dialog's rule: what the rule
// refuses is an error that names the setting, never an address to fetch.
TEST(SiteAddressTest, ARefusedSettingIsAnErrorNamingIt) {
  const std::pair<const char*, const char*> accepted[] = {
      {"http://[::1]", "http://[::1]"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"HTTPS://Listings.example:65535", "HTTPS://Listings.example:65535"},
  };
  for (const auto& [setting, base] : accepted) {
    testing::FakeSettings settings;
    settings.values["mimozabs_site_base"] = setting;
    EXPECT_EQ(ListingsSiteBase(settings), base) << setting;
  }
  for (const char* setting : {"ftp://tvmimoza.example", "http://user:pw@host", "http://host/x?", "http://host#a",
                              "http://host:65536", "http://host-", "tvmimoza.example", "http://host//"}) {
    testing::FakeSettings settings;
    settings.values["mimozabs_site_base"] = setting;
    try {
      (void)ListingsSiteBase(settings);
      ADD_FAILURE() << setting << " was taken";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(std::string("mimozabs_site_base=") + setting + ": ", 0), 0u)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace mimozabs
