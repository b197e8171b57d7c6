// Undoing the content coding of an HTTP answer. Both downloaders ask for an
// uncompressed answer ("Accept-Encoding: identity"), yet a server may send
// gzip or deflate anyway; the page must then be stored decoded, never
// compressed (its cells would be unreadable and the page silently lost).
// The decoder is the program's own (RFC 1950-1952), so that neither build
// needs a compression library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mimozabs {

enum class ContentDecodeError {
  kNone,
  kUnknownCoding,  // a coding other than gzip, deflate or identity (br, compress, ...)
  kCorrupt,        // not a valid stream of its coding, or a failed check sum
  kTooLarge,       // the decoded body would grow past the limit
};

// True when `contentEncoding` (the header's value, empty when it had none)
// names a coding other than identity.
bool IsEncoded(std::string_view contentEncoding);

// The body with the codings of `contentEncoding` undone (a list such as
// "gzip" or "deflate, gzip" is undone from its last coding to its first;
// "x-gzip" counts as gzip; "deflate" is the zlib form or, as some servers
// send it, a bare deflate stream). Nothing when a coding is unknown, the
// stream is broken, or the result would pass `limit` bytes; `error` says which.
std::optional<std::string> DecodeContent(std::string_view contentEncoding, std::string_view body,
                                         std::size_t limit, ContentDecodeError& error);

// A bare deflate stream (RFC 1951) inflated; `used` is how many input bytes
// it took. Nothing when it is broken or passes `limit`.
std::optional<std::string> Inflate(std::string_view data, std::size_t limit, std::size_t& used,
                                   ContentDecodeError& error);

}  // namespace mimozabs
