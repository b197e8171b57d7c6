// Undoing the content coding of an HTTP answer. The downloader asks for an
// uncompressed answer ("Accept-Encoding: identity"), yet a server may send
// gzip or deflate anyway; the page must then be stored decoded, never
// compressed (its cells would be unreadable and the page silently lost).
// zlib does the decoding; it is fed piece by piece as the body arrives, on
// the downloader's helper thread, so that no decoding holds the window.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace mimozabs {

class InflateStream;

enum class ContentDecodeError {
  kNone,
  kUnknownCoding,  // a coding other than gzip, deflate or identity (br, compress, ...)
  kStacked,        // more than one coding ("gzip, gzip"): never sent to a request for none
  kCorrupt,        // not a valid stream of its coding, cut short, or a failed check sum
  kTooLarge,       // the decoded body would grow past the limit
};

// The decoding of one body. "gzip" (also "x-gzip", any case) takes one or
// more members; "deflate" is the zlib form or, as some servers send it, a
// bare deflate stream; "identity" and no coding pass the bytes through. At
// most one coding is undone.
class ContentDecoder {
 public:
  // Where the decoded bytes go; false ends the decoding (Feed and Finish
  // then return false with no error of their own).
  using Sink = std::function<bool(std::string_view decoded)>;

  ContentDecoder(std::string_view contentEncoding, std::size_t limit);
  ~ContentDecoder();
  ContentDecoder(const ContentDecoder&) = delete;
  ContentDecoder& operator=(const ContentDecoder&) = delete;

  // The next piece of the body; false once anything is wrong.
  bool Feed(std::string_view coded, const Sink& sink);
  // The end of the body: false when the stream is not whole.
  bool Finish();
  ContentDecodeError Error() const { return error_; }

 private:
  bool Pass(std::string_view bytes, const Sink& sink);

  enum class Coding { kIdentity, kGzip, kDeflate };
  Coding coding_ = Coding::kIdentity;
  std::size_t limit_;
  std::size_t out_ = 0;
  ContentDecodeError error_ = ContentDecodeError::kNone;
  std::unique_ptr<InflateStream> stream_;
  // The first bytes of a deflate body, until its form (zlib or bare) shows.
  std::string head_;
  // A gzip member has ended; what follows must be a whole member again.
  bool memberEnded_ = false;
  // A zlib or bare deflate stream has ended: nothing may follow it.
  bool ended_ = false;
};

// The whole body decoded at once (ContentDecoder). Nothing when a coding is
// unknown or stacked, the stream is broken, or the result would pass
// `limit` bytes; `error` says which.
std::optional<std::string> DecodeContent(std::string_view contentEncoding, std::string_view body,
                                         std::size_t limit, ContentDecodeError& error);

}  // namespace mimozabs
