// HttpGet (WinHTTP) with the user's proxy from Internet Options, on a system
// without the automatic proxy mode (Windows 7 and 8.0, and Wine, which says
// it is Windows 7): a host that the bypass list names is fetched directly,
// and its failure is never put on the proxy; any other host goes through it.
//
// The settings are written into the test prefix's registry for the test's
// time only, with the test's own host in the bypass list besides, so that
// the programs running beside it (which fetch from 127.0.0.1) go directly.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/http_get.h"

namespace mimozabs {
namespace {

const wchar_t kSettingsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const wchar_t kConnectionsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";

bool UsesInternetOptions() {
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const auto get = reinterpret_cast<GetVersion>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (get == nullptr || get(&version) != 0) return false;
  return version.dwMajorVersion < 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion < 3);
}

// A port on 127.0.0.1 that nothing listens on (taken, then let go).
int DeadPort() {
  WSADATA data;
  if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::closesocket(s);
  ::WSACleanup();
  return port;
}

void AppendDword(std::vector<std::uint8_t>& blob, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Internet Options of the current user as the settings dialog writes them
// (the values and the connection blob that WinHTTP reads), for the life of
// the object; removed again afterwards.
class ScopedInternetOptions {
 public:
  ScopedInternetOptions(const std::string& proxy, const std::string& bypass) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
      return;
    }
    const DWORD enable = 1;
    const std::wstring wideProxy(proxy.begin(), proxy.end());
    const std::wstring wideBypass(bypass.begin(), bypass.end());
    ::RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable), sizeof enable);
    ::RegSetValueExW(key, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(wideProxy.c_str()),
                     static_cast<DWORD>((wideProxy.size() + 1) * sizeof(wchar_t)));
    ::RegSetValueExW(key, L"ProxyOverride", 0, REG_SZ, reinterpret_cast<const BYTE*>(wideBypass.c_str()),
                     static_cast<DWORD>((wideBypass.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    // Version 0x46, a counter, "direct or proxy"; then the proxy, the bypass
    // list, no configuration script, and the detection data left empty.
    std::vector<std::uint8_t> blob;
    AppendDword(blob, 0x46);
    AppendDword(blob, 1);
    AppendDword(blob, 3);
    AppendDword(blob, static_cast<std::uint32_t>(proxy.size()));
    blob.insert(blob.end(), proxy.begin(), proxy.end());
    AppendDword(blob, static_cast<std::uint32_t>(bypass.size()));
    blob.insert(blob.end(), bypass.begin(), bypass.end());
    AppendDword(blob, 0);
    blob.resize(blob.size() + 32, 0);
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS) {
      return;
    }
    set_ = ::RegSetValueExW(key, L"DefaultConnectionSettings", 0, REG_BINARY, blob.data(),
                            static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
    ::RegCloseKey(key);
  }
  ~ScopedInternetOptions() {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      const DWORD off = 0;
      ::RegSetValueExW(key, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&off), sizeof off);
      ::RegDeleteValueW(key, L"ProxyServer");
      ::RegDeleteValueW(key, L"ProxyOverride");
      ::RegCloseKey(key);
    }
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      ::RegDeleteValueW(key, L"DefaultConnectionSettings");
      ::RegCloseKey(key);
    }
  }
  ScopedInternetOptions(const ScopedInternetOptions&) = delete;
  ScopedInternetOptions& operator=(const ScopedInternetOptions&) = delete;
  bool Set() const { return set_; }

 private:
  bool set_ = false;
};

HttpGetResult Fetch(const std::string& address) {
  HttpReceiver receiver;
  receiver.answer = [](const HttpAnswer&) { return true; };
  receiver.body = [](std::string_view) { return true; };
  return HttpGet(address, HttpGetLimits{}, receiver, [] {});
}

TEST(HttpGetProxyTest, AHostTheBypassListNamesFailsAsItselfNotAsTheProxy) {
  if (!UsesInternetOptions()) GTEST_SKIP() << "this system chooses the proxy itself (Windows 8.1 and later)";
  const int deadProxy = DeadPort();
  const int deadSite = DeadPort();
  ASSERT_NE(deadProxy, 0);
  ASSERT_NE(deadSite, 0);
  // Neither the proxy nor the site answers: only the reason tells which
  // was tried.
  const ScopedInternetOptions options("127.0.0.1:" + std::to_string(deadProxy), "127.0.0.1;<local>");
  ASSERT_TRUE(options.Set());
  const HttpGetResult direct = Fetch("http://127.0.0.1:" + std::to_string(deadSite) + "/page");
  EXPECT_EQ(direct.end, HttpGetEnd::kFailed);
  EXPECT_EQ(direct.failure, HttpFailure::kCannotConnect) << direct.error.value();
  const HttpGetResult proxied = Fetch("http://tvmimoza.test:" + std::to_string(deadSite) + "/page");
  EXPECT_EQ(proxied.end, HttpGetEnd::kFailed);
  EXPECT_EQ(proxied.failure, HttpFailure::kProxy) << proxied.error.value();
}

}  // namespace
}  // namespace mimozabs
