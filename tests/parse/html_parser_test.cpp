/*
 * Tests how the parser turns lines of HTML into tag and text nodes. Fixed cases state the expected
 * nodes, and random inputs compare THTMLParser, THTMLTag and THTMLText with the plain versions in
 * the literal namespace. Show turns nodes into short strings, so whole documents can be compared
 * as lists. Further tests cover the raw text of nodes, their life after the lines are gone, the
 * table of named references, the splitting into lines and the pump that is called during a long
 * parse.
 */
#include "parse/html_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "parse/literal_html.h"
#include "platform/codec.h"

namespace mimozabs {
namespace {

// A node as a short text: a tag as <NAME|PARAM=VALUE|...> (a parameter
// without "=" as its name alone), a text as [Text].
std::string Show(const THTMLNode& node) {
  if (const THTMLTag* tag = AsTag(node)) {
    std::string shown = "<" + std::string(tag->Name);
    for (const THTMLParam& param : tag->Params) {
      shown += "|" + std::string(param.Name);
      // The raw text tells a parameter with an empty value from one without a value: "e=" is shown
      // as E=, while "b" is shown as B. Value is not asked, because it would look the same for
      // both.
      if (param.RawText.find('=') != std::string::npos) shown += "=" + std::string(param.Value);
    }
    return shown + ">";
  }
  return "[" + std::string(AsText(node)->Text) + "]";
}

std::vector<std::string> Show(const std::vector<THTMLNode>& nodes) {
  std::vector<std::string> shown;
  for (const THTMLNode& node : nodes) shown.push_back(Show(node));
  return shown;
}

// The nodes are turned into strings of their own before the parser goes out of scope, so nothing
// returned refers to its memory.
std::vector<std::string> Tokenize(std::vector<std::string> lines) {
  THTMLParser parser;
  parser.Lines = std::move(lines);
  parser.Parse();
  return Show(parser.Nodes);
}

struct DocumentCase {
  const char* name;
  std::vector<std::string> lines;
  std::vector<std::string> nodes;
};

class TokenizeDocument : public testing::TestWithParam<DocumentCase> {};

// Each case runs through both parsers, so an expected list that suits just one of them fails. The
// arena has to live as long as the nodes made with it are read.
TEST_P(TokenizeDocument, GivesTheNodes) {
  const DocumentCase& c = GetParam();
  EXPECT_EQ(Tokenize(c.lines), c.nodes);
  // The word-for-word byte loop agrees.
  TNodeArena arena;
  EXPECT_EQ(Show(literal::ParseNodes(c.lines, arena)), c.nodes);
}

// A ">" outside a tag gives an empty tag at once, while the text around it stays one piece:
// "ab>cd<x>" gives <>, then abcd, then X. Line ends count as blanks in text but vanish inside a
// tag, so "<a" and "href=x>" join into AHREF. A comment is an ordinary tag that ends at its first
// ">". Quotes keep blanks together, and they are taken off a value when they enclose the whole of
// it: "x y z without its closing quote keeps the first one.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizeDocument,
    testing::Values(
        DocumentCase{"StrayCloseMakesEmptyTagAndTextGoesOn", {"ab>cd<x>"}, {"<>", "[abcd]", "<X>"}},
        DocumentCase{"EmptyBrackets", {"<>"}, {"<>"}},
        DocumentCase{"UnclosedTagAtEnd", {"<div class=x"}, {"<DIV|CLASS=x>"}},
        DocumentCase{"QuotedBlanksKept", {"<span class=\"a  b\">"}, {"<SPAN|CLASS=a  b>"}},
        DocumentCase{"UpperCaseTag", {"<A HREF=/x?id=1>"}, {"<A|HREF=/x?id=1>"}},
        DocumentCase{"LowerCaseTag", {"<a href=/x?id=1>"}, {"<A|HREF=/x?id=1>"}},
        DocumentCase{"ValueAfterFirstEquals", {"<a b=c=d>"}, {"<A|B=c=d>"}},
        DocumentCase{"SelfClosingKeepsSlash", {"<br/>"}, {"<BR/>"}},
        DocumentCase{"ClosingTagTrailingBlank", {"</div >"}, {"</DIV>"}},
        DocumentCase{"LinesJoinedByBlank", {"a", "", "b"}, {"[a b ]"}},
        DocumentCase{"BlanksOnlyBetweenTags", {"<a>   <b>"}, {"<A>", "[ ]", "<B>"}},
        DocumentCase{"OpenInsideTagDropped", {"<a<b>"}, {"<AB>"}},
        DocumentCase{"TagOverTwoLinesJoinsWithoutSeparator", {"<a", "href=x>"}, {"<AHREF=X>"}},
        DocumentCase{"CommentIsATag", {"<!-- a b -->"}, {"<!--|A|B|-->"}},
        DocumentCase{"CloseInsideCommentEndsIt",
                     {"<!-- a > b -->"},
                     {"<!--|A>", "<>", "[ b -- ]"}},
        DocumentCase{"UnclosedQuoteTakesRestOfTag",
                     {"<a href=\"x y z>w"},
                     {"<A|HREF=\"x y z>", "[w ]"}},
        DocumentCase{"SingleQuotesAreOrdinary", {"<a x='1 2'>"}, {"<A|X='1|2'>"}},
        DocumentCase{"TabIsNoSeparator", {"<a\tb=1>"}, {"<A\tB=1>"}},
        DocumentCase{"EmptyAndOneQuoteValues",
                     {"<a b=\"\" c=\" d=\"x e=>"},
                     {"<A|B=|C=\" d=\"x|E=>"}},
        DocumentCase{"BlankRunsInTag", {"<a  b   c >"}, {"<A|B|C>"}},
        DocumentCase{"LeadingBlankGivesEmptyName", {"< a>"}, {"<|A>"}},
        DocumentCase{"OpenAtEndGivesNoTag", {"abc<"}, {"[abc]"}},
        DocumentCase{"OpenAtEndWithName", {"abc<d"}, {"[abc]", "<D>"}},
        DocumentCase{"TextBeforeTagOnNextLine", {"a", "<b>"}, {"[a ]", "<B>"}},
        DocumentCase{"LastTextKeepsItsLineBreakAsBlank", {"<p>x"}, {"<P>", "[x ]"}},
        DocumentCase{"NoLines", {}, {}},
        DocumentCase{"EmptyLines", {"", ""}, {}},
        DocumentCase{"StrayCloseAtStartOfDocument", {">a"}, {"<>", "[a ]"}},
        DocumentCase{"ReferencesInTagsStayAsWritten", {"<a href=\"?a=1&amp;b=2\">x&amp;y"},
                     {"<A|HREF=?a=1&amp;b=2>", "[x&y ]"}}),
    [](const testing::TestParamInfo<DocumentCase>& param_info) { return param_info.param.name; });

TEST(TokenizeTag, KeepsRawTextAndPieces) {
  TNodeArena arena;
  THTMLTag tag;
  tag.Load("div  class=\"cell top\"  id=x", arena);
  EXPECT_EQ(tag.RawText, "div  class=\"cell top\"  id=x");
  // The two blanks in a row between the pieces do not produce an empty parameter.
  ASSERT_EQ(tag.Params.size(), 2u);
  EXPECT_EQ(tag.Params[0].RawText, "class=\"cell top\"");
  EXPECT_EQ(tag.Params[0].Value, "cell top");
  EXPECT_EQ(tag.Params[1].RawText, "id=x");
  // Loading again replaces the parameters.
  tag.Load("span", arena);
  EXPECT_EQ(tag.Name, "SPAN");
  EXPECT_TRUE(tag.Params.empty());
}

TEST(TokenizeTag, TagOverLinesKeepsJoinedRawText) {
  THTMLParser parser;
  parser.Lines = {"<a", "href=x>"};
  parser.Parse();
  ASSERT_EQ(parser.Nodes.size(), 1u);
  // The raw text of a tag over two lines has no trace of the line end, unlike the raw text of a
  // text node, which keeps it.
  EXPECT_EQ(AsTag(parser.Nodes[0])->RawText, "ahref=x");
}

TEST(TokenizeTag, UpperCasingLeavesDoubleByteCharactersAlone) {
  // "ヂ" is 0x83 0x61 in Shift-JIS: its trail byte is the code of "a", so
  // upper-casing byte by byte would turn it into another character.
  const std::string kana = Sj(u8"ヂ");
  ASSERT_EQ(kana, "\x83\x61");
  TNodeArena arena;
  THTMLTag tag;
  tag.Load("x" + kana + "y " + kana + "b=" + kana, arena);
  EXPECT_EQ(tag.Name, "X" + kana + "Y");
  // Names are put in upper case but values keep their letters. The blank after "y" ends the tag
  // name, and the "=" ends the parameter name.
  ASSERT_EQ(tag.Params.size(), 1u);
  EXPECT_EQ(tag.Params[0].Name, kana + "B");
  EXPECT_EQ(tag.Params[0].Value, kana);
}

TEST(TokenizeText, KeepsRawTextWithLineBreaks) {
  THTMLParser parser;
  parser.Lines = {"a  &amp;", "b"};
  parser.Parse();
  ASSERT_EQ(parser.Nodes.size(), 1u);
  // The raw text keeps both blanks, the reference and a line feed after each line, the last one
  // included. In Text the same bytes become "a & b " with a blank at the end.
  EXPECT_EQ(AsText(parser.Nodes[0])->RawText, "a  &amp;\nb\n");
  EXPECT_EQ(AsText(parser.Nodes[0])->Text, "a & b ");
}

struct TextCase {
  const char* raw;
  std::string text;
};

// googletest finds this by the type's namespace and uses it to show a parameter. Control bytes in
// the raw text then appear escaped in the test output.
void PrintTo(const TextCase& c, std::ostream* os) { *os << testing::PrintToString(c.raw); }

class CleanText : public testing::TestWithParam<TextCase> {};

TEST_P(CleanText, FoldsBlanksAndDecodesReferences) {
  TNodeArena arena;
  THTMLText node;
  node.Load(GetParam().raw, arena);
  EXPECT_EQ(node.Text, GetParam().text) << "raw: " << GetParam().raw;
  EXPECT_EQ(literal::CleanText(GetParam().raw), GetParam().text) << "raw: " << GetParam().raw;
}

// At most three bytes may stand between "&#" and the end of the reference: x41 is read, 0065 is
// not. Numbers below 32 and 160 become a plain blank, and the others up to 255 give one byte of
// that value. The signed "+5" is 5 and so a blank too. Blanks are folded before references are
// decoded, so "&#32;&#32;" keeps two blanks, while the folded line ends after "&#38" serve as its
// end and disappear.
INSTANTIATE_TEST_SUITE_P(
    Cases, CleanText,
    testing::Values(
        TextCase{"&amp;", "&"}, TextCase{"&nbsp;", " "}, TextCase{"&#160;", " "},
        TextCase{"&#65;", "A"}, TextCase{"&#x41;", "A"}, TextCase{"&#X41;", "A"},
        TextCase{"&#38 x", "&x"},          // the blank terminator is consumed
        TextCase{"&amp;lt;", "&lt;"},      // no second decoding
        TextCase{"&#38;amp;", "&amp;"},    // nor after a numeric reference
        TextCase{"&#x2014;", "&#x2014;"},  // more than three bytes after "&#"
        TextCase{"&#0065;", "&#0065;"}, TextCase{"&AMP;", "&AMP;"}, TextCase{"&apos;", "&apos;"},
        TextCase{"&#9;", " "}, TextCase{"&#0;", " "}, TextCase{"&#31;", " "},
        TextCase{"&#32;", " "}, TextCase{"&#159;", "\x9F"}, TextCase{"&#169;", "\xA9"},
        TextCase{"&#255;", "\xFF"}, TextCase{"&#xff;", "\xFF"}, TextCase{"&#x7;", " "},
        TextCase{"&quot;&lt;&gt;", "\"<>"}, TextCase{"&Agrave;&agrave;", "\xC0\xE0"},
        TextCase{"&yuml;", "\xFF"}, TextCase{"&iexcl;", "\xA1"},
        // Out of the 0..255 table, or no number: stays as written.
        TextCase{"&#999;", "&#999;"}, TextCase{"&#256;", "&#256;"}, TextCase{"&#-5;", "&#-5;"},
        TextCase{"&#;", "&#;"}, TextCase{"&# x", "&# x"}, TextCase{"&#x;", "&#x;"},
        TextCase{"&#xG1;", "&#xG1;"}, TextCase{"&#1a;", "&#1a;"}, TextCase{"&#x-5;", "&#x-5;"},
        TextCase{"&#+5;", " "},  // a signed decimal reads as a number
        // Named references match only exactly, with their ";".
        TextCase{"&amp x", "&amp x"}, TextCase{"&amp", "&amp"}, TextCase{"&nbsp", "&nbsp"},
        TextCase{"a & b", "a & b"}, TextCase{"&&amp;", "&&"}, TextCase{"&x&amp;", "&x&"},
        TextCase{"&;", "&;"}, TextCase{"&&&", "&&&"}, TextCase{"&amp;&amp;", "&&"},
        TextCase{"&lt;b&gt;", "<b>"}, TextCase{"x;&#65;y;", "x;Ay;"},
        // Blanks: line breaks become blanks, runs fold, ends are kept.
        TextCase{"  a  \n\n b  ", " a b "}, TextCase{"\n", " "}, TextCase{"a\tb", "a\tb"},
        // Decoded blanks are not folded again.
        TextCase{"a &nbsp; b", "a   b"}, TextCase{"&#32;&#32;", "  "},
        // Folding comes first, so a folded blank ends a reference.
        TextCase{"&#38\n\nx", "&x"}));

TEST(CleanText, AgreesWithTheLiteralRulesOnRandomTexts) {
  // Pieces that make references, near-references and blank runs likely.
  const std::vector<std::string> pieces = {
      "&", "#", ";", " ", "  ", "\n", "x", "X", "a", "amp", "lt", "nbsp", "Agrave", "yuml",
      "apos", "1", "2", "5", "9", "0", "00", "-", "+", "f", "F", "g", "&amp;", "&nbsp;", "&#",
      "&#x", "&#38;", "&#160;", "&lt", Sj(u8"ヂ"), Sj(u8"あ"), "=", "\""};
  // The fixed seed gives the same texts in each run of a build, so a failure can be repeated. The
  // raw text is printed with it.
  std::mt19937 random(20240105);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 50000; ++round) {
    std::string raw;
    for (int n = length(random); n > 0; --n) raw += pieces[pick(random)];
    TNodeArena arena;
    THTMLText node;
    node.Load(raw, arena);
    ASSERT_EQ(node.Text, literal::CleanText(raw)) << "raw: " << raw;
  }
}

