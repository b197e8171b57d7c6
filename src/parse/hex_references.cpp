#include "parse/hex_references.h"

#include <array>
#include <memory>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/codec.h"
#include "text/sjis_search.h"

namespace mimozabs {
namespace {

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that the digits after "&#x" give: their hexadecimal value, 0 when
// they are no hexadecimal number (also when there are none).
unsigned char DigitsValue(const unsigned char* digits, int count) {
  if (count == 0) return 0;
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const int digit = HexValue(digits[i]);
    if (digit < 0) return 0;
    value = value * 16 + digit;
  }
  return static_cast<unsigned char>(value);
}

bool IsLead(unsigned char c) { return IsSjisLeadByte(c); }

// Counts over node numbers: add at one node, sum over a prefix, and the node
// that holds the k-th one; each in logarithmic time.
class CountTree {
 public:
  explicit CountTree(const std::vector<int>& values) : tree_(values.size() + 1, 0) {
    const std::size_t n = values.size();
    for (std::size_t i = 1; i <= n; ++i) {
      tree_[i] += values[i - 1];
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) tree_[parent] += tree_[i];
    }
    for (top_ = 1; top_ * 2 <= n; top_ *= 2) {
    }
  }
  void Add(int node, int delta) {
    for (auto i = static_cast<std::size_t>(node) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += delta;
  }
  // The sum over the nodes before `node`.
  int Before(int node) const {
    int sum = 0;
    for (auto i = static_cast<std::size_t>(node); i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }
  // The node of the k-th one (1-based); the values are 0 or 1.
  int Kth(int k) const {
    std::size_t at = 0;
    for (std::size_t step = top_; step > 0; step /= 2) {
      if (at + step < tree_.size() && tree_[at + step] < k) {
        at += step;
        k -= tree_[at];
      }
    }
    return static_cast<int>(at);
  }

 private:
  std::vector<int> tree_;
  std::size_t top_ = 1;
};

constexpr int kNoKey = -1;
constexpr int kShortKey = 1 << 16;  // "&#x" with fewer than two bytes after it

// The text as a doubly linked list of its bytes. A node keeps the index of
// the byte it started as, so node numbers are in text order for good: a
// replacement keeps the node of the "&" and unlinks the four after it.
class HexRewriter {
 public:
  explicit HexRewriter(const std::string& text) {
    const int n = static_cast<int>(text.size());
    byte_.assign(text.begin(), text.end());
    next_.resize(n);
    prev_.resize(n);
    for (int i = 0; i < n; ++i) {
      next_[i] = i + 1 < n ? i + 1 : -1;
      prev_[i] = i - 1;
    }
    head_ = n > 0 ? 0 : -1;
    std::vector<int> ones(n, 1);
    alive_ = std::make_unique<CountTree>(ones);
    std::vector<int> nonLead(n);
    for (int i = 0; i < n; ++i) nonLead[i] = IsLead(byte_[i]) ? 0 : 1;
    non_lead_ = std::make_unique<CountTree>(nonLead);
    is_non_lead_ = std::move(nonLead);
    key_.assign(n, kNoKey);
    saved_.assign(n, {0, 0});
    for (int i = 0; i + 2 < n; ++i) {
      if (byte_[i] == '&' && byte_[i + 1] == '#' && byte_[i + 2] == 'x') Index(i);
    }
  }

  bool Run(const std::function<bool()>& cancelled) {
    int hint = head_;
    while (true) {
      const int first = FindFirst(hint);
      if (first < 0) return true;
      if (cancelled && cancelled()) return false;
      ++round_;
      changed_.clear();
      last_replaced_ = -1;
      if (key_[first] == kShortKey) {
        // At the very end of the text: its only occurrence.
        ReplaceShort(first);
      } else {
        ReplaceAllOf(first);
      }
      // A change can shift the character starts behind it as far as the first
      // "&" after it; that place is looked at again in its own rounds.
      for (const int node : changed_) {
        const auto after = global_.upper_bound(node);
        if (after != global_.end() && key_[*after] < kShortKey) by_key_[key_[*after]].insert(*after);
      }
      hint = first;
      for (int i = 0; i < 4 && prev_[hint] >= 0; ++i) hint = prev_[hint];
    }
  }

  std::string Text() const {
    std::string out;
    out.reserve(byte_.size());
    for (int i = head_; i >= 0; i = next_[i]) out.push_back(static_cast<char>(byte_[i]));
    return out;
  }

 private:
  // The key of the "&#x" that starts at node i: the two bytes after it, or
  // kShortKey when fewer follow; kNoKey when no "&#x" starts there.
  int KeyAt(int i) const {
    if (byte_[i] != '&') return kNoKey;
    const int hash = next_[i];
    if (hash < 0 || byte_[hash] != '#') return kNoKey;
    const int x = next_[hash];
    if (x < 0 || byte_[x] != 'x') return kNoKey;
    const int d1 = next_[x];
    if (d1 < 0) return kShortKey;
    const int d2 = next_[d1];
    if (d2 < 0) return kShortKey;
    return byte_[d1] << 8 | byte_[d2];
  }

  void Index(int i) {
    const int key = KeyAt(i);
    key_[i] = key;
    if (key == kNoKey) return;
    global_.insert(i);
    if (key != kShortKey) by_key_[key].insert(i);
  }

  void Unindex(int i) {
    const int key = key_[i];
    if (key == kNoKey) return;
    global_.erase(i);
    if (key != kShortKey) {
      const auto found = by_key_.find(key);
      if (found != by_key_.end()) found->second.erase(i);
    }
    key_[i] = kNoKey;
  }

  // The nearest node before i that is no lead byte, or -1.
  int NonLeadBefore(int i) const {
    const int count = non_lead_->Before(i);
    return count == 0 ? -1 : non_lead_->Kth(count);
  }
  // The nodes strictly between `from` (or the start, for -1) and `to`.
  int NodesBetween(int from, int to) const { return alive_->Before(to) - alive_->Before(from + 1); }

  // Whether node i starts a character of the current text: an even number of
  // lead bytes stands right before it, back to the nearest other byte.
  bool StartsCharacter(int i) const { return NodesBetween(NonLeadBefore(i), i) % 2 == 0; }

  // The same for the text as it stood when this round began: a node replaced
  // in this round stands for the five bytes it replaced, of which the last
  // two may be lead bytes and the "x" before them is not.
  bool StartedCharacter(int i) const {
    const int other = NonLeadBefore(i);
    if (last_replaced_ >= 0 && last_replaced_ >= other) {
      int leads = NodesBetween(last_replaced_, i);
      const auto& saved = saved_[last_replaced_];
      if (IsLead(saved[1])) {
        ++leads;
        if (IsLead(saved[0])) ++leads;
      }
      return leads % 2 == 0;
    }
    return NodesBetween(other, i) % 2 == 0;
  }

  int FindFirst(int hint) const {
    if (hint < 0) return -1;
    for (auto it = global_.lower_bound(hint); it != global_.end(); ++it) {
      if (StartsCharacter(*it)) return *it;
    }
    return -1;
  }

  // Node i holds "&#x" plus `digits` bytes; it becomes the single byte
  // `value` and the bytes after it are unlinked.
  void Replace(int i, int digits, unsigned char value) {
    int before[4];
    int count = 0;
    for (int j = prev_[i]; j >= 0 && count < 4; j = prev_[j]) before[count++] = j;
    for (int k = 0; k < count; ++k) Unindex(before[k]);
    Unindex(i);
    int last = i;
    std::array<unsigned char, 2> saved{0, 0};
    for (int k = 0; k < 2 + digits; ++k) {
      last = next_[last];
      Unindex(last);
      if (k >= 2) saved[k - 2] = byte_[last];
      alive_->Add(last, -1);
      SetNonLead(last, false);
    }
    if (digits == 1) saved = {0, saved[0]};
    const int after = next_[last];
    next_[i] = after;
    if (after >= 0) prev_[after] = i;
    byte_[i] = value;
    SetNonLead(i, !IsLead(value));
    last_replaced_ = i;
    saved_[i] = saved;
    for (int k = 0; k < count; ++k) Index(before[k]);
    Index(i);
    changed_.push_back(i);
  }

  void SetNonLead(int i, bool nonLead) {
    const int value = nonLead ? 1 : 0;
    if (is_non_lead_[i] != value) {
      non_lead_->Add(i, value - is_non_lead_[i]);
      is_non_lead_[i] = value;
    }
  }

  void ReplaceShort(int first) {
    int digits = 0;
    unsigned char bytes[2] = {0, 0};
    for (int j = next_[next_[next_[first]]]; j >= 0; j = next_[j]) bytes[digits++] = byte_[j];
    Replace(first, digits, DigitsValue(bytes, digits));
  }

  // Every occurrence of the pattern of `first` from `first` on, left to
  // right and without overlaps, each starting a character of the text as the
  // round found it (as a character-wise replace-all walks it).
  void ReplaceAllOf(int first) {
    const int key = key_[first];
    const unsigned char digits[2] = {static_cast<unsigned char>(key >> 8),
                                     static_cast<unsigned char>(key & 0xFF)};
    const unsigned char value = DigitsValue(digits, 2);
    std::set<int>& places = by_key_[key];
    int from = first;
    while (true) {
      const auto it = places.lower_bound(from);
      if (it == places.end()) break;
      const int at = *it;
      from = at + 1;
      if (at != first && !StartedCharacter(at)) {
        // Not at a character start now; a later change before it puts it
        // back (see Run).
        places.erase(it);
        continue;
      }
      Replace(at, 2, value);
    }
  }

  std::vector<unsigned char> byte_;
  std::vector<int> next_;
  std::vector<int> prev_;
  std::vector<int> key_;
  std::vector<std::array<unsigned char, 2>> saved_;
  std::vector<int> is_non_lead_;
  std::unique_ptr<CountTree> alive_;
  std::unique_ptr<CountTree> non_lead_;
  int head_ = -1;
  int round_ = 0;
  int last_replaced_ = -1;  // the node replaced last in this round
  std::set<int> global_;
  std::unordered_map<int, std::set<int>> by_key_;
  std::vector<int> changed_;
};

}  // namespace

bool DecodeHexReferences(std::string& text, const std::function<bool()>& cancelled) {
  static const std::string opener = "&#x";
  if (text.find(opener) == std::string::npos) return true;
  // Nothing but that first look when none starts a character.
  if (SjisFind(text, opener) == kSjisNpos) return true;
  HexRewriter rewriter(text);
  const bool done = rewriter.Run(cancelled);
  text = rewriter.Text();
  return done;
}

}  // namespace mimozabs
