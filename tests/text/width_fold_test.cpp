/*
 * Checks how NormalizeWidth, IsTrailByte and TrimSpaces treat Shift-JIS bytes, whose meaning
 * depends on whether they start a character or end one. The kFoldRows table drives the
 * entry-by-entry fold test and also seeds the map used by the sweep over the double-byte codes, so
 * a changed row affects both. The fixed cases state the edge behaviour byte by byte. The random
 * tests compare IsTrailByte and TrimSpaces with plain versions in the literal namespace, with
 * fixed seeds so that a failure repeats.
 */
#include "text/width_fold.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/codec.h"
#include "text/byte_literal.h"
#include "text/literal_text.h"

namespace mimozabs {
namespace {

using testing::Bytes;

// Holds both the two code bytes and the readable character, so that a test can check the one
// against the other before it relies on either.
struct FoldRow {
  unsigned char lead, second;
  const char8_t* character;
  char ascii;
};

// The fold table of the double-byte symbols, letters and digits.
const FoldRow kFoldRows[] = {
    {0x81, 0x40, u8"　", ' '},  {0x81, 0x43, u8"，", ','}, {0x81, 0x44, u8"．", '.'},
    {0x81, 0x46, u8"：", ':'},  {0x81, 0x47, u8"；", ';'}, {0x81, 0x48, u8"？", '?'},
    {0x81, 0x49, u8"！", '!'},  {0x81, 0x4F, u8"＾", '^'}, {0x81, 0x5E, u8"／", '/'},
    {0x81, 0x62, u8"｜", '|'},  {0x81, 0x65, u8"‘", '\''}, {0x81, 0x66, u8"’", '\''},
    {0x81, 0x67, u8"“", '"'},   {0x81, 0x68, u8"”", '"'},  {0x81, 0x69, u8"（", '('},
    {0x81, 0x6A, u8"）", ')'},  {0x81, 0x6D, u8"［", '['}, {0x81, 0x6E, u8"］", ']'},
    {0x81, 0x6F, u8"｛", '{'},  {0x81, 0x70, u8"｝", '}'}, {0x81, 0x7B, u8"＋", '+'},
    {0x81, 0x7C, u8"－", '-'},  {0x81, 0x81, u8"＝", '='}, {0x81, 0x83, u8"＜", '<'},
    {0x81, 0x84, u8"＞", '>'},  {0x81, 0x8C, u8"′", '\''}, {0x81, 0x8D, u8"″", '"'},
    {0x81, 0x8F, u8"￥", '\\'}, {0x81, 0x90, u8"＄", '$'}, {0x81, 0x93, u8"％", '%'},
    {0x81, 0x94, u8"＃", '#'},  {0x81, 0x95, u8"＆", '&'}, {0x81, 0x96, u8"＊", '*'},
    {0x81, 0x97, u8"＠", '@'},  {0x81, 0xAC, u8"〓", '='}, {0x82, 0x4F, u8"０", '0'},
    {0x82, 0x58, u8"９", '9'},  {0x82, 0x60, u8"Ａ", 'A'}, {0x82, 0x79, u8"Ｚ", 'Z'},
    {0x82, 0x81, u8"ａ", 'a'},  {0x82, 0x9A, u8"ｚ", 'z'},
};

TEST(NormalizeWidthTest, FoldsEveryTableEntryToItsAsciiByte) {
  for (const auto& row : kFoldRows) {
    const std::string code = Bytes({row.lead, row.second});
    // Pins the fixture first: if the codec gave this character another code, the fold below would
    // be checked for a different character than the row shows.
    ASSERT_EQ(Sj(row.character), code) << "fixture character " << row.ascii;
    EXPECT_EQ(NormalizeWidth(code), std::string(1, row.ascii)) << SjisToUtf8(code);
  }
}

// Second bytes run from 00 to FF, including values that complete no real character; such a pair
// must come back as the same two bytes.
TEST(NormalizeWidthTest, CopiesEveryOtherDoubleByteCodeUnchanged) {
  // The table: the symbol rows above plus the three ranges of 82 xx.
  std::map<std::pair<int, int>, char> folds;
  for (const auto& row : kFoldRows) folds[{row.lead, row.second}] = row.ascii;
  // Digits: 4F - 1F = 30, which is '0', and 58 - 1F = 39, which is '9'. The end rows already taken
  // from kFoldRows are overwritten with equal values.
  for (int second = 0x4F; second <= 0x58; ++second) folds[{0x82, second}] = char(second - 0x1F);
  // Capitals share that offset: 60 - 1F = 41, 'A', up to 79 - 1F = 5A, 'Z'.
  for (int second = 0x60; second <= 0x79; ++second) folds[{0x82, second}] = char(second - 0x1F);
  // Small letters lie one further away: 81 - 20 = 61, 'a', up to 9A - 20 = 7A, 'z'.
  for (int second = 0x81; second <= 0x9A; ++second) folds[{0x82, second}] = char(second - 0x20);
  int folded = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    // Leaves out the half-width kana inside the range: a byte such as B6 is a character by itself
    // and would be widened, so the pair could not be expected back unchanged.
    if (!IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int second = 0x00; second <= 0xFF; ++second) {
      const std::string code = Bytes({static_cast<unsigned char>(lead), static_cast<unsigned char>(second)});
      const auto it = folds.find({lead, second});
      const std::string expected = it == folds.end() ? code : std::string(1, it->second);
      ASSERT_EQ(NormalizeWidth(code), expected) << std::hex << lead << " " << second;
      folded += it != folds.end();
    }
  }
  // 35 symbol rows with lead byte 81, 10 digits and two alphabets, 97 in all. A row entered twice,
  // or one under a lead byte that the sweep skips, would make the count fall short.
  EXPECT_EQ(folded, 35 + 10 + 26 + 26);
}

// Plain byte strings rather than UTF-8 literals, because some cases are broken sequences that no
// source character could give. The width and the trim cases share the type.
struct WidthCase {
  std::string text;
  std::string expected;
};

// A sound mark is consumed together with a half-width kana right before it, and copied when there
// is none. So B6 DE B2 C4 DE, five bytes, gives three characters in six bytes, while 41 DF DE
// comes back whole.
TEST(NormalizeWidthTest, WidensHalfWidthKatakanaAndJoinsSoundMarks) {
  const WidthCase cases[] = {
      {Sj(u8"ＡＢ１２"), "AB12"},
      {Bytes({0xB6, 0xDE, 0xB2, 0xC4, 0xDE}), Sj(u8"ガイド")},  // ｶﾞｲﾄﾞ
      {Bytes({0xCA, 0xDF, 0xDD}), Sj(u8"パン")},               // ﾊﾟﾝ
      {Bytes({0xB1, 0xDE}), Sj(u8"ア")},                       // ｱﾞ: the mark is swallowed
      {Bytes({0xB3, 0xDE}), Sj(u8"ヴ")},
      {Bytes({0xDE}), Bytes({0xDE})},                          // a lone mark stays
      {Bytes({0x41, 0xDF, 0xDE}), Bytes({0x41, 0xDF, 0xDE})},
      {Bytes({0xA1, 0xA2, 0xA5, 0xB0, 0xB1, 0xDD}), Sj(u8"。「・ーアン")},
      {Sj(u8"ﾆｭｰｽ７"), Sj(u8"ニュース7")},
      {Sj(u8"＜ＢＳ＞〓￥～"), Sj(u8"<BS>=\\～")},
      {Sj(u8"｀＿＼～"), Sj(u8"｀＿＼～")},  // grave, low line, reverse solidus, tilde stay
      {Sj(u8"ＢＳ日テレ　ﾆｭｰｽ"), Sj(u8"BS日テレ ニュース")},
      {Bytes({0x41, 0x80, 0xA0, 0xFD, 0xFE, 0xFF}), Bytes({0x41, 0x80, 0xA0, 0xFD, 0xFE, 0xFF})},
      {Bytes({0x41, 0x82}), Bytes({0x41, 0x82})},  // a lead byte that ends the text
      {Bytes({0x82, 0xCA, 0xDF}), Bytes({0x82, 0xCA, 0xDF})},  // ﾊ here is a second byte
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeWidth(c.text), c.expected) << SjisToUtf8(c.text);
  }
}