TEST(Tokenize, AgreesWithTheLiteralLoopOnRandomDocuments) {
  const std::vector<std::string> pieces = {"<", ">", " ", "a", "B", "=", "\"", "&amp;", "/",
                                           "!--", "div", "\t", "x", Sj(u8"ヂ"), Sj(u8"　"),
                                           "\xff", "class=\"a b\"", "        "};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 5000; ++round) {
    // The remainder gives 0 to 3 lines, so documents without lines and tags or texts that run over
    // a line end are both tried.
    std::vector<std::string> lines(static_cast<std::size_t>(length(random) % 4));
    for (std::string& line : lines) {
      for (int n = length(random); n > 0; --n) line += pieces[pick(random)];
    }
    // Parse adds to Nodes, so each round takes a new parser to compare one document alone.
    THTMLParser parser;
    parser.Lines = lines;
    parser.Parse();
    TNodeArena arena;
    ASSERT_EQ(Show(parser.Nodes), Show(literal::ParseNodes(lines, arena)));
  }
}

// The first document ends just after "<". If that state were carried over, "y" would be read as a
// tag name; it comes out as text, behind the node that was there before.
TEST(Tokenize, SecondDocumentAppendsAndStartsClean) {
  THTMLParser parser;
  parser.Lines = {"x<"};  // leaves the parser inside a tag
  parser.Parse();
  parser.Lines = {"y"};
  parser.Parse();
  EXPECT_EQ(Show(parser.Nodes), (std::vector<std::string>{"[x]", "[y ]"}));
}

