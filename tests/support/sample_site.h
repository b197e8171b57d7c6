// The sample listings site (tests/site/site.py) as a child process of a test:
// started on a free port of 127.0.0.1, told its failure modes through its
// control requests, stopped when the object goes.
//
// Needs MIMOZABS_PYTHON and MIMOZABS_SITE_SCRIPT (see tests/fetch/tests.cmake);
// Available() is false without them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace mimozabs::testing {

class SampleSite {
 public:
  // Starts the site with extra arguments for "serve" (e.g. {"--seed", "7"}).
  explicit SampleSite(std::vector<std::string> arguments = {}) {
#if defined(MIMOZABS_PYTHON) && defined(MIMOZABS_SITE_SCRIPT)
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
    // The first line is "PORT n".
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0) port_ = std::stoi(line.substr(5));
#else
    (void)arguments;
#endif
  }
  ~SampleSite() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status;
      waitpid(pid_, &status, 0);
    }
  }
  SampleSite(const SampleSite&) = delete;
  SampleSite& operator=(const SampleSite&) = delete;

  bool Available() const { return port_ > 0; }
  int Port() const { return port_; }
  // The site base for "mimozabs_site_base": http://127.0.0.1:PORT.
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Adds a failure rule, e.g. Control("mode=404&panel=2&hour=17"); true when
  // the site took it.
  bool Control(const std::string& fields) { return Get("/control?" + fields).rfind("OK", 0) == 0; }
  bool Reset() { return Control("reset=1"); }
  // Every page request the site received, its target as sent, one a line.
  std::string RequestLog() { return Get("/control/log"); }

  // The body of a GET request, empty on any failure (HTTP/1.0, no keep-alive).
  std::string Get(const std::string& target) const {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<unsigned short>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
      if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) response.append(buffer, static_cast<std::size_t>(n));
      }
    }
    close(fd);
    const auto body = response.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : response.substr(body + 4);
  }

  // A page as the site's "page" command writes it (for comparisons).
  static std::string PageBytes(int panel, const std::string& day, int hour,
                               const std::string& extra = "") {
#if defined(MIMOZABS_PYTHON) && defined(MIMOZABS_SITE_SCRIPT)
    const std::string command = std::string("'") + MIMOZABS_PYTHON + "' '" + MIMOZABS_SITE_SCRIPT +
                                "' page --panel " + std::to_string(panel) + " --day " + day +
                                " --hour " + std::to_string(hour) + " " + extra;
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    return out;
#else
    (void)panel, (void)day, (void)hour, (void)extra;
    return {};
#endif
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace mimozabs::testing
