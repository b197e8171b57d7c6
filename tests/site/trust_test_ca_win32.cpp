// Trusts the sample site's test CA (tests/site/make_certs.sh) in the root
// store of the current user of the Wine prefix it runs in, so that the
// Windows build's WinHTTP checks the https site as it checks any other:
//
//   wine trust_test_ca.exe Z:\...\ca.pem
//
// Only ever run in a private test prefix; on a real Windows it would ask the
// user to confirm a new root.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_test_ca CA.pem\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DWORD size = 0;
  if (pem.empty() || !::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                                             nullptr, &size, nullptr, nullptr)) {
    std::fprintf(stderr, "trust_test_ca: no PEM certificate in the file\n");
    return 1;
  }
  std::vector<BYTE> der(size);
  if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                              &size, nullptr, nullptr) ||
      !::CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(), size)) {
    std::fprintf(stderr, "trust_test_ca: the certificate was not added (error %lu)\n", ::GetLastError());
    return 1;
  }
  return 0;
}
