// The sample listings site (tests/site/site.py) for a test: on Linux a child
// process started on a free port of 127.0.0.1 and stopped when the object
// goes; on Windows (under Wine, where a test program cannot start the
// script) the site that scripts/test-windows.sh started for this program,
// named by MIMOZABS_SITE_PORT and reset for each object. Either way the
// test tells it its failure modes through its control requests.
//
// Linux needs MIMOZABS_PYTHON and MIMOZABS_SITE_SCRIPT (see
// tests/fetch/tests.cmake); Available() is false without them.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/portable.h"

namespace mimozabs::testing {

class SampleSite {
 public:
  // Starts the site with extra arguments for "serve" (e.g. {"--seed", "7"});
  // the Windows build takes the running site as it is, so a test that needs
  // arguments finds it unavailable there.
  explicit SampleSite(std::vector<std::string> arguments = {}) {
#ifdef _WIN32
    const char* port = std::getenv("MIMOZABS_SITE_PORT");
    if (!arguments.empty() || port == nullptr || std::atoi(port) <= 0) return;
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    port_ = control_port_ = std::atoi(port);
    if (!Reset()) port_ = 0;
#elif defined(MIMOZABS_PYTHON) && defined(MIMOZABS_SITE_SCRIPT)
    std::vector<std::string> argv = {MIMOZABS_PYTHON, MIMOZABS_SITE_SCRIPT, "serve"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      std::vector<char*> pointers;
      for (auto& a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      execvp(pointers[0], pointers.data());
      _exit(127);
    }
    close(out[1]);
    if (pid_ < 0) {
      close(out[0]);
      return;
    }
    // The first line is "PORT n"; an https site's second "PLAIN_PORT n", its
    // plain twin, which takes the control requests.
    const auto readLine = [&] {
      std::string line;
      char c;
      while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
      return line;
    };
    const std::string line = readLine();
    if (line.rfind("PORT ", 0) == 0) port_ = control_port_ = std::stoi(line.substr(5));
    for (const std::string& a : arguments) secure_ = secure_ || a == "--tls-cert";
    if (secure_) {
      const std::string plain = readLine();
      control_port_ = plain.rfind("PLAIN_PORT ", 0) == 0 ? std::stoi(plain.substr(11)) : 0;
      if (control_port_ == 0) port_ = 0;
    }
    close(out[0]);
#else
    (void)arguments;
#endif
  }
  ~SampleSite() {
#ifdef _WIN32
    if (port_ > 0) ::WSACleanup();
#else
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
#endif
  }
#ifdef _WIN32
  // The running site on `port`, taken as it is (not reset): a second site
  // that scripts/test-windows.sh started, such as the plain twin of its
  // https site, which takes that site's control requests.
  struct RunningOn {
    int port;
  };
  explicit SampleSite(RunningOn running) {
    WSADATA data;
    if (running.port <= 0 || ::WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    port_ = control_port_ = running.port;
  }
#endif
  SampleSite(const SampleSite&) = delete;
  SampleSite& operator=(const SampleSite&) = delete;

  bool Available() const { return port_ > 0; }
  int Port() const { return port_; }
  // The site base for "mimozabs_site_base": http://127.0.0.1:PORT, or for an
  // https site (started with --tls-cert) https://localhost:PORT, the name
  // its test certificates carry.
  std::string Base() const {
    return (secure_ ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port_);
  }
  // The plain http twin of an https site (the port itself otherwise).
  int PlainPort() const { return control_port_; }

  // Adds a failure rule, e.g. Control("mode=404&panel=2&hour=17"); true when
  // the site took it.
  bool Control(const std::string& fields) { return Get("/control?" + fields).rfind("OK", 0) == 0; }
  bool Reset() { return Control("reset=1"); }
  // Every page request the site received, its target as sent, one a line.
  std::string RequestLog() { return Get("/control/log"); }
  // The request line and headers of every page request, as the site saw
  // them, each followed by an empty line.
  std::string RequestHeaders() { return Get("/control/headers"); }

  // A page as the site's "page" command writes it (for comparisons); `extra`
  // holds further fields ("&mode=short").
  std::string PageBytes(int panel, const std::string& day, int hour, const std::string& extra = "") const {
    return Get("/control/page?panel=" + std::to_string(panel) + "&day=" + day + "&hour=" +
               std::to_string(hour) + extra);
  }

  // Writes the pages of `days` days from `day` (yyyy-mm-dd) into `folder` as
  // the site's "cache" command does; the number of pages written.
  int WriteCache(const std::string& folder, const std::string& day, int days) const {
    const std::string pages = Get("/control/cache?day=" + day + "&days=" + std::to_string(days));
    int written = 0;
    for (std::size_t at = 0; at < pages.size();) {
      const std::size_t space = pages.find(' ', at);
      const std::size_t end = pages.find('\n', at);
      if (space == std::string::npos || end == std::string::npos || space > end) break;
      const std::string name = pages.substr(at, space - at);
      const std::size_t size = std::stoul(pages.substr(space + 1, end - space - 1));
      std::ofstream(portable::PathOf(folder + "/" + name), std::ios::binary) << pages.substr(end + 1, size);
      at = end + 1 + size;
      ++written;
    }
    return written;
  }

  // The body of a GET request, empty on any failure (HTTP/1.0, no keep-alive).
  std::string Get(const std::string& target) const {
#ifdef _WIN32
    using Socket = SOCKET;
    const Socket none = INVALID_SOCKET;
    const auto close_socket = [](Socket s) { ::closesocket(s); };
#else
    using Socket = int;
    const Socket none = -1;
    const auto close_socket = [](Socket s) { ::close(s); };
#endif
    if (port_ <= 0 || control_port_ <= 0) return {};
    const Socket fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd == none) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(control_port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
      if (::send(fd, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
        char buffer[65536];
        int n;
        while ((n = static_cast<int>(::recv(fd, buffer, sizeof buffer, 0))) > 0) {
          response.append(buffer, static_cast<std::size_t>(n));
        }
      }
    }
    close_socket(fd);
    const auto body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
  }

 private:
#ifndef _WIN32
  pid_t pid_ = -1;
#endif
  int port_ = 0;
  int control_port_ = 0;
  bool secure_ = false;
};

}  // namespace mimozabs::testing
