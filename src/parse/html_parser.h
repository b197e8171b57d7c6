// A small, forgiving HTML tokenizer. It cuts a Shift-JIS document into a flat,
// ordered list of nodes, each a tag (with its attributes) or a run of text,
// and builds no tree. Names are upper-cased, attribute values kept as written,
// texts get their blanks folded and their character references decoded. Any
// input gives a result, in time linear in its length.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "parse/entity_names.h"
#include "parse/node_arena.h"

namespace mimozabs {

// The byte that a numeric character reference of each code 0 to 255 becomes:
// control codes and the no-break space give a blank, everything else the byte
// of the same value (read as Shift-JIS, whatever that byte means there).
inline constexpr std::array<unsigned char, 256> EntityChars = [] {
  std::array<unsigned char, 256> table{};
  for (int code = 0; code < 256; ++code) {
    table[code] = (code < 32 || code == 160) ? 0x20 : static_cast<unsigned char>(code);
  }
  return table;
}();

// The nodes hold views: every byte they show lives in the arena of the parser
// that made them (or the arena given to Load), which keeps them valid as long
// as the parser lives. Readers keep no node after destroying the parser.

// One attribute of a tag, as cut from the tag text.
class THTMLParam {
 public:
  std::string_view RawText;  // the piece as cut
  std::string_view Name;     // before the first "=", upper-cased; the whole piece without "="
  std::string_view Value;    // after the first "=", one pair of enclosing double quotes removed

  void Load(std::string_view piece, TNodeArena& arena);
};

// A tag: everything between "<" and ">".
class THTMLTag {
 public:
  std::string_view Name;     // the first word, upper-cased ("DIV", "/DIV", "!--")
  std::string_view RawText;  // the whole text between the brackets
  std::span<const THTMLParam> Params;

  void Load(std::string_view text, TNodeArena& arena);
};

// A run of text between tags.
class THTMLText {
 public:
  std::string_view RawText;  // as collected, line breaks (LF) included
  std::string_view Text;     // line breaks as blanks, blank runs folded, references decoded

  void Load(std::string_view text, TNodeArena& arena);
};

// A node is a tag or a text; std::get_if (or AsTag / AsText) tells them apart.
using THTMLNode = std::variant<THTMLTag, THTMLText>;

// Takes the nodes of a stream (THTMLNodeStream) one at a time.
class THTMLNodeSink {
 public:
  virtual ~THTMLNodeSink() = default;
  // One node, in document order; false ends the stream, which then cuts no
  // further node.
  virtual bool Node(const THTMLNode& node) = 0;
};

// The tokenizer's byte loop, fed one line at a time: cuts the document into
// exactly the nodes that THTMLParser::Parse makes of the same lines and hands
// each to the sink as soon as it is complete, so that a reader that needs one
// node at a time never holds the page's nodes. Without a sink the nodes are
// only counted.
class THTMLNodeStream {
 public:
  enum class Keep {
    kNodes,        // every node's bytes stay in the arena as long as it lives
    kCurrentNode,  // the arena is reset after each node: a node and the bytes
                   // it views are valid only until the sink returns
  };

  // `pump` (when set) is called whenever `interval` has passed since the
  // last call (or since the stream began), as THTMLParser::Pump.
  THTMLNodeStream(TNodeArena& arena, THTMLNodeSink* sink, Keep keep,
                  const std::function<void()>& pump = {},
                  std::chrono::steady_clock::duration interval = std::chrono::milliseconds(5));

  // The next line of the document, without its line end.
  void Line(std::string_view line);
  // The next bytes of the document, cut into lines as THTMLParser::LoadLines
  // cuts a document (at CR LF, a lone CR, a lone LF); a line that goes on
  // past them waits for the next bytes. With `padded`, TNodeArena::kPadding
  // readable bytes follow `bytes`, and with Keep::kCurrentNode the nodes that
  // lie inside them view them where they are instead of a copy.
  void Feed(std::string_view bytes, bool padded = false);
  // The end of the document: the line still waiting, then what is pending,
  // become the last nodes.
  void Finish();

  // The sink ended the stream; further lines are ignored.
  bool Stopped() const { return stopped_; }
  // Nodes cut so far.
  std::size_t NodeCount() const { return count_; }

 private:
  // `inLine`: the text lies in the line being read and may be viewed there.
  void EmitText(std::string_view text, bool inLine);
  void EmitTag(std::string_view text, bool inLine);
  void Emit();
  bool Pumped(std::size_t bytes);
  bool PumpIfDue();
  void Cut(std::string_view piece, char bracket);
  void EndLine();
  std::size_t AfterLineEnd(std::string_view bytes, std::size_t end);

  TNodeArena& arena_;
  THTMLNodeSink* sink_;
  Keep keep_;
  std::function<void()> pump_;
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point last_pump_;
  std::ptrdiff_t pump_budget_;
  THTMLNode node_;
  std::string pending_text_;
  std::string pending_tag_;
  std::string carry_;  // the start of a line that Feed has not seen the end of
  bool carrying_ = false;
  bool skip_lf_ = false;   // the last line ended in a CR; an LF next belongs to it
  bool in_place_ = false;  // the current line may be viewed where it is
  bool in_tag_ = false;
  bool stopped_ = false;
  std::size_t count_ = 0;
};

class THTMLParser {
 public:
  THTMLParser();
  ~THTMLParser();
  THTMLParser(THTMLParser&&) noexcept = default;
  THTMLParser& operator=(THTMLParser&&) noexcept = default;

  // The document, one entry per line, without line ends. The caller fills it.
  std::vector<std::string> Lines;
  // The nodes in document order; Parse appends to them.
  std::vector<THTMLNode> Nodes;

  // Called during Parse whenever PumpInterval has passed since the last call
  // (or since Parse began), so that the window can repaint and take clicks
  // while a long page is tokenized. The time is read only every few thousand
  // bytes, so the check costs next to nothing. Parse reads no other state.
  std::function<void()> Pump;
  std::chrono::steady_clock::duration PumpInterval = std::chrono::milliseconds(5);

  // Splits a whole document into Lines (appended): at CR LF, at a lone CR and
  // at a lone LF; a line end at the very end starts no further line.
  void LoadLines(std::string_view document);

  // Tokenizes Lines and appends the nodes to Nodes.
  void Parse();

 private:
  // Holds the bytes and parameter lists of all nodes; freed with the parser.
  std::unique_ptr<TNodeArena> arena_;
};

// The node as a tag or a text, or nullptr when it is the other kind.
inline const THTMLTag* AsTag(const THTMLNode& node) { return std::get_if<THTMLTag>(&node); }
inline const THTMLText* AsText(const THTMLNode& node) { return std::get_if<THTMLText>(&node); }

}  // namespace mimozabs
