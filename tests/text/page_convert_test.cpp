/*
 * Exercises the turning of UTF-8 pages into Shift-JIS at three levels: plain text replacement, one
 * line, and a whole file. Lines are checked against fixed rows and against ReferenceLine, a slow
 * second reading built on iconv, which also judges random and very long lines. ReferenceLine
 * itself relies on ReplaceAll and the substitution table, so each of these has a test of its own.
 * The file tests work in a scratch folder and make single file calls fail by number.
 */
#include "text/page_convert.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "byte_literal.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

using testing::Bytes;
using testing_support::ScratchFolder;

// ---- ReplaceAll

struct ReplaceCase {
  const char* name;
  std::string text, pattern, replacement, expected;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, Replaces) {
  const auto& c = GetParam();
  EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected);
}

// The search resumes after the text just put in, so output is not matched again: "aaa" with "aa"
// to "b" gives "ba", and "aab" with "ab" to "b" stays at "ab". An empty pattern changes nothing.
// The byte row passes lengths, because a plain literal would end at its first zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(ReplaceCase{"None", "abc", "x", "y", "abc"},
                      ReplaceCase{"Every", "a-b-c", "-", "+", "a+b+c"},
                      ReplaceCase{"AtEnds", "-a-", "-", "", "a"},
                      ReplaceCase{"NoOverlap", "aaaa", "aa", "b", "bb"},
                      ReplaceCase{"OddOverlap", "aaa", "aa", "b", "ba"},
                      ReplaceCase{"ReplacementNotSearched", "ab", "a", "aa", "aab"},
                      ReplaceCase{"ReplacementMakesNoNewMatch", "aab", "ab", "b", "ab"},
                      ReplaceCase{"EmptyPattern", "abc", "", "x", "abc"},
                      ReplaceCase{"EmptyText", "", "a", "x", ""},
                      ReplaceCase{"CaseSensitive", "Aa", "a", "x", "Ax"},
                      ReplaceCase{"Bytes", std::string("\x00\xff\x00", 3), std::string("\x00", 1),
                                  "z", "z\xffz"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// ---- one line

std::string Line(std::string_view utf8) {
  std::string out;
  ConvertPageLine(utf8, out);
  return out;
}

struct LineCase {
  const char* name;
  std::string utf8;
  std::string sjis;
};

class ConvertLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConvertLineTest, Converts) { EXPECT_EQ(Line(GetParam().utf8), GetParam().sjis); }

