#include "fetch/site_address.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace mimozabs