TEST(Tokenize, NodesOutliveTheLinesAndMoveWithTheParser) {
  // Readers may drop Lines after Parse; the nodes hold their own bytes.
  auto parser = std::make_unique<THTMLParser>();
  parser->Lines = {"<div class=\"topcolumn\">x &amp; y</div>", "<span", "class=a>"};
  parser->Parse();
  parser->Lines.clear();
  parser->Lines.shrink_to_fit();
  // The nodes must still read correctly after the parser has moved and the first object is
  // destroyed, so their bytes may lie neither in the lines nor inside the parser object itself.
  THTMLParser moved = std::move(*parser);
  parser.reset();
  EXPECT_EQ(Show(moved.Nodes),
            (std::vector<std::string>{"<DIV|CLASS=topcolumn>", "[x & y]", "</DIV>", "<SPANCLASS=A>"}));
  EXPECT_EQ(AsTag(moved.Nodes[0])->RawText, "div class=\"topcolumn\"");
  EXPECT_EQ(AsText(moved.Nodes[1])->RawText, "x &amp; y");
}

TEST(EntityNames, HoldsTheFourMarkupNamesAndLatin1InOrder) {
  ASSERT_EQ(EntityNames.size(), 100u);
  EXPECT_EQ(EntityNames[0].Name, "&quot;");
  EXPECT_EQ(EntityNames[0].Numeric, "&#34;");
  EXPECT_EQ(EntityNames[1].Name, "&amp;");
  EXPECT_EQ(EntityNames[2].Numeric, "&#60;");
  EXPECT_EQ(EntityNames[3].Name, "&gt;");
  std::set<std::string_view> names;
  for (std::size_t i = 4; i < EntityNames.size(); ++i) {
    // The first four entries are the markup names, and after them entry i has the number 156 + i:
    // entry 4 is 160 and entry 99 is 255. That makes 96 names and, with the four, 100.
    EXPECT_EQ(EntityNames[i].Numeric, "&#" + std::to_string(156 + i) + ";");
  }
  for (const auto& entry : EntityNames) {
    // insert reports false for a name that is already in the set, so this catches an entry listed
    // twice.
    EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name;
    EXPECT_EQ(entry.Name.front(), '&');
    EXPECT_EQ(entry.Name.back(), ';');
  }
  EXPECT_EQ(EntityNames[4].Name, "&nbsp;");
  EXPECT_EQ(EntityNames[99].Name, "&yuml;");
  EXPECT_FALSE(names.contains("&apos;"));
}