// Two kinds of bad input differ. A byte that can start no UTF-8 character gives one "?" and the
// line goes on, so a 80 b BF gives "a?b?". A sequence that starts with a valid lead but is cut
// short, overlong or out of range empties the whole line, as in "ok \xC3 ok". Substitution comes
// before decoding: taking U+1F212 out from between E2 80 and 95 joins them to U+2015, which
// encodes as 81 5C.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertLineTest,
    ::testing::Values(
        LineCase{"Ascii", "<td class=\"x\">A&amp;B</td>", "<td class=\"x\">A&amp;B</td>"},
        LineCase{"Japanese", "番組表　ニュース", Sj(u8"番組表　ニュース")},
        LineCase{"SquaredCharBetweenLetters", "a\U0001F211b",
                 "a" + Bytes({0x81, 0x79, 0x95, 0xB6, 0x8E, 0x9A, 0x81, 0x7A}) + "b"},
        LineCase{"OnlyRemovedSymbol", "\U0001F212", ""},
        LineCase{"FreeIsTwoWords", "\U0001F21A", Bytes({0x81, 0x79, 0x96, 0xB3, 0x97, 0xBF, 0x81, 0x7A})},
        LineCase{"FeeRemoved", "x\U0001F21By", "xy"},
        LineCase{"Minus", "\u2212" "5", Bytes({0x81, 0x5C}) + "5"},
        LineCase{"WaveDash", "1\u301C" "2", "1" + Bytes({0x81, 0x60}) + "2"},
        LineCase{"Marks", "\U0001F21E\U0001F21F\U0001F220\U0001F214\U0001F215",
                 Sj(u8"【再】【新】【初】【二】【多】")},
        LineCase{"AllRemoved",
                 "\U0001F213\U0001F216\U0001F217\U0001F218\U0001F219\U0001F21C\U0001F21D"
                 "\U0001F221\U0001F222\U0001F223\U0001F224\U0001F225\U0001F226\U0001F227"
                 "\U0001F228\U0001F229\U0001F22A\U0001F22B\U0001F22C\U0001F22D\U0001F22E"
                 "\U0001F22F\u3299\U0001F14D",
                 ""},
        LineCase{"NeighboursUntouched", "\U0001F210\U0001F230\U0001F14C", "???"},
        LineCase{"EmojiIsOneQuestionMark", "a\U0001F600b", "a?b"},
        LineCase{"NoShiftJisForm", "a\u00E9b", "a?b"},
        LineCase{"CutShortAtLineEnd", "abc\xE3\x81", ""},
        LineCase{"LeadWithoutContinuation", "\xE3\x81" "abc", ""},
        LineCase{"TwoByteLeadAlone", "ok \xC3 ok", ""},
        LineCase{"Overlong", "\xE0\x80\xAF", ""},
        LineCase{"Surrogate", "\xED\xA0\x80", ""},
        LineCase{"AboveUnicode", "\xF4\x90\x80\x80", ""},
        LineCase{"StrayContinuation", "a\x80" "b\xBF", "a?b?"},
        LineCase{"NeverUsedBytes", "\xC0\xC1\xF5\xFFz", "????z"},
        LineCase{"RemovalJoinsBrokenParts", "\xE3\x8A\U0001F212\x99", ""},
        LineCase{"RemovalRepairsLine", "\xE2\x80\U0001F212\x95", Bytes({0x81, 0x5C})},
        LineCase{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// ---- against a literal reading: the 35 replacements in order, then iconv's
// own UTF-8 decoder and CP932 encoder, character by character.

std::string ReferenceLine(std::string text) {
  // Each entry runs over the whole text before the next, so a removal can form a character that a
  // later entry matches: E3 8A and 99 close up around U+1F212 (entry 3) to U+3299 (entry 33),
  // which is then removed too.
  for (std::size_t k = 0; k < kPageSubstitutionCount; ++k) {
    text = ReplaceAll(text, PageSubstitutions()[k].pattern, PageSubstitutions()[k].replacement);
  }
  // Naming the byte order keeps iconv from writing a byte order mark first, which would fill the
  // four bytes of cp.
  iconv_t decode = iconv_open("UTF-32LE", "UTF-8");
  iconv_t encode = iconv_open("CP932", "UTF-32LE");
  std::string out;
  std::size_t i = 0;
  bool broken = false;
  while (i < text.size() && !broken) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b >= 0x80 && b <= 0xC1) || b >= 0xF5) {
      out += '?';
      ++i;
      continue;
    }
    char32_t cp = 0;
    char* in = text.data() + i;
    // At most one character's worth of input, so that each step costs the same.
    const std::size_t window = std::min<std::size_t>(4, text.size() - i);
    std::size_t in_left = window;
    char* o = reinterpret_cast<char*>(&cp);
    std::size_t o_left = 4;
    // Returns the converter to its initial state, so that nothing held back from the last window
    // is joined to this one.
    iconv(decode, nullptr, nullptr, nullptr, nullptr);
    // cp has room for one character, so the call can return an error with its work done: for "番x"
    // it reads E7 95 AA and then finds no room for x. Hence o_left tells success, not r.
    const std::size_t r = iconv(decode, &in, &in_left, &o, &o_left);
    if (o_left != 0) {  // no character came out: broken or cut short
      (void)r;
      broken = true;
      break;
    }
    // Steps over the bytes of that one character: 4 - 1 = 3 for 番 followed by x.
    i += window - in_left;
    char cp_bytes[4];
    std::memcpy(cp_bytes, &cp, 4);
    char* ein = cp_bytes;
    std::size_t ein_left = 4;
    char sj[8];
    char* so = sj;
    std::size_t so_left = sizeof sj;
    iconv(encode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(encode, &ein, &ein_left, &so, &so_left) == static_cast<std::size_t>(-1)) {
      out += '?';
    } else {
      out.append(sj, sizeof sj - so_left);
    }
  }
  iconv_close(decode);
  iconv_close(encode);
  // Broken input also drops what was converted before it.
  return broken ? std::string() : out;
}

TEST(ConvertPageLineReference, AgreesOnRandomLines) {
  // Fragments that meet at every kind of boundary: patterns, their parts,
  // stray bytes, Japanese text, characters without a Shift-JIS form.
  const std::vector<std::string> pieces = {
      "a", " ", "&", "<td>", "番", "ー", "ｱ", "\u2212", "\u301C", "\u3299", "\U0001F14D",
      "\U0001F211", "\U0001F212", "\U0001F21A", "\U0001F21E", "\U0001F22F", "\U0001F600",
      "\xE3", "\xE3\x8A", "\x99", "\xF0", "\xF0\x9F", "\xF0\x9F\x88", "\x88", "\x80",
      "\xC0", "\xFF", "\xE2\x88", "\x92", "\xED\xA0\x80", "\u00E9", "\u00A5", "\u2015"};
  // The fixed seed gives the same lines on every run, so a mismatch can be repeated. A line joins
  // 0 to 11 pieces, so the empty line occurs too.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const int count = static_cast<int>(random() % 12);
    for (int k = 0; k < count; ++k) line += pieces[random() % pieces.size()];
    ASSERT_EQ(Line(line), ReferenceLine(line)) << ::testing::PrintToString(line);
  }
}

