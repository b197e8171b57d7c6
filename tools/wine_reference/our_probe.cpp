// Our side of the INI reference check, with the arguments of profile_probe.c.
#include <cstdio>
#include <string>
#include "platform/ini.h"
// Turns each pair of hex digits into one byte: "4142" gives "AB". A single digit left at the end
// is dropped.
static std::string unhex(const char* h) { std::string s; for (; h[0] && h[1]; h += 2) { unsigned v; sscanf(h, "%2x", &v); s.push_back((char)v);} return s; }
int main(int, char** argv) {
  std::string file = argv[2], sec = unhex(argv[3]), key = unhex(argv[4]);
  if (argv[1][0] == 'r') {
    std::string v = mimozabs::ReadIniString(file, sec, key, "<DEFAULT>");
    printf("[");
    // Through unsigned char, byte 0x82 prints as 82; a signed char could print ffffff82.
    for (unsigned char c : v) printf("%02x", c);
    printf("] %s\n", v == "<DEFAULT>" ? "default" : "");
  } else {
    printf("%d\n", mimozabs::WriteIniString(file, sec, key, unhex(argv[5])) ? 0 : 1);
  }
}
