#include "platform/version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codec.h"
#include "platform/program_path.h"
#include "platform/version_block.h"
#include "test_child.h"

namespace mimozabs {
namespace {

using testing::ScratchFolder;

const std::string kFixture =
    std::string(MIMOZABS_SOURCE_DIR) + "/tests/platform/data/version/version_fixture.dll";
// The same resource in a 32-bit (PE32) file.
const std::string kFixture32 =
    std::string(MIMOZABS_SOURCE_DIR) + "/tests/platform/data/version/version_fixture32.dll";

std::vector<std::uint8_t> ReadBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void ExpectFixtureFields(const TVersion& v) {
  // The English table comes first in the file; the translation table names
  // the Japanese one first, and only that one is read.
  EXPECT_EQ(v.CompanyName, Sj(u8"ブレンウィック"));
  EXPECT_EQ(v.FileDescription, Sj(u8"表示ソフト"));
  EXPECT_EQ(v.FileVersion, "1.2.5.0");
  EXPECT_EQ(v.LegalCopyright, Sj(u8"Copyright (C) 2024 ソ表"));  // key written "legalCOPYRIGHT"
  EXPECT_EQ(v.LegalTrademarks, "");                              // missing key
  EXPECT_EQ(v.OriginalFileName, "fixture.dll");
  EXPECT_EQ(v.ProductName, Sj(u8"TVミモザ(BS)プラグイン"));
  EXPECT_EQ(v.ProductVersion, "1.2");
  EXPECT_EQ(v.Comments, Sj(u8"①㈱ and ?"));  // a character beyond U+FFFF has no Shift-JIS form
  EXPECT_EQ(v.ScrnSave, "scr");
}

TEST(ReadVersionTest, FixtureGivesTheFieldsOfTheFirstTranslation) {
  for (const std::string& file : {kFixture, kFixture32}) {
    SCOPED_TRACE(file);
    ExpectFixtureFields(ReadVersion(file));
  }
}

TEST(ReadVersionTest, ValueIsCutToItsFirst256Bytes) {
  // 100 double-byte characters, then 200 "x": 256 bytes are 100 + 56.
  const TVersion v = ReadVersion(kFixture);
  std::string expected;
  for (int i = 0; i < 100; ++i) expected += Sj(u8"長");
  expected += std::string(56, 'x');
  EXPECT_EQ(v.InternalName, expected);
}

TEST(ReadVersionBlockTest, CutNeverSplitsADoubleByteCharacter) {
  using namespace version_block;
  // "x" then 200 double-byte characters: 1 + 2 * 127 = 255 bytes fit, the
  // 128th character would end past byte 256.
  std::u16string odd = u"x";
  std::u16string even;
  for (int i = 0; i < 200; ++i) {
    odd += u"長";
    even += u"長";
  }
  const Entry entries[] = {{u"FileVersion", odd}, {u"ProductName", even}};
  const StringTable tables[] = {{0x0411, 0x03A4, entries}};
  const Translation translations[] = {{0x0411, 0x03A4}};
  const TVersion v = ReadVersionBlock(Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, translations}));
  std::string expected_odd = "x";
  std::string expected_even;
  for (int i = 0; i < 127; ++i) expected_odd += Sj(u8"長");
  for (int i = 0; i < 128; ++i) expected_even += Sj(u8"長");
  EXPECT_EQ(v.FileVersion, expected_odd);
  EXPECT_EQ(v.ProductName, expected_even);
}

TEST(ReadVersionTest, ExtensionDecidesWhetherTheFileIsRead) {
  ScratchFolder dir;
  const auto bytes = ReadBytes(kFixture);
  ASSERT_FALSE(bytes.empty());
  struct Case {
    const char* name;
    bool read;
  };
  const Case cases[] = {
      {"a.exe", true}, {"a.DLL", true},   {"a.scr", true},  {"a.ocx", true},  {"a.jpn", true},
      {"a.ex", true},  {"program", true}, {"a.txt", false}, {"a.dat", false}, {"a.exe.bak", false},
  };
  for (const Case& c : cases) {
    WriteBytes(dir / c.name, bytes);
    EXPECT_EQ(ReadVersion(dir / c.name).FileVersion, c.read ? "1.2.5.0" : "") << c.name;
  }
}

TEST(ReadVersionTest, UnreadableOrForeignFilesGiveEmptyFields) {
  ScratchFolder dir;
  WriteBytes(dir / "empty.exe", {});
  WriteBytes(dir / "text.exe", {'M', 'Z', 'h', 'i'});
  auto cut = ReadBytes(kFixture);
  cut.resize(cut.size() / 2);
  WriteBytes(dir / "cut.dll", cut);
  for (const char* name : {"missing.exe", "empty.exe", "text.exe", "cut.dll"}) {
    const TVersion v = ReadVersion(dir / name);
    for (const VersionField& field : VersionFields()) {
      EXPECT_EQ(v.*field.member, "") << name << " " << field.name;
    }
  }
  EXPECT_EQ(ReadVersion(dir.path()).FileVersion, "");  // a folder
}

TEST(ReadVersionTest, RunningProgramCarriesTheProjectVersion) {
  const TVersion v = ReadVersion(ProgramFilePath());
  EXPECT_EQ(v.FileVersion, MIMOZABS_TEST_PROJECT_VERSION);
  EXPECT_EQ(v.ProductName, Sj(u8"TVミモザ(BS)プラグイン"));
}

TEST(ReadVersionBlockTest, OnlyTheFirstTranslationIsUsed) {
  using namespace version_block;
  const Entry english[] = {{u"FileVersion", u"2.0"}};
  const Entry japanese[] = {{u"FileVersion", u"1.0"}, {u"ProductName", u"製品"}};
  const StringTable tables[] = {{0x0409, 0x04B0, english}, {0x0411, 0x03A4, japanese}};
  const Translation first_english[] = {{0x0409, 0x04B0}, {0x0411, 0x03A4}};
  const Translation first_japanese[] = {{0x0411, 0x03A4}, {0x0409, 0x04B0}};
  const Translation unknown[] = {{0x0407, 0x04E4}};
  EXPECT_EQ(
      ReadVersionBlock(Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, first_english})).FileVersion,
      "2.0");
  const TVersion jp = ReadVersionBlock(Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, first_japanese}));
  EXPECT_EQ(jp.FileVersion, "1.0");
  EXPECT_EQ(jp.ProductName, Sj(u8"製品"));
  EXPECT_EQ(ReadVersionBlock(Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, unknown})).FileVersion, "");
  EXPECT_EQ(ReadVersionBlock(Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, {}})).FileVersion, "");
}

TEST(ReadVersionBlockTest, EveryCutOfABlockIsReadWithoutFault) {
  using namespace version_block;
  const Entry entries[] = {{u"FileVersion", u"1.0"}, {u"ProductName", u"製品"}};
  const StringTable tables[] = {{0x0411, 0x03A4, entries}};
  const Translation translations[] = {{0x0411, 0x03A4}};
  const auto block = Build({{1, 0, 0, 0}, {1, 0, 0, 0}, tables, translations});
  EXPECT_EQ(ReadVersionBlock(block).ProductName, Sj(u8"製品"));
  for (std::size_t n = 0; n < block.size(); ++n) {
    const TVersion v = ReadVersionBlock(std::span(block.data(), n));
    EXPECT_TRUE(v.ProductName.empty() || v.ProductName == Sj(u8"製品")) << n;
  }
}

}  // namespace
}  // namespace mimozabs
