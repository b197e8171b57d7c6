// Wine side of the version reference check: prints the eleven version texts of
// FILE as VerQueryValueA gives them (hex, code page 932, at most 256 bytes).
#include <windows.h>
#include <stdio.h>
int main(int argc, char** argv) {
  static const char* keys[] = {"CompanyName","FileDescription","FileVersion","InternalName","LegalCopyright","LegalTrademarks","OriginalFileName","ProductName","ProductVersion","Comments","SCRNSAVE"};
  DWORD h = 0, size = GetFileVersionInfoSizeA(argv[1], &h);
  printf("size %lu\n", size);
  if (!size) return 0;
  char* block = malloc(size);
  if (!GetFileVersionInfoA(argv[1], 0, size, block)) { printf("load failed\n"); return 0; }
  WORD* tr; UINT len;
  if (!VerQueryValueA(block, "\\VarFileInfo\\Translation", (void**)&tr, &len)) { printf("no translation\n"); return 0; }
  char prefix[64]; sprintf(prefix, "\\StringFileInfo\\%04X%04X\\", tr[0], tr[1]);
  for (int i = 0; i < 11; ++i) {
    char q[128]; char* v; sprintf(q, "%s%s", prefix, keys[i]);
    printf("%s=", keys[i]);
    if (VerQueryValueA(block, q, (void**)&v, &len)) { for (int j = 0; v[j] && j < 256; ++j) printf("%02x", (unsigned char)v[j]); }
    printf("\n");
  }
  return 0;
}
