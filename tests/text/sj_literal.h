// Readable Japanese literals in tests: a UTF-8 source literal in Shift-JIS.
#pragma once

#include <string>
#include <string_view>

#include "platform/codec.h"

namespace mimozabs::testing {

inline std::string S(std::u8string_view utf8) {
  return Sj(std::string_view(reinterpret_cast<const char*>(utf8.data()), utf8.size()));
}

// Bytes written as numbers, for the few cases that are about byte values.
inline std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace mimozabs::testing