TEST(LoadLines, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string document;
    std::vector<std::string> lines;
  };
  // "\r\n" counts as one line end, but "\n\r" and "\r\r\n" count as two. A line end closes its
  // line and starts no new one, so "a\n" is one line and an empty document has none.
  const std::vector<Case> cases = {
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"", {}},
      {"\r\n", {""}},
      {"a\r", {"a"}},
      {"\n\r", {"", ""}},
      {"\r\r\n", {"", ""}},
      {"x", {"x"}},
  };
  for (const Case& c : cases) {
    THTMLParser parser;
    parser.LoadLines(c.document);
    EXPECT_EQ(parser.Lines, c.lines) << testing::PrintToString(c.document);
  }
}

std::vector<std::string> LongPage() {
  std::vector<std::string> lines;
  // Each line gives three nodes: the opening tag, the text and the closing tag. At 39 bytes a line
  // the page has 780000 bytes, enough for well over a hundred checks of the pump.
  for (int i = 0; i < 20000; ++i) lines.push_back("<div class=\"cell\">text &amp; more</div>");
  return lines;
}

TEST(Pump, IsCalledWhileParsingALongPage) {
  THTMLParser parser;
  parser.Lines = LongPage();
  std::vector<std::size_t> nodes_seen;
  // The callback reads Nodes while Parse is still filling it, so the recorded sizes show how far
  // the parse had come at each call.
  parser.Pump = [&] { nodes_seen.push_back(parser.Nodes.size()); };
  parser.PumpInterval = std::chrono::steady_clock::duration::zero();
  parser.Parse();
  // With no interval every check pumps: one check per few thousand bytes.
  ASSERT_GT(nodes_seen.size(), 100u);
  EXPECT_GT(nodes_seen.front(), 0u);
  // The last call comes before the parse is complete, so a caller cannot take a pump as the sign
  // that all nodes are there.
  EXPECT_LT(nodes_seen.back(), parser.Nodes.size());
  EXPECT_TRUE(std::is_sorted(nodes_seen.begin(), nodes_seen.end()));
}

TEST(Pump, WaitsForItsInterval) {
  THTMLParser parser;
  parser.Lines = LongPage();
  int calls = 0;
  parser.Pump = [&] { ++calls; };
  // An hour is far longer than the parse takes. The count of 0 also shows that there is no call at
  // the start or at the end.
  parser.PumpInterval = std::chrono::hours(1);
  parser.Parse();
  EXPECT_EQ(calls, 0);
  // 20000 lines with three nodes each. The line end between a closing tag and the next opening tag
  // gives no text node, or there would be more.
  EXPECT_EQ(parser.Nodes.size(), 60000u);
}

TEST(Pump, NodesAreTheSameWithOrWithoutPump) {
  THTMLParser plain;
  plain.Lines = LongPage();
  plain.Parse();
  THTMLParser pumped;
  pumped.Lines = LongPage();
  pumped.Pump = [] {};
  pumped.PumpInterval = std::chrono::steady_clock::duration::zero();
  pumped.Parse();
  // The pump runs at every check in one parser and is not set in the other, so a break in the
  // middle of a tag or text must not split or lose a node.
  EXPECT_EQ(Show(plain.Nodes), Show(pumped.Nodes));
}

}  // namespace
}  // namespace mimozabs
