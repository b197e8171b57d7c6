// The node stream against the parser: fed the same lines, it hands over the
// same nodes in the same order, one at a time with the arena reset between
// them; without a sink it counts them; a sink that answers false ends it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/html_parser.h"

namespace mimozabs {
namespace {

// Everything a reader can see of a node, as one text.
std::string Shown(const THTMLNode& node) {
  if (const THTMLTag* tag = AsTag(node)) {
    std::string shown = "<" + std::string(tag->Name) + "|" + std::string(tag->RawText);
    for (const THTMLParam& param : tag->Params) {
      shown += "|" + std::string(param.Name) + "=" + std::string(param.Value) + "~" + std::string(param.RawText);
    }
    return shown + ">";
  }
  const THTMLText* text = AsText(node);
  return "[" + std::string(text->RawText) + "|" + std::string(text->Text) + "]";
}

std::vector<std::string> ParserNodes(const std::vector<std::string>& lines) {
  THTMLParser parser;
  parser.Lines = lines;
  parser.Parse();
  std::vector<std::string> shown;
  for (const THTMLNode& node : parser.Nodes) shown.push_back(Shown(node));
  return shown;
}

// Records every node while it is valid; stops after `limit` nodes.
struct Recorder : THTMLNodeSink {
  std::vector<std::string> shown;
  std::size_t limit = static_cast<std::size_t>(-1);
  bool Node(const THTMLNode& node) override {
    shown.push_back(Shown(node));
    return shown.size() < limit;
  }
};

std::vector<std::string> StreamNodes(const std::vector<std::string>& lines, THTMLNodeStream::Keep keep,
                                     std::size_t* count = nullptr) {
  TNodeArena arena;
  Recorder recorder;
  THTMLNodeStream stream(arena, &recorder, keep);
  for (const std::string& line : lines) stream.Line(line);
  stream.Finish();
  if (count != nullptr) *count = stream.NodeCount();
  return recorder.shown;
}

std::size_t CountedNodes(const std::vector<std::string>& lines) {
  TNodeArena arena;
  THTMLNodeStream stream(arena, nullptr, THTMLNodeStream::Keep::kCurrentNode);
  for (const std::string& line : lines) stream.Line(line);
  stream.Finish();
  return stream.NodeCount();
}

std::vector<std::vector<std::string>> Documents() {
  std::vector<std::vector<std::string>> documents = {
      {},
      {""},
      {"ab>cd<x>"},
      {"<>", "<a", "href=x>", "t &amp; &#65;  u"},
      {"a", "", "b"},
      {"<div class=\"a  b\" id=x style=\"height: 87px;\">", "<span class=schedule-title>T&nbsp;1</span>"},
      {"<a b=c=d>", "<br/>", "</div >", "<!-- a b -->", "<a<b>"},
      {"text at the end"},
      {"<div class=x"},
      {std::string(100000, 'x') + "<" + std::string(70000, 'y') + " z=\"" + std::string(70000, ' ') + "\">"},
  };
  // Random documents of the bytes that steer the tokenizer.
  std::mt19937 random(15);
  const std::string bytes = "<>\"= &#;x1aA\x81\x5c";
  for (int d = 0; d < 200; ++d) {
    std::vector<std::string> lines(1 + random() % 6);
    for (std::string& line : lines) {
      const std::size_t length = random() % 60;
      for (std::size_t i = 0; i < length; ++i) line += bytes[random() % bytes.size()];
    }
    documents.push_back(lines);
  }
  return documents;
}

TEST(NodeStream, GivesTheParsersNodesAndCountsThem) {
  for (const auto& lines : Documents()) {
    const std::vector<std::string> expected = ParserNodes(lines);
    for (const auto keep : {THTMLNodeStream::Keep::kCurrentNode, THTMLNodeStream::Keep::kNodes}) {
      std::size_t count = 0;
      EXPECT_EQ(StreamNodes(lines, keep, &count), expected);
      EXPECT_EQ(count, expected.size());
    }
    EXPECT_EQ(CountedNodes(lines), expected.size());
  }
}

// Bytes fed in pieces of any size are cut into lines as LoadLines cuts the
// whole document (a CR LF split between two pieces included), and nodes
// viewed in place read as copied ones.
TEST(NodeStream, FedPiecesGiveTheNodesOfTheWholeDocument) {
  std::mt19937 random(51);
  const std::string bytes = "<>\"= &#;xa\r\n\n\r";
  for (int d = 0; d < 300; ++d) {
    std::string document;
    const std::size_t length = random() % 120;
    for (std::size_t i = 0; i < length; ++i) document += bytes[random() % bytes.size()];
    THTMLParser parser;
    parser.LoadLines(document);
    const std::vector<std::string> expected = ParserNodes(parser.Lines);
    for (const bool padded : {false, true}) {
      TNodeArena arena;
      Recorder recorder;
      THTMLNodeStream stream(arena, &recorder, THTMLNodeStream::Keep::kCurrentNode);
      std::size_t at = 0;
      std::string piece;
      while (at < document.size()) {
        const std::size_t size = std::min<std::size_t>(1 + random() % 9, document.size() - at);
        // A piece of its own, so that a view past its end is caught.
        piece.assign(document, at, size);
        piece.append(padded ? TNodeArena::kPadding : 0, '\0');
        stream.Feed(std::string_view(piece.data(), size), padded);
        at += size;
      }
      stream.Finish();
      EXPECT_EQ(recorder.shown, expected) << document;
    }
  }
}

TEST(NodeStream, SinkEndsItAndLaterLinesAreIgnored) {
  const std::vector<std::string> lines = {"<a>b<c>", "d<e>", "f"};
  const std::vector<std::string> all = ParserNodes(lines);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t limit = 1; limit <= all.size(); ++limit) {
    SCOPED_TRACE(limit);
    TNodeArena arena;
    Recorder recorder;
    recorder.limit = limit;
    THTMLNodeStream stream(arena, &recorder, THTMLNodeStream::Keep::kCurrentNode);
    for (const std::string& line : lines) stream.Line(line);
    stream.Finish();
    EXPECT_EQ(stream.Stopped(), true);
    EXPECT_EQ(recorder.shown, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(limit)));
  }
}

// With the arena reset after every node, a long page needs no more memory
// than its largest node: the arena keeps reusing its first block.
TEST(NodeStream, ResetArenaReusesItsBlocks) {
  TNodeArena arena;
  const void* first = arena.Allocate(100);
  arena.Reset();
  for (int round = 0; round < 1000; ++round) {
    const void* again = arena.Allocate(100);
    if (kReuseNodeMemory) {
      EXPECT_EQ(again, first);
    }
    arena.Allocate(200000);  // a large node takes a block of its own
    arena.Reset();
  }
}

}  // namespace
}  // namespace mimozabs
