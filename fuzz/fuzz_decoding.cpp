// The decoder of compressed answers and the page-end guard on any bytes: they
// never crash, never pass the limit, what decodes once decodes the same again,
// and the same bytes fed in pieces decode as when fed whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fetch/content_decoding.h"
#include "fetch/page_end.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kLimit = 1 << 20;
  for (std::string_view coding : {"gzip", "deflate", "identity"}) {
    mimozabs::ContentDecodeError error = mimozabs::ContentDecodeError::kNone;
    const auto out = mimozabs::DecodeContent(coding, bytes, kLimit, error);
    if (out && (out->size() > kLimit || error != mimozabs::ContentDecodeError::kNone)) std::abort();
    if (!out && error == mimozabs::ContentDecodeError::kNone) std::abort();
    mimozabs::ContentDecodeError again = mimozabs::ContentDecodeError::kNone;
    const auto second = mimozabs::DecodeContent(coding, bytes, kLimit, again);
    if (second != out || again != error) std::abort();
    // Byte by byte for the first bytes, then the rest in one piece.
    mimozabs::ContentDecoder pieces(coding, kLimit);
    std::string fed;
    const mimozabs::ContentDecoder::Sink sink = [&](std::string_view piece) {
      fed.append(piece);
      return true;
    };
    bool whole = true;
    const std::size_t head = bytes.size() < 7 ? bytes.size() : 7;
    for (std::size_t i = 0; i < head && whole; ++i) whole = pieces.Feed(bytes.substr(i, 1), sink);
    whole = whole && pieces.Feed(bytes.substr(head), sink) && pieces.Finish();
    if (whole != out.has_value() || (whole && fed != *out) || pieces.Error() != error) std::abort();
  }
  (void)mimozabs::PageDocumentIsWhole(bytes);
  return 0;
}
