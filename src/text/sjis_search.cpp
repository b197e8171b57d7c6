#include "text/sjis_search.h"

#include <cstring>
#include <vector>

#include "platform/codec.h"

namespace mimozabs {
namespace {

// Needles up to this length are found with the library's byte search (its
// worst case is text length times needle length, bounded here by a
// constant); longer ones with Knuth-Morris-Pratt, linear whatever the needle.
constexpr std::size_t kShortNeedle = 16;

// Finds byte-wise matches of one needle in one text, in increasing order of
// their start, each start at most once.
class ByteMatcher {
 public:
  ByteMatcher(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {
    if (needle_.size() > kShortNeedle) {
      fail_.assign(needle_.size(), 0);
      for (std::size_t i = 1, k = 0; i < needle_.size(); ++i) {
        while (k > 0 && needle_[i] != needle_[k]) k = fail_[k - 1];
        if (needle_[i] == needle_[k]) ++k;
        fail_[i] = k;
      }
    }
  }

  // The first byte-wise match starting at or after `from`. Calls must come
  // with non-decreasing `from`.
  std::size_t Next(std::size_t from) {
    if (fail_.empty()) return FindBytes(text_, needle_, from);
    // Asked again from just past the last match's start (that start was a
    // second byte), the automaton goes on where it stopped; asked from
    // anywhere else (behind a replaced match), it starts afresh there, so
    // that matches never overlap.
    if (from != resume_from_) {
      scan_ = from;
      matched_ = 0;
    }
    const std::size_t m = needle_.size();
    while (scan_ < text_.size()) {
      const char c = text_[scan_++];
      while (matched_ > 0 && c != needle_[matched_]) matched_ = fail_[matched_ - 1];
      if (c == needle_[matched_]) ++matched_;
      if (matched_ == m) {
        const std::size_t start = scan_ - m;
        matched_ = fail_[m - 1];
        resume_from_ = start + 1;
        return start;
      }
    }
    resume_from_ = kSjisNpos;
    return kSjisNpos;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  std::vector<std::size_t> fail_;
  std::size_t scan_ = 0;
  std::size_t matched_ = 0;
  std::size_t resume_from_ = kSjisNpos;
};

// The last known character start, moved forward to candidates. Whether a
// candidate starts a character is told by the lead bytes directly before it:
// a byte that is no lead byte ends a character, and the lead bytes after it
// pair up from the left. The look back stops at the known start, so each
// byte is looked at a bounded number of times in all.
struct CharCursor {
  std::string_view text;
  std::size_t at;

  // True when `pos` (at or after the cursor, inside the text) starts a
  // character; the cursor then moves to the first character start at or
  // after `pos`.
  bool AlignTo(std::size_t pos) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t run = pos;
    while (run > at && IsSjisLeadByte(bytes[run - 1])) --run;
    const bool starts = (pos - run) % 2 == 0;
    at = starts ? pos : pos + 1;
    return starts;
  }
};

// The first match at or after `from` that starts on a character start, with
// the cursor left on that start.
std::size_t FindAligned(ByteMatcher& matcher, CharCursor& cursor, std::size_t from) {
  std::size_t candidate = matcher.Next(from);
  while (candidate != kSjisNpos) {
    if (cursor.AlignTo(candidate)) return candidate;
    // The candidate is a second byte; no match can start before the cursor.
    candidate = matcher.Next(candidate + 1);
  }
  return kSjisNpos;
}

}  // namespace

std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  if (from > text.size() || text.size() - from < n) return kSjisNpos;
  if (n == 0) return from;
  // The needle's last byte is looked for: in Shift-JIS text a second byte
  // is far rarer than a lead byte such as 81, which starts most punctuation.
  const char last = needle[n - 1];
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + from + n - 1;
  while (p < end) {
    const void* hit = std::memchr(p, last, static_cast<std::size_t>(end - p));
    if (hit == nullptr) return kSjisNpos;
    p = static_cast<const char*>(hit);
    const char* start = p - (n - 1);
    std::size_t k = 0;
    while (k + 1 < n && start[k] == needle[k]) ++k;
    if (k + 1 == n) return static_cast<std::size_t>(start - begin);
    ++p;
  }
  return kSjisNpos;
}

std::size_t SjisNextChar(std::string_view text, std::size_t at) {
  if (IsSjisLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size()) return at + 2;
  return at + 1;
}

std::size_t SjisFind(std::string_view text, std::string_view needle, std::size_t from) {
  if (from > text.size()) return kSjisNpos;
  if (needle.empty()) return from;
  ByteMatcher matcher(text, needle);
  CharCursor cursor{text, from};
  return FindAligned(matcher, cursor, from);
}

bool SjisContains(std::string_view text, std::string_view needle) {
  return SjisFind(text, needle) != kSjisNpos;
}

std::size_t SjisPos(std::string_view text, std::string_view needle) {
  const std::size_t at = SjisFind(text, needle);
  return at == kSjisNpos ? 0 : at + 1;
}

namespace {

// The replaced text from the first match `match` on, appended to `out`.
void AppendReplaced(std::string_view text, std::string_view from, std::string_view to,
                    ByteMatcher& matcher, CharCursor& cursor, std::size_t match, std::string& out) {
  std::size_t copied = 0;
  while (match != kSjisNpos) {
    out.append(text, copied, match - copied);
    out.append(to);
    copied = match + from.size();
    match = FindAligned(matcher, cursor, copied);
  }
  out.append(text, copied);
}

}  // namespace

std::string SjisReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(text);
  ByteMatcher matcher(text, from);
  CharCursor cursor{text, 0};
  const std::size_t match = FindAligned(matcher, cursor, 0);
  if (match == kSjisNpos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  AppendReplaced(text, from, to, matcher, cursor, match, out);
  return out;
}

bool SjisReplaceAllIn(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return false;
  ByteMatcher matcher(text, from);
  CharCursor cursor{text, 0};
  const std::size_t match = FindAligned(matcher, cursor, 0);
  if (match == kSjisNpos) return false;
  thread_local std::string out;
  out.clear();
  AppendReplaced(text, from, to, matcher, cursor, match, out);
  text.swap(out);
  return true;
}

}  // namespace mimozabs