TEST(NormalizeWidthTest, SoundMarksJoinOnlyTheKanaThatHaveAVoicedForm) {
  const std::u8string_view half = u8"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ";
  const std::string bytes = Sj(half);
  // DD - A1 + 1 = 61 codes; the two marks DE and DF are left out, as they are what gets appended
  // below.
  ASSERT_EQ(bytes.size(), 61u);
  // The from strings hold one byte a kana and the to strings two, in the same order, so index v in
  // the first belongs to offset 2 * v in the second.
  const std::string voiced_from = Sj(u8"ｳｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ");
  const std::string voiced_to = Sj(u8"ヴガギグゲゴザジズゼゾダヂヅデドバビブベボ");
  const std::string semi_from = Sj(u8"ﾊﾋﾌﾍﾎ");
  const std::string semi_to = Sj(u8"パピプペポ");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    // The literal must run through the codes without a gap or a swap, from A1 at index 0 to DD at
    // index 60.
    ASSERT_EQ(b, 0xA1 + i);
    const std::string plain = NormalizeWidth(std::string(1, bytes[i]));
    ASSERT_EQ(plain.size(), 2u);
    // The plain form is a full-width character of the CJK symbols or the
    // katakana block (U+3000 to U+30FF), never a half-width one.
    const std::string utf8 = SjisToUtf8(plain);
    // That range is E3 80 80 to E3 83 BF in UTF-8, while half-width kana start with EF, so the
    // first two bytes settle it.
    ASSERT_EQ(utf8.size(), 3u) << int(b);
    EXPECT_EQ(static_cast<unsigned char>(utf8[0]), 0xE3) << int(b);
    EXPECT_LE(static_cast<unsigned char>(utf8[1]), 0x83) << int(b);
    const auto v = voiced_from.find(bytes[i]);
    // For B6 (ｶ) v is 1, and the two bytes at offset 2 are ガ. A kana that is not in the list must
    // give its plain form, with the mark gone.
    EXPECT_EQ(NormalizeWidth(Bytes({b, 0xDE})),
              v == std::string::npos ? plain : voiced_to.substr(2 * v, 2)) << int(b);
    const auto s = semi_from.find(bytes[i]);
    EXPECT_EQ(NormalizeWidth(Bytes({b, 0xDF})),
              s == std::string::npos ? plain : semi_to.substr(2 * s, 2)) << int(b);
  }
  // Full-width katakana follow the half-width ones in their Unicode order.
  EXPECT_EQ(NormalizeWidth(Sj(u8"ｱｲｳｴｵﾜｦﾝ")), Sj(u8"アイウエオワヲン"));
  EXPECT_EQ(NormalizeWidth(Sj(u8"ｧｨｩｪｫｬｭｮｯ")), Sj(u8"ァィゥェォャュョッ"));
}

