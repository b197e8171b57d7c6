// Bytes fed to the node stream in pieces of any size against the same
// document's lines given one at a time: the same nodes, the pump called at
// the same places between them, and a sink that ends the stream ends it at
// the same node.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "parse/html_parser.h"

namespace mimozabs {
namespace {

// The nodes and pump calls in the order they came, as texts.
struct Events : THTMLNodeSink {
  std::vector<std::string> seen;
  std::size_t limit = static_cast<std::size_t>(-1);
  std::size_t nodes = 0;
  bool Node(const THTMLNode& node) override {
    if (const THTMLTag* tag = AsTag(node)) {
      std::string shown = "<" + std::string(tag->Name) + "|" + std::string(tag->RawText);
      for (const THTMLParam& param : tag->Params) {
        shown += "|" + std::string(param.Name) + "=" + std::string(param.Value);
      }
      seen.push_back(shown + ">");
    } else {
      const THTMLText* text = AsText(node);
      seen.push_back("[" + std::string(text->RawText) + "|" + std::string(text->Text) + "]");
    }
    return ++nodes < limit;
  }
};

// A stream that records its nodes and its pump calls, up to `limit` nodes;
// with no interval the pump is called every time the stream reads the clock.
struct Recorded {
  explicit Recorded(std::size_t limit) { events.limit = limit; }
  TNodeArena arena;
  Events events;
  THTMLNodeStream stream{arena, &events, THTMLNodeStream::Keep::kCurrentNode,
                         [this] { events.seen.push_back("pump"); },
                         std::chrono::steady_clock::duration::zero()};
};

std::vector<std::string> ByLines(const std::string& document, std::size_t limit) {
  THTMLParser split;
  split.LoadLines(document);
  Recorded recorded(limit);
  for (const std::string& line : split.Lines) recorded.stream.Line(line);
  recorded.stream.Finish();
  return recorded.events.seen;
}

std::vector<std::string> ByPieces(const std::string& document, std::size_t limit, bool padded,
                                  std::size_t most, std::mt19937& random) {
  Recorded recorded(limit);
  THTMLNodeStream& stream = recorded.stream;
  std::string piece;
  for (std::size_t at = 0; at < document.size() && !stream.Stopped();) {
    const std::size_t size = std::min<std::size_t>(1 + random() % most, document.size() - at);
    // A piece of its own, so that a view past its end is caught.
    piece.assign(document, at, size);
    piece.append(padded ? TNodeArena::kPadding : 0, '\0');
    stream.Feed(std::string_view(piece.data(), size), padded);
    at += size;
  }
  stream.Finish();
  return recorded.events.seen;
}

TEST(NodeStreamFeed, PiecesGiveTheNodesAndPumpCallsOfTheLines) {
  std::mt19937 random(73);
  const std::string bytes = "<>\"= &#;xaA\r\n\n\r\r\n";
  for (int d = 0; d < 120; ++d) {
    // Long enough for the clock to be read several times.
    std::string document;
    const std::size_t length = random() % 20000;
    for (std::size_t i = 0; i < length; ++i) document += bytes[random() % bytes.size()];
    const std::size_t limit = d % 3 == 0 ? 1 + random() % 200 : static_cast<std::size_t>(-1);
    const std::vector<std::string> expected = ByLines(document, limit);
    for (const bool padded : {false, true}) {
      for (const std::size_t most : {std::size_t{7}, std::size_t{300}, std::size_t{70000}}) {
        ASSERT_EQ(ByPieces(document, limit, padded, most, random), expected)
            << "document " << d << (padded ? " padded" : "") << " pieces up to " << most;
      }
    }
  }
}

}  // namespace
}  // namespace mimozabs