TEST(ConvertPageLineReference, AgreesOnLongLines) {
  // Lines far longer than the converter's output chunk, with characters of
  // every length (and growing ones) straddling the chunk ends.
  for (const std::string unit : {"番組\U0001F21Aあ\u2212x", "\U0001F211", "ab\xE3\x81\x82"}) {
    std::string line;
    while (line.size() < 70000) line += unit;
    EXPECT_EQ(Line(line), ReferenceLine(line));
    // The cut-off lead byte comes after some 70000 good bytes and must still empty the line,
    // whereas a stray 80 in its place just adds one "?".
    EXPECT_EQ(Line(line + "\xE3"), "");
    EXPECT_EQ(Line(line + "\x80"), ReferenceLine(line) + "?");
  }
}

TEST(ConvertPageLineReference, EverySubstitutionMatchesItsTable) {
  const std::vector<std::string> expected_sjis = {
      Bytes({0x81, 0x5C}), Bytes({0x81, 0x60}),
      Bytes({0x81, 0x79, 0x95, 0xB6, 0x8E, 0x9A, 0x81, 0x7A}), "", "",
      Bytes({0x81, 0x79, 0x93, 0xF1, 0x81, 0x7A}), Bytes({0x81, 0x79, 0x91, 0xBD, 0x81, 0x7A}),
      "", "", "", "", Bytes({0x81, 0x79, 0x96, 0xB3, 0x97, 0xBF, 0x81, 0x7A}), "", "", "",
      Bytes({0x81, 0x79, 0x8D, 0xC4, 0x81, 0x7A}), Bytes({0x81, 0x79, 0x90, 0x56, 0x81, 0x7A}),
      Bytes({0x81, 0x79, 0x8F, 0x89, 0x81, 0x7A}), "", "", "", "", "", "", "", "", "", "", "",
      "", "", "", "", "", ""};
  ASSERT_EQ(expected_sjis.size(), kPageSubstitutionCount);
  const std::vector<char32_t> code_points = {0x2212, 0x301C, 0x3299, 0x1F14D};
  for (std::size_t k = 0; k < kPageSubstitutionCount; ++k) {
    const auto& s = PageSubstitutions()[k];
    char32_t cp = 0;
    ASSERT_EQ(DecodeUtf8(s.pattern, 0, cp), s.pattern.size()) << k;
    // The table holds U+2212 and U+301C, then 31 in a row from U+1F211 to U+1F22F, then U+3299 and
    // U+1F14D: 2 + 31 + 2 = 35. Entry 11 is 0x1F211 + 9 = U+1F21A, and entry 33 takes
    // code_points[2].
    const char32_t want = k < 2 ? code_points[k] : k < 33 ? static_cast<char32_t>(0x1F211 + (k - 2)) : code_points[k - 31];
    EXPECT_EQ(cp, want) << k;
    EXPECT_EQ(Utf8ToSjis(s.replacement), expected_sjis[k]) << k;
    EXPECT_EQ(Line(s.pattern), expected_sjis[k]) << k;
  }
}

// ---- files

class ConvertPageFileTest : public ::testing::Test {
 protected:
  // Disarms the fault even when a test leaves early, so that the next test does not run into it.
  void TearDown() override { fault::FailAt(0); }
  PageConversion Convert(const std::string& bytes) {
    dir_.Write("page.html", bytes);
    return ConvertPageFile(dir_ / "page.html", dir_ / "out.txt");
  }
  ScratchFolder dir_;
};

struct FileCase {
  const char* name;
  std::string utf8;
  std::string sjis;
};

class ConvertPageFileCases : public ConvertPageFileTest,
                             public ::testing::WithParamInterface<FileCase> {};

TEST_P(ConvertPageFileCases, Converts) {
  const auto result = Convert(GetParam().utf8);
  EXPECT_EQ(result.status, PageConversion::Status::kConverted);
  EXPECT_EQ(dir_.Read("out.txt"), GetParam().sjis);
}