// Positions count from 1, so position 2 of 82 60 42 is the 60. In a run of equal lead bytes the
// byte before does not settle the answer: positions 3 and 4 of 81 81 81 81 both follow an 81, yet
// only the fourth ends a character.
TEST(IsTrailByteTest, CountsLeadBytesBeforeThePosition) {
  const std::string a_then_b = Sj(u8"ＡB");  // 82 60 42
  EXPECT_FALSE(IsTrailByte(a_then_b, 1));
  EXPECT_TRUE(IsTrailByte(a_then_b, 2));
  EXPECT_FALSE(IsTrailByte(a_then_b, 3));
  const std::string equals = Sj(u8"＝＝");  // 81 81 81 81
  EXPECT_FALSE(IsTrailByte(equals, 3));
  EXPECT_TRUE(IsTrailByte(equals, 4));
  // ソ is 83 5C: its "\" byte is a second byte.
  EXPECT_TRUE(IsTrailByte(Sj(u8"ソ"), 2));
  EXPECT_FALSE(IsTrailByte(Sj(u8"ソ\\"), 3));
}

// With positions from 1, both 0 and length + 1 lie outside. The exception is caught by hand
// because its message is checked too.
TEST(IsTrailByteTest, RejectsAnIndexOutsideTheText) {
  for (std::size_t index : {std::size_t{0}, std::size_t{4}}) {
    try {
      IsTrailByte("abc", index);
      // Reached only when nothing was thrown; without it such a call would pass unnoticed.
      ADD_FAILURE() << index;
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "Illegal Index");
    }
  }
  EXPECT_THROW(IsTrailByte("", 1), std::out_of_range);
}

