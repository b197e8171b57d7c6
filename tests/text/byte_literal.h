// Byte strings written as numbers, for the few test cases that are about
// byte values rather than characters (Sj(u8"...") gives readable ones).
#pragma once

#include <string>
#include <initializer_list>

namespace mimozabs::testing {

inline std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace mimozabs::testing