// Lines end at LF and are written with CR LF. A CR is dropped wherever it stands, and 1A ends the
// page, though the "b" before it still gets its line end. An empty page gives an empty file, and a
// broken line loses its own text but not its line end.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertPageFileCases,
    ::testing::Values(
        FileCase{"Empty", "", ""},
        FileCase{"AsciiLine", "abc\n", "abc\r\n"},
        FileCase{"LastLineWithoutEnd", "a\nb", "a\r\nb\r\n"},
        FileCase{"LfAndCrLfAlike", "a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n"},
        FileCase{"LoneCrDropped", "a\rb\r\r\n", "ab\r\n"},
        FileCase{"EofMark", "a\nb\x1A" "c\nd\n", "a\r\nb\r\n"},
        FileCase{"BlankLines", "\n\n", "\r\n\r\n"},
        FileCase{"BrokenLineAloneIsEmpty", "\xE3\x81\n新\n", "\r\n" + Sj(u8"新") + "\r\n"},
        FileCase{"SymbolsAcrossLines", "\U0001F21F番組\U0001F212\nx\U0001F600y\n",
                 Sj(u8"【新】番組") + "\r\nx?y\r\n"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(ConvertPageFileTest, LongLinesAndBlocks) {
  std::string page;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    page += "<td>番組\U0001F21E" + std::to_string(i) + "</td>\n";
    expected += "<td>" + Sj(u8"番組【再】") + std::to_string(i) + "</td>\r\n";
  }
  // This last line has no end in the page, yet the output closes it with CR LF.
  const std::string long_line(300000, 'x');
  page += long_line;
  expected += long_line + "\r\n";
  Convert(page);
  EXPECT_EQ(dir_.Read("out.txt"), expected);
}

TEST_F(ConvertPageFileTest, MissingSourceWritesNothing) {
  const auto result = ConvertPageFile(dir_ / "missing.html", dir_ / "out.txt");
  EXPECT_EQ(result.status, PageConversion::Status::kNoSource);
  // A missing source is told by the status alone, with no error to pass on, and stops the run
  // before the destination is made.
  EXPECT_FALSE(result.MustPassOn());
  EXPECT_FALSE(FileExists(dir_ / "out.txt"));
}

TEST_F(ConvertPageFileTest, ExistingDestinationIsEmptiedFirst) {
  dir_.Write("out.txt", "old old old old");
  Convert("new\n");
  EXPECT_EQ(dir_.Read("out.txt"), "new\r\n");
}

TEST_F(ConvertPageFileTest, UncreatableDestinationWritesNothing) {
  dir_.Write("page.html", "abc\n");
  const auto result = ConvertPageFile(dir_ / "page.html", dir_ / "no-folder/out.txt");
  EXPECT_EQ(result.status, PageConversion::Status::kNoDestination);
  EXPECT_FALSE(result.MustPassOn());
  EXPECT_FALSE(FolderExists(dir_ / "no-folder"));
}

TEST_F(ConvertPageFileTest, ReadOrWriteErrorPartWayIsPassedOn) {
  std::string page;
  for (int i = 0; i < 20000; ++i) page += "line " + std::to_string(i) + "\n";
  dir_.Write("page.html", page);
  // Fail every call in turn from the first read on (calls 1 and 2 are the
  // two opens); each run must end with an error passed on, never quietly.
  int runs = 0;
  // The loop ends at the first nth that the run does not reach; with no fault fired, that
  // conversion must succeed.
  for (std::uint64_t nth = 3;; ++nth, ++runs) {
    fault::FailAt(nth);
    const auto result = ConvertPageFile(dir_ / "page.html", dir_ / "out.txt");
    const bool fired = fault::Fired();
    fault::FailAt(0);
    if (!fired) {
      EXPECT_EQ(result.status, PageConversion::Status::kConverted);
      break;
    }
    EXPECT_EQ(result.status, PageConversion::Status::kReadWriteError) << nth;
    EXPECT_TRUE(result.MustPassOn());
    EXPECT_EQ(result.error, std::errc::io_error);
  }
  // Guards against a loop that ended at once and so tested no failure.
  EXPECT_GT(runs, 3);
  // Call 1 opens the source and call 2 the destination; neither failure may leave out2.txt behind.
  fault::FailAt(1);
  EXPECT_EQ(ConvertPageFile(dir_ / "page.html", dir_ / "out2.txt").status,
            PageConversion::Status::kNoSource);
  fault::FailAt(2);
  EXPECT_EQ(ConvertPageFile(dir_ / "page.html", dir_ / "out2.txt").status,
            PageConversion::Status::kNoDestination);
  fault::FailAt(0);
  EXPECT_FALSE(FileExists(dir_ / "out2.txt"));
}

}  // namespace
}  // namespace mimozabs
