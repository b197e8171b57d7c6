#include "app/ini_host_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/held_files.h"
#include "support/file_holder.h"
#include "support/scratch_folder.h"
#include "support/portable.h"

namespace mimozabs {
namespace {

using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

// A host folder with the plug-in in its sub-folder "plugin".
class HostFolder {
 public:
  HostFolder() { std::filesystem::create_directory(root_ / "plugin"); }
  std::string Plugin() const { return root_ / "plugin"; }
  std::string Ini() const { return root_ / "ytk.ini"; }
  void WriteIni(const std::string& text) const { WriteFileBytes(Ini(), text); }

 private:
  TestFolder root_;
};

TEST(IniHostSettingsTest, ReadsTheFileBesideTheProgramFolder) {
  HostFolder host;
  const std::string ini = portable::NativeSeparators("../ytk.ini");
  EXPECT_EQ(IniHostSettings(host.Plugin()).FileName(), host.Plugin() + PathSeparator() + ini);
  EXPECT_EQ(IniHostSettings(host.Plugin() + "/").FileName(), host.Plugin() + "/" + ini);
  host.WriteIni("[TSetup]\r\nDataDir_Text=" + Sj(u8"D:\\テレビ\\ソ") + "\r\n");
  EXPECT_EQ(IniHostSettings(host.Plugin()).ReadHostSetting("DataDir_Text"), Sj(u8"D:\\テレビ\\ソ"));
}

TEST(IniHostSettingsTest, MissingFileGivesTheDefaultsAndIsNotCreated) {
  HostFolder host;
  const IniHostSettings settings(host.Plugin());
  EXPECT_EQ(settings.ReadHostSetting("DataDir_Text"), "");
  EXPECT_EQ(settings.ReadDataSetCount(), 0);
  EXPECT_FALSE(settings.DataSetTakesBS(0));
  EXPECT_FALSE(std::filesystem::exists(host.Ini()));
}

TEST(IniHostSettingsTest, DataSetCountIsAWholeNumberWithinItsBound) {
  HostFolder host;
  const IniHostSettings settings(host.Plugin());
  const struct {
    const char* value;
    int count;
  } cases[] = {{"3", 3},     {" 3 ", 3},
               {"\"3\"", 3}, {"+2", 2},
               {"\" 2\"", 2}, {"\"2 \"", 0},
               {"-1", 0},    {"0", 0},
               {"abc", 0},   {"3x", 0},
               {"", 0},      {"3 4", 0},
               {"0x10", 0},  {"++1", 0},
               // A count past what a host keeps is held to the bound, so that
               // a pass does not read the file once per data set for hours.
               {"1000", kMostDataSets}, {"200000", kMostDataSets},
               {"2147483647", kMostDataSets}, {"99999999999", kMostDataSets}};
  for (const auto& c : cases) {
    host.WriteIni(std::string("[TSetup.DataList_Items]\r\nCount=") + c.value + "\r\n");
    EXPECT_EQ(settings.ReadDataSetCount(), c.count) << c.value;
  }
}

TEST(IniHostSettingsTest, DataSetTakesBSOnlyForExactlyTrue) {
  HostFolder host;
  const IniHostSettings settings(host.Plugin());
  host.WriteIni(
      "[TSetup.DataList_Items]\r\nCount=6\r\n"
      "[DataSet 0]\r\nArea BSD=true\r\n"
      "[DataSet 1]\r\nArea BSD=True\r\n"
      "[dataset 2]\r\narea bsd = \"True\" \r\n"
      "[DataSet 3]\r\nArea BSD=TRUE\r\n"
      "[DataSet 4]\r\nArea BSD=True \r\nArea BSD=False\r\n"
      "[DataSet 10]\r\nArea BSD=True\r\n");
  const bool expected[] = {false, true, true, false, true, false};
  for (int n = 0; n < 6; ++n) EXPECT_EQ(settings.DataSetTakesBS(n), expected[n]) << n;
  EXPECT_TRUE(settings.DataSetTakesBS(10));
  EXPECT_FALSE(settings.DataSetTakesBS(-1));
}

TEST(IniHostSettingsTest, EveryCallReadsTheFileAnew) {
  HostFolder host;
  const IniHostSettings settings(host.Plugin());
  host.WriteIni("[TSetup]\r\nmimozabs_fast_mode=True\r\n");
  EXPECT_EQ(settings.ReadHostSetting("mimozabs_fast_mode"), "True");
  host.WriteIni("[TSetup]\r\nmimozabs_fast_mode=False\r\n");
  EXPECT_EQ(settings.ReadHostSetting("mimozabs_fast_mode"), "False");
  std::filesystem::remove(host.Ini());
  EXPECT_EQ(settings.ReadHostSetting("mimozabs_fast_mode"), "");
}

// A settings file that is there but cannot be read is an error that names
// the file, never the defaults; the dialog asks without throwing.
TEST(IniHostSettingsTest, AFileThatCannotBeReadIsAnErrorNotTheDefaults) {
  HostFolder host;
  const IniHostSettings settings(host.Plugin());
  host.WriteIni("[TSetup.DataList_Items]\r\nCount=2\r\n");
  const HeldFileWait shortWaits({}, {}, 1000);
  testing::FileHolder holder(host.Ini(), testing::Sharing::kNone);
  ASSERT_TRUE(holder.Holding());
  EXPECT_FALSE(settings.ReadText().ok());
  try {
    (void)settings.ReadDataSetCount();
    ADD_FAILURE() << "read as a default";
  } catch (const SettingsUnreadable& error) {
    EXPECT_EQ(std::string(error.what()).rfind(FileErrorText(host.Ini(), error.error()), 0), 0u) << error.what();
  }
  EXPECT_THROW((void)settings.DataSetTakesBS(0), SettingsUnreadable);
  holder.Release();
  EXPECT_EQ(settings.ReadDataSetCount(), 2);
  std::filesystem::remove(host.Ini());
  EXPECT_EQ(settings.ReadText().value_or("x"), "");
}

TEST(IniHostSettingsTest, SetupWriterChangesOnlyItsKey) {
  HostFolder host;
  IniHostSettings settings(host.Plugin());
  const std::string before = "[TSetup]\r\nDataDir_Text=" + Sj(u8"表") +
                             "\r\nQonConnect_Checked=True\r\n\r\n[DataSet 0]\r\nArea BSD=True\r\n";
  host.WriteIni(before);
  ASSERT_FALSE(settings.WriteSetup("mimozabs_fast_mode", "False"));
  EXPECT_EQ(ReadFileBytes(host.Ini()),
            "[TSetup]\r\nDataDir_Text=" + Sj(u8"表") +
                "\r\nQonConnect_Checked=True\r\nmimozabs_fast_mode=False\r\n\r\n[DataSet 0]\r\n"
                "Area BSD=True\r\n");
  EXPECT_EQ(settings.ReadSetup("mimozabs_fast_mode", "x"), "False");
  ASSERT_FALSE(settings.WriteSetup("mimozabs_fast_mode", "True"));
  EXPECT_EQ(settings.ReadHostSetting("mimozabs_fast_mode"), "True");
  EXPECT_EQ(settings.ReadSetup("Missing", "dflt"), "dflt");
}

}  // namespace
}  // namespace mimozabs