// The tab cases pin the order of the steps: a full-width space outside the tab goes, then the tab,
// but the full-width space behind it stays. One that stands before a closing CR LF is still
// removed.
TEST(TrimSpacesTest, RemovesBlanksControlsAndFullWidthSpacesAtBothEnds) {
  const WidthCase cases[] = {
      {"", ""},
      {Sj(u8" 　  　　 "), ""},
      {Sj(u8"　ア　"), Sj(u8"ア")},
      {Sj(u8"ァ"), Sj(u8"ァ")},             // 83 40 ends in 40 but is no space
      {Sj(u8" ァ　"), Sj(u8"ァ")},
      {Sj(u8"　\t　A"), Sj(u8"　A")},       // the leading pass stops at the tab
      {Sj(u8"A　\t　"), Sj(u8"A　")},
      {Sj(u8"\r\n 7月13日(月)　\r\n"), Sj(u8"7月13日(月)")},
      {Sj(u8"番組　表"), Sj(u8"番組　表")},  // inner spaces stay
      {Sj(u8"＝") + "\x81", Sj(u8"＝") + "\x81"},
      // 81 81 81 40: ＝ then 　, and 81 40 here is a whole space.
      {Sj(u8"＝　"), Sj(u8"＝")},
      // 81 81 40: 81 81 is ＝ and 40 is "@", not a space.
      {Bytes({0x81, 0x81, 0x40}), Bytes({0x81, 0x81, 0x40})},
      // 82 81 40 20: ａ then "@" and a blank.
      {Bytes({0x82, 0x81, 0x40, 0x20}), Bytes({0x82, 0x81, 0x40})},
      {Bytes({0x01, 0x7F, 0x20}), Bytes({0x7F})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimSpaces(c.text), c.expected) << SjisToUtf8(c.text);
  }
}

TEST(IsTrailByteTest, AgreesWithAForwardWalkOnRandomTexts) {
  std::mt19937 rng(7);
  // Mixes lead bytes with 40 and 5C, which can be second bytes or stand alone, and with A0, which
  // is no lead byte, so the pairing shifts often.
  const std::string alphabet = "\x81\x40\x83\x5C\xE0\xFC\x9F\xA0 a";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t i = 0, n = 1 + rng() % 12; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    // Read by the same positions from 1 that IsTrailByte takes, so element 0 is not compared.
    const std::vector<bool> second = literal::SecondBytes(text);
    for (std::size_t position = 1; position <= text.size(); ++position) {
      ASSERT_EQ(IsTrailByte(text, position), second[position])
          << ::testing::PrintToString(text) << " at " << position;
    }
  }
}

TEST(TrimSpacesTest, AgreesWithTheLiteralStepsOnRandomTexts) {
  std::mt19937 rng(42);
  // The literal is split before the "a" because a hex escape takes every hex digit that follows:
  // \xE0a would be read as one number.
  const std::string alphabet = "\x81\x40\x83\x20\x09\xE0" "a";
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    // The length runs from 0 to 23, so empty texts are among them.
    for (std::size_t i = 0, n = rng() % 24; i < n; ++i) text += alphabet[rng() % alphabet.size()];
    ASSERT_EQ(TrimSpaces(text), literal::TrimSpaces(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace mimozabs
