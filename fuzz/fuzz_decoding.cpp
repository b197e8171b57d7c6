// The decoder of compressed answers and the reading of wget's saved answers
// on any bytes: they never crash, never pass the limit, and what decodes once
// decodes the same again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fetch/content_decoding.h"
#include "fetch/wget_downloader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  constexpr std::size_t kLimit = 1 << 20;
  for (std::string_view coding : {"gzip", "deflate", "deflate, gzip"}) {
    mimozabs::ContentDecodeError error = mimozabs::ContentDecodeError::kNone;
    const auto out = mimozabs::DecodeContent(coding, bytes, kLimit, error);
    if (out && (out->size() > kLimit || error != mimozabs::ContentDecodeError::kNone)) std::abort();
    if (!out && error == mimozabs::ContentDecodeError::kNone) std::abort();
    mimozabs::ContentDecodeError again = mimozabs::ContentDecodeError::kNone;
    const auto second = mimozabs::DecodeContent(coding, bytes, kLimit, again);
    if (second != out || again != error) std::abort();
  }
  mimozabs::DownloadFailure failure;
  const auto body = mimozabs::WgetAnswerBody(bytes, kLimit, failure);
  if (body.has_value() != (failure.kind == mimozabs::DownloadFailureKind::kNone)) std::abort();
  (void)mimozabs::RedirectTarget(bytes, "https://site.example/chart/bs1.action?head=1");
  (void)mimozabs::WgetFailure(4, bytes, "https://site.example/");
  return 0;
}
