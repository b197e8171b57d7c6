/*
 * Checks the reading and writing of ini files at two levels. The functions in namespace ini work
 * on a text in memory and are driven by tables that compare the found value or the whole resulting
 * text; ReadIniString and WriteIniString are then run on real files in a scratch folder. Texts are
 * Shift-JIS bytes, in which the second byte of a character can look like an ASCII letter, bracket
 * or backslash, so several cases make sure that such bytes are not taken for syntax. The last
 * group is about damage: a refused or failed write must not leave a half-changed file or a stray
 * one.
 */
#include "platform/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/codec.h"
#include "platform/fault.h"
#include "test_child.h"

namespace mimozabs {
namespace {

using testing::ScratchFolder;
using testing::Slurp;

// An empty optional means the key was not found, which is a different answer from a key with an
// empty value.
struct FindCase {
  const char* what;
  std::string text;
  std::string section;
  std::string key;
  std::optional<std::string> value;
};

TEST(IniFindValueTest, ReadsAsTheProfileFunctionsRead) {
  // 表 and ソ both end in the byte 0x5C, the backslash, so the value shows whether a lookup changes
  // or splits characters at that byte.
  const std::string sjis_value = Sj(u8"Ｄ:\\表示\\ソフト");
  // Blanks around a value go first, then one matching pair of quotes: \" x \" keeps its inner
  // blanks, and a doubled pair loses only the outer one. The first match decides even when it
  // leads nowhere: a second [S] is not searched for a key the first one lacks, and a bare "A"
  // hides the "A=2" after it. A section name runs to the last "]" of its line, so "[a]b]" is named
  // "a]b".
  const FindCase cases[] = {
      {"plain", "[TSetup]\r\nDataDir_Text=C:\\TV\r\n", "TSetup", "DataDir_Text", "C:\\TV"},
      {"LF only", "[TSetup]\nA=1\nB=2", "TSetup", "B", "2"},
      {"no final line end", "[TSetup]\r\nA=1", "TSetup", "A", "1"},
      {"blanks around everything", "  [TSetup]  \r\n\t A \t=  x y  \t\r\n", "TSetup", "A", "x y"},
      {"section name case", "[tsetup]\r\nA=1\r\n", "TSETUP", "A", "1"},
      {"key name case", "[TSetup]\r\ncount=3\r\n", "TSetup", "COUNT", "3"},
      {"lookup names are trimmed", "[TSetup]\r\nA=1\r\n", " TSetup ", " A ", "1"},
      {"blanks inside the brackets", "[ TSetup\t]\r\nA=1\r\n", "TSetup", "A", "1"},
      {"lone CR ends a line", "[S]\rA=1\rB=2\r\n", "S", "B", "2"},
      {"CR LF is one line end", "[S]\r\n\r\nA=1\r\n", "S", "A", "1"},
      {"double quotes", "[S]\r\nA=\" x \"\r\n", "S", "A", " x "},
      {"single quotes", "[S]\r\nA='x'\r\n", "S", "A", "x"},
      {"one pair only", "[S]\r\nA=\"\"x\"\"\r\n", "S", "A", "\"x\""},
      {"unpaired quote", "[S]\r\nA=\"x\r\n", "S", "A", "\"x"},
      {"mixed quotes", "[S]\r\nA=\"x'\r\n", "S", "A", "\"x'"},
      {"a lone quote", "[S]\r\nA=\"\r\n", "S", "A", "\""},
      {"empty quotes", "[S]\r\nA=\"\"\r\n", "S", "A", ""},
      {"empty value", "[S]\r\nA=\r\n", "S", "A", ""},
      {"value with =", "[S]\r\nA=b=c\r\n", "S", "A", "b=c"},
      {"first key wins", "[S]\r\nA=1\r\nA=2\r\n", "S", "A", "1"},
      {"first section wins", "[S]\r\nB=1\r\n[S]\r\nA=2\r\n", "S", "A", std::nullopt},
      {"key without =", "[S]\r\nA\r\nA=2\r\n", "S", "A", std::nullopt},
      {"missing key", "[S]\r\nA=1\r\n", "S", "B", std::nullopt},
      {"missing section", "[S]\r\nA=1\r\n", "T", "A", std::nullopt},
      {"key of another section", "[S]\r\n[T]\r\nA=1\r\n", "S", "A", std::nullopt},
      {"key before any section", "A=1\r\n[S]\r\n", "S", "A", std::nullopt},
      {"text after ]", "[S] junk\r\nA=1\r\n", "S", "A", "1"},
      {"last ] ends the name", "[a]b]\r\nA=1\r\n", "a]b", "A", "1"},
      {"no ] is no section", "[S]\r\n[T\r\nA=1\r\n", "S", "A", "1"},
      {"comment line is only a key", "[S]\r\n;A=0\r\nA=1\r\n", "S", "A", "1"},
      {"section with a space and number", "[DataSet 1]\r\nArea BSD=True\r\n", "DataSet 1",
       "Area BSD", "True"},
      {"empty text", "", "S", "A", std::nullopt},
      {"Shift-JIS value passes untouched", "[S]\r\nA=" + sjis_value + "\r\n", "S", "A", sjis_value},
      // ソ is 0x83 0x5C and ] can be a trail byte too (0x81 0x5D is "‐"... any
      // lead byte with 0x5D): neither ends a name.
      {"Shift-JIS section name with trail ]", "[" + Sj(u8"ソ") + "\x81\x5D" + "]\r\nA=1\r\n",
       Sj(u8"ソ") + "\x81\x5D", "A", "1"},
      // ゾ is 0x83 0x5D: a header whose only "]" is its trail byte is no
      // section, so the key still belongs to the one before it.
      {"trail ] alone is no section", "[S]\r\n[" + Sj(u8"ゾ") + "\r\nA=1\r\n", "S", "A", "1"},
      {"trail ] alone names nothing", "[" + Sj(u8"ゾ") + "\r\nA=1\r\n", "\x83", "A",
       std::nullopt},
      // ア (0x83 0x41) and ヂ (0x83 0x61) differ in a trail byte that looks like
      // A and a; they must not match.
      {"trail bytes are not folded", "[S]\r\n" + Sj(u8"ア") + "=1\r\n", "S", Sj(u8"ヂ"),
       std::nullopt},
      {"Shift-JIS key", "[S]\r\n" + Sj(u8"キー") + "=v\r\n", "S", Sj(u8"キー"), "v"},
      {"Ctrl-Z is a blank", "[S]\r\nA=1\x1a\r\n", "S", "A", "1"},
  };
  for (const FindCase& c : cases) {
    EXPECT_EQ(ini::FindValue(c.text, c.section, c.key), c.value) << c.what;
  }
}

// "after" is the whole expected text, so a change to any other byte fails the case too.
struct SetCase {
  const char* what;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::string after;
};

TEST(IniSetValueTest, ChangesOnlyTheOneValue) {
  const std::string sj = Sj(u8"表ソ");
  // A replaced value keeps the blanks around it, so "A = old  " becomes "A = new  ", while old
  // quotes go with the old value. A new key goes after the last line of its section that is not
  // blank, which puts C=3 before the empty line ahead of [T]. Added lines end in CR LF even where
  // the text uses another line end, and a last line without an end gets one first, or the new key
  // would run on from "A=1".
  const SetCase cases[] = {
      {"replace in place", "; top\r\n[TSetup]\r\nA = old  \r\nB=2\r\n", "TSetup", "a", "new",
       "; top\r\n[TSetup]\r\nA = new  \r\nB=2\r\n"},
      {"replace quoted", "[S]\r\nA=\"old\"\r\n", "S", "A", "new", "[S]\r\nA=new\r\n"},
      {"replace first of duplicates", "[S]\r\nA=1\r\nA=2\r\n", "S", "A", "3",
       "[S]\r\nA=3\r\nA=2\r\n"},
      {"replace empty value", "[S]\nA=\nB=1\n", "S", "A", "x", "[S]\nA=x\nB=1\n"},
      {"key without =", "[S]\r\nA\r\n", "S", "A", "1", "[S]\r\nA=1\r\n"},
      {"add key at end of section", "[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n", "S", "C", "3",
       "[S]\r\nA=1\r\nC=3\r\n\r\n[T]\r\nB=2\r\n"},
      {"add key to empty section", "[S]\r\n[T]\r\n", "s", "C", "3", "[S]\r\nC=3\r\n[T]\r\n"},
      {"add key to last section without line end", "[S]\r\nA=1", "S", "B", "2",
       "[S]\r\nA=1\r\nB=2\r\n"},
      {"add key to first of duplicate sections", "[S]\r\n[S]\r\n", "S", "A", "1",
       "[S]\r\nA=1\r\n[S]\r\n"},
      {"add section at end", "[S]\r\nA=1\r\n", "TSetup", "K", "True",
       "[S]\r\nA=1\r\n[TSetup]\r\nK=True\r\n"},
      {"add section after a text without line end", "[S]\r\nA=1", "T", "K", "v",
       "[S]\r\nA=1\r\n[T]\r\nK=v\r\n"},
      {"empty text", "", "TSetup", "K", "False", "[TSetup]\r\nK=False\r\n"},
      {"add key after a lone CR line end", "[S]\rA=1\r", "S", "B", "2", "[S]\rA=1\rB=2\r\n"},
      {"add section after a lone CR line end", "[S]\r", "T", "K", "v", "[S]\r[T]\r\nK=v\r\n"},
      {"replace in a section with blanks in its brackets", "[ S ]\r\nA=1\r\n", "S", "A", "2",
       "[ S ]\r\nA=2\r\n"},
      {"Shift-JIS bytes elsewhere stay", "[S]\r\nX=" + sj + "\r\nA=1\r\n", "S", "A", sj,
       "[S]\r\nX=" + sj + "\r\nA=" + sj + "\r\n"},
  };
  for (const SetCase& c : cases) {
    const std::string after = ini::SetValue(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after) << c.what;
    // Reading back with the same names ties the two functions together: SetValue has to change the
    // very entry that FindValue finds, also with duplicates or different case.
    EXPECT_EQ(ini::FindValue(after, c.section, c.key), c.value) << c.what;
  }
}

TEST(IniCanWriteTest, RefusesTextsThatWouldMakeOtherLines) {
  EXPECT_TRUE(ini::CanWrite("TSetup", "mimozabs_fast_mode", "True"));
  EXPECT_TRUE(ini::CanWrite("TSetup", "K", ""));
  // A line end inside the value would begin a new line, here even a new section, when the file is
  // read again.
  EXPECT_FALSE(ini::CanWrite("TSetup", "K", "x\r\n[Other]"));
  EXPECT_FALSE(ini::CanWrite("TSetup", "K", "x\ny"));
  // The length is given because a plain literal would stop at the NUL and pass as "x".
  EXPECT_FALSE(ini::CanWrite("TSetup", "K", std::string("x\0y", 3)));
  // Names are checked for what they would read back as: "K=1" would become key "K", and "[K]"
  // would look like a section header.
  EXPECT_FALSE(ini::CanWrite("TSetup", "K=1", "x"));
  EXPECT_FALSE(ini::CanWrite("TSetup", "[K]", "x"));
  // Stricter than reading, which accepts a "]" inside a section name.
  EXPECT_FALSE(ini::CanWrite("T]S", "K", "x"));
  EXPECT_FALSE(ini::CanWrite("", "K", "x"));
  // Names are trimmed on lookup, so a key of one blank would be no key at all.
  EXPECT_FALSE(ini::CanWrite("S", " ", "x"));
}

TEST(IniFileTest, MissingFileGivesTheDefaultAndIsNotCreated) {
  ScratchFolder dir;
  EXPECT_EQ(ReadIniString(dir / "ytk.ini", "TSetup", "A", "dflt"), "dflt");
  // The stream can only open a file that exists, so this shows that reading did not create one.
  EXPECT_FALSE(std::ifstream(dir / "ytk.ini").good());
  EXPECT_EQ(ReadIniString(dir.path(), "TSetup", "A", "dflt"), "dflt");  // a folder
}

TEST(IniFileTest, WriteKeepsEveryOtherByteAndTheFileMode) {
  ScratchFolder dir;
  const std::string file = dir / "ytk.ini";
  // The text has a Shift-JIS path before the key and a blank line and another section after it, so
  // bytes on both sides of the change are compared.
  const std::string before = "[TSetup]\r\nDataDir_Text=" + Sj(u8"Ｄ:\\表") +
                             "\r\nmimozabs_fast_mode=True\r\n\r\n[DataSet 0]\r\nArea BSD=True\r\n";
  std::ofstream(file, std::ios::binary) << before;
#ifndef _WIN32  // Windows files carry no permission bits
  // A mode set on purpose, so that a write which swaps in a new file must carry it over to pass
  // the check below.
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
#endif
  ASSERT_FALSE(WriteIniString(file, "TSetup", "mimozabs_fast_mode", "False"));
  std::string expected = before;
  // The first "=True" is that of mimozabs_fast_mode; the one in [DataSet 0] comes later and has to
  // stay as it is.
  expected.replace(expected.find("=True"), 5, "=False");
  EXPECT_EQ(Slurp(file), expected);
  // Names in another case must find the value just written.
  EXPECT_EQ(ReadIniString(file, "tsetup", "MIMOZABS_FAST_MODE", ""), "False");
#ifndef _WIN32
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
#endif
  // No temporary file is left beside it.
  int entries = 0;
  // The ini file is the only entry expected, so a count above one means a helper file was left.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(IniFileTest, WriteCreatesAMissingFile) {
  ScratchFolder dir;
  // A missing file is treated like an empty text: the section header is written first and then the
  // key.
  ASSERT_FALSE(WriteIniString(dir / "ytk.ini", "TSetup", "mimozabs_fast_mode", "True"));
  EXPECT_EQ(Slurp(dir / "ytk.ini"), "[TSetup]\r\nmimozabs_fast_mode=True\r\n");
}

TEST(IniFileTest, FailedWriteLeavesTheFileAsItWas) {
  ScratchFolder dir;
  const std::string file = dir / "ytk.ini";
  const std::string before = "[TSetup]\r\nA=1\r\n";
  // Fail each fallible step in turn until a write gets through.
  bool succeeded = false;
  // Round n makes the nth fallible call fail. The upper limit only keeps the loop from running on
  // if no write ever succeeds.
  for (std::uint64_t nth = 1; nth < 20 && !succeeded; ++nth) {
    // Written afresh in each round, because a round that fails after the rename leaves the new
    // content behind.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << before;
    fault::FailAt(nth);
    const std::error_code error = WriteIniString(file, "TSetup", "A", "2");
    // Both answers are taken before FailAt(0) resets the seam.
    const bool fired = fault::Fired();
    // Only the folder's sync comes after the rename.
    const bool renamed = fault::FiredOperation() == "sync folder";
    fault::FailAt(0);
    // Nothing fired, so n is now larger than the number of fallible calls: each of them has had
    // its turn, and this write must succeed.
    if (!fired) {
      EXPECT_FALSE(error);
      succeeded = true;
      break;
    }
    EXPECT_TRUE(error) << nth;
    // The error is reported in either case, but the content depends on the step: up to the rename
    // the old text stands, while a failed sync of the folder leaves the new text in place. A
    // mixture of the two is never accepted.
    EXPECT_EQ(Slurp(file), renamed ? "[TSetup]\r\nA=2\r\n" : before) << nth;
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 1) << "left-over file after failing call " << nth;
  }
  // Fails when the limit was reached first, which would mean that not every step had been tried.
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(Slurp(file), "[TSetup]\r\nA=2\r\n");
}

TEST(IniFileTest, UnwritableTextsAreRefusedAndTheFileStays) {
  ScratchFolder dir;
  const std::string file = dir / "ytk.ini";
  std::ofstream(file, std::ios::binary) << "[TSetup]\r\nA=1\r\n";
  // Written as it is, this value would end the line and open a [DataSet 0] section with a key of
  // its own. The refusal has to come before the file is touched.
  EXPECT_EQ(WriteIniString(file, "TSetup", "A", "x\r\n[DataSet 0]\r\nArea BSD=True"),
            std::errc::invalid_argument);
  EXPECT_EQ(Slurp(file), "[TSetup]\r\nA=1\r\n");
}

}  // namespace
}  // namespace mimozabs
