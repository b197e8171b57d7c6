// The encoding a page is read in: the one its meta element declares, else
// UTF-8; a Shift-JIS page copied as it is, an EUC-JP page converted by the
// JIS X 0208 arithmetic; a page not valid in its encoding told as such, both
// converted in memory and into a file.
#include <gtest/gtest.h>

#include <string>

#include "platform/codec.h"
#include "platform/scratch_folder.h"
#include "text/page_convert.h"

namespace mimozabs {
namespace {

using testing_support::ScratchFolder;

TEST(DeclaredPageEncoding, ReadsTheMetaElementOfTheHead) {
  struct Case {
    std::string head;
    PageEncoding encoding;
  };
  const Case cases[] = {
      {"<head><meta charset=\"UTF-8\">", PageEncoding::kUtf8},
      {"<head><meta charset=\"Shift_JIS\">", PageEncoding::kShiftJis},
      {"<head><META CHARSET=shift_jis>", PageEncoding::kShiftJis},
      {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-31J\">", PageEncoding::kShiftJis},
      {"<meta charset='x-sjis'>", PageEncoding::kShiftJis},
      {"<meta charset = \"EUC-JP\">", PageEncoding::kEucJp},
      {"<meta http-equiv=Content-Type content=\"text/html;charset=euc-jp\">", PageEncoding::kEucJp},
      {"<meta charset=\"iso-8859-1\">", PageEncoding::kUtf8},
      {"<html><head><title>x</title>", PageEncoding::kUtf8},
      // Only the head counts: a page that talks of a charset in its body.
      {"<head></head><body>charset=Shift_JIS", PageEncoding::kUtf8},
      // "charset" without "=" is passed over for the next one.
      {"<!-- charset --><meta charset=\"Shift_JIS\">", PageEncoding::kShiftJis},
      // A byte order mark outweighs the declaration.
      {"\xEF\xBB\xBF<head><meta charset=\"Shift_JIS\">", PageEncoding::kUtf8},
  };
  for (const Case& c : cases) EXPECT_EQ(DeclaredPageEncoding(c.head), c.encoding) << c.head;
  EXPECT_EQ(DeclaredPageEncoding(std::string(kDeclarationBytes, ' ') + "<meta charset=\"Shift_JIS\">"),
            PageEncoding::kUtf8);
}

TEST(ConvertPageLineInEncoding, ShiftJisIsCopiedAndEucJpConverted) {
  const std::string text = "あ漢ー亜熙①ｱ ニュース【新】abc";
  const std::string sjis = Utf8ToSjis(text);
  // The same characters in EUC-JP: A4A2 B4C1 A1BC B0A1 F4A6 ADA1 8EB1, then ASCII ...
  const std::string euc = std::string("\xA4\xA2\xB4\xC1\xA1\xBC\xB0\xA1\xF4\xA6\xAD\xA1\x8E\xB1 ") +
                          "\xA5\xCB\xA5\xE5\xA1\xBC\xA5\xB9\xA1\xDA\xBF\xB7\xA1\xDB" + "abc";
  std::string out;
  EXPECT_TRUE(ConvertPageLine(PageEncoding::kShiftJis, sjis, out));
  EXPECT_EQ(out, sjis);
  out.clear();
  EXPECT_TRUE(ConvertPageLine(PageEncoding::kEucJp, euc, out));
  EXPECT_EQ(SjisToUtf8(out), text);
  // A JIS X 0212 character has no Shift-JIS form.
  out.clear();
  EXPECT_TRUE(ConvertPageLine(PageEncoding::kEucJp, "a\x8F\xB0\xA1z", out));
  EXPECT_EQ(out, "a?z");

  // Lines not valid in their encoding are written empty.
  const struct {
    PageEncoding encoding;
    std::string line;
  } broken[] = {
      {PageEncoding::kShiftJis, "ab\x82"},          // a lead byte cut short by the line's end
      {PageEncoding::kShiftJis, "\x82\x20x"},       // no trail byte after the lead
      {PageEncoding::kShiftJis, "\x85\x40"},        // a pair without a character
      {PageEncoding::kShiftJis, "\xFD"},            // no such byte
      {PageEncoding::kEucJp, "\xA4"},               // cut short
      {PageEncoding::kEucJp, "\xA4\x41"},           // no second byte of a pair
      {PageEncoding::kEucJp, "\x8E\xE0"},           // no half-width katakana
      {PageEncoding::kEucJp, "\x81\x40"},           // no EUC-JP byte
      {PageEncoding::kEucJp, "\xA9\xA1"},           // row 9: no character
      {PageEncoding::kUtf8, "\x83\x6A\x83\x85\x81\x5B\x83\x58"},  // Shift-JIS read as UTF-8
  };
  for (const auto& b : broken) {
    out = "kept";
    EXPECT_FALSE(ConvertPageLine(b.encoding, b.line, out)) << PageEncodingName(b.encoding);
    if (b.encoding != PageEncoding::kUtf8) {
      EXPECT_EQ(out, "kept") << PageEncodingName(b.encoding);
    }
  }
}

class PageEncodingFileTest : public ::testing::Test {
 protected:
  // Both conversions of `page`: the same bytes, the same judgement.
  PageConversion Convert(const std::string& page, std::string& text) {
    dir_.Write("page.html", page);
    const PageConversion file = ConvertPageFile(dir_ / "page.html", dir_ / "out.txt");
    const PageConversion memory = ConvertPageText(dir_ / "page.html", text);
    EXPECT_EQ(text, dir_.Read("out.txt"));
    EXPECT_EQ(file.encoding, memory.encoding);
    EXPECT_EQ(file.lines, memory.lines);
    EXPECT_EQ(file.brokenLines, memory.brokenLines);
    return memory;
  }
  ScratchFolder dir_;
};

TEST_F(PageEncodingFileTest, APageIsReadInTheEncodingItDeclares) {
  const std::string body = "<title>1月5日（金）ＢＳデジタル番組表</title>\n</head>\n<span>ニュース―特集</span>\n";
  std::string utf8Text;
  const PageConversion utf8 = Convert("<head>\n<meta charset=\"UTF-8\">\n" + body, utf8Text);
  EXPECT_EQ(utf8.encoding, PageEncoding::kUtf8);
  EXPECT_TRUE(utf8.InItsEncoding());

  std::string sjisText;
  const PageConversion sjis = Convert("<head>\n<meta charset=\"Shift_JIS\">\n" + Utf8ToSjis(body), sjisText);
  EXPECT_EQ(sjis.encoding, PageEncoding::kShiftJis);
  EXPECT_TRUE(sjis.InItsEncoding());
  EXPECT_EQ(sjis.brokenLines, 0u);
  // The same Shift-JIS as the UTF-8 page gives, apart from the declaration.
  EXPECT_EQ(sjisText.substr(sjisText.find("<title>")), utf8Text.substr(utf8Text.find("<title>")));

  // The same Shift-JIS page declaring UTF-8: not in its encoding.
  std::string garbled;
  const PageConversion mislabelled = Convert("<head>\n<meta charset=\"UTF-8\">\n" + Utf8ToSjis(body), garbled);
  EXPECT_EQ(mislabelled.encoding, PageEncoding::kUtf8);
  EXPECT_FALSE(mislabelled.InItsEncoding());
}

// A few broken lines among many, as a stray byte in a title: written empty
// (or with "?" for a stray UTF-8 byte), the page still in its encoding.
TEST_F(PageEncodingFileTest, AFewBrokenLinesLeaveThePageInItsEncoding) {
  std::string page = "<head><meta charset=\"Shift_JIS\"></head>\n";
  for (int i = 0; i < 19; ++i) page += Utf8ToSjis("<span>ニュース</span>\n");
  page += "<span>\x82</span>\n";
  std::string text;
  PageConversion result = Convert(page, text);
  EXPECT_EQ(result.lines, 21u);
  EXPECT_EQ(result.brokenLines, 1u);
  EXPECT_TRUE(result.InItsEncoding());
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n") << "the broken line is empty";
  for (int i = 0; i < 2; ++i) page += "<span>\x82</span>\n";
  result = Convert(page, text);
  EXPECT_EQ(result.brokenLines, 3u);
  EXPECT_FALSE(result.InItsEncoding()) << "3 of 23 lines";
}

}  // namespace
}  // namespace mimozabs
