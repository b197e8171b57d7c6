// Wine side of the INI reference check: r FILE SECTION KEY prints the value
// (hex) or "default"; w FILE SECTION KEY VALUE writes. Names and values in hex.
#include <windows.h>
#include <stdio.h>
#include <string.h>
static int unhex(const char* h, char* out) {
  int n = 0;
  for (; h[0] && h[1]; h += 2) { unsigned v; sscanf(h, "%2x", &v); out[n++] = (char)v; }
  out[n] = 0; return n;
}
int main(int argc, char** argv) {
  char file[1024], sec[1024], key[1024], val[4096], buf[4096];
  GetFullPathNameA(argv[2], sizeof file, file, NULL);
  unhex(argv[3], sec); unhex(argv[4], key);
  if (argv[1][0] == 'r') {
    DWORD n = GetPrivateProfileStringA(sec, key, "<DEFAULT>", buf, sizeof buf, file);
    printf("[");
    for (DWORD i = 0; i < n; ++i) printf("%02x", (unsigned char)buf[i]);
    printf("] %s\n", strcmp(buf, "<DEFAULT>") == 0 ? "default" : "");
  } else {
    unhex(argv[5], val);
    printf("%d\n", WritePrivateProfileStringA(sec, key, val, file));
  }
  return 0;
}
