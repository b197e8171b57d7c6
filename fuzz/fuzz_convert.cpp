// The page conversion and the codec on any bytes: never a crash or a read
// outside the input, and the properties that must hold for every line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/codec.h"
#include "text/page_convert.h"

namespace {

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp;
    const std::size_t size = mimozabs::DecodeUtf8(text, i, cp);
    if (size == 0) return false;
    i += size;
  }
  return true;
}

void CheckLine(std::string_view line) {
  std::string out = "prefix";
  mimozabs::ConvertPageLine(line, out);
  // Appends only, and no character more than doubles ("【文字】" for 4 bytes).
  if (out.compare(0, 6, "prefix") != 0) std::abort();
  if (out.size() - 6 > 2 * line.size()) std::abort();
  // On well-formed UTF-8 the byte-wise replacements in table order give the
  // same result as the converter's single pass.
  if (IsValidUtf8(line)) {
    std::string replaced(line);
    for (std::size_t k = 0; k < mimozabs::kPageSubstitutionCount; ++k) {
      const auto& s = mimozabs::PageSubstitutions()[k];
      replaced = mimozabs::ReplaceAll(replaced, s.pattern, s.replacement);
    }
    if (out.substr(6) != mimozabs::Utf8ToSjis(replaced)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t from = 0;
  while (from <= bytes.size()) {
    std::size_t lf = bytes.find('\n', from);
    if (lf == std::string_view::npos) lf = bytes.size();
    CheckLine(bytes.substr(from, lf - from));
    from = lf + 1;
  }
  // ReplaceAll with a pattern and a replacement taken from the input.
  if (size >= 2) {
    const std::size_t cut = data[0] % size;
    const std::string_view pattern = bytes.substr(1, cut % 4);
    const std::string result = mimozabs::ReplaceAll(bytes, pattern, bytes.substr(0, cut % 3));
    if (pattern.empty() && result != bytes) std::abort();
  }
  // The codec both ways.
  const std::string sjis = mimozabs::Utf8ToSjis(bytes);
  const std::string utf8 = mimozabs::SjisToUtf8(bytes);
  if (sjis.size() > bytes.size() || utf8.size() > 3 * bytes.size()) std::abort();
  return 0;
}
