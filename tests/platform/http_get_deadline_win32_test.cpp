// HttpGet (WinHTTP) at its time limit, with the client's link seam
// (platform/win32/http_get_seam.h) holding a helper past the caller's grace:
// the handles are closed at the limit (the server sees its connection
// closed), no piece of the cancelled answer reaches its receiver, and the
// held helper, let go while the next page is read, takes nothing of it,
// though the next page's handles may carry the same values.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/http_get.h"
#include "platform/win32/http_get_seam.h"

namespace mimozabs {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The seam's state: the helper that reaches `holdAt` first (once armed) is
// held there until let go; the end of that helper is noted.
struct Seam {
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = false;
  http_get_seam::Step holdAt = http_get_seam::Step::kRead;
  bool holding = false;
  bool letGo = false;
  std::thread::id heldThread;
  bool heldHelperEnded = false;

  void Arm(http_get_seam::Step step) {
    std::lock_guard<std::mutex> lock(mutex);
    armed = true;
    holdAt = step;
    holding = letGo = heldHelperEnded = false;
  }
  void LetGo() {
    std::lock_guard<std::mutex> lock(mutex);
    letGo = true;
    changed.notify_all();
  }
  // Waits (bounded) for `what`; its value at the end.
  template <typename What>
  bool WaitFor(What what, std::chrono::milliseconds most = 20s) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, most, what);
  }
};
Seam seam;

}  // namespace

namespace http_get_seam {

// This test program's own definition (the library's does nothing).
void HelperAt(Step step) {
  std::unique_lock<std::mutex> lock(seam.mutex);
  if (step == Step::kEnded && seam.holding && std::this_thread::get_id() == seam.heldThread) {
    seam.heldHelperEnded = true;
    seam.changed.notify_all();
    return;
  }
  if (!seam.armed || step != seam.holdAt) return;
  seam.armed = false;
  seam.holding = true;
  seam.heldThread = std::this_thread::get_id();
  seam.changed.notify_all();
  seam.changed.wait(lock, [] { return seam.letGo; });
}

}  // namespace http_get_seam

namespace {

// A one-answer HTTP server on 127.0.0.1: sends `head` and the first part
// of the body at once, the rest only when told (Send), and notes when the
// client closes the connection.
class OneAnswerServer {
 public:
  OneAnswerServer(std::string head, std::string first, std::string rest)
      : head_(std::move(head)), first_(std::move(first)), rest_(std::move(rest)) {
    WSADATA data;
    started_ = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (listener_ == INVALID_SOCKET || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneAnswerServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    Send();
    if (listener_ != INVALID_SOCKET) ::closesocket(listener_);
    if (thread_.joinable()) thread_.join();
    if (started_) ::WSACleanup();
  }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page"; }
  bool Ready() const { return port_ != 0; }
  void Send() {
    std::lock_guard<std::mutex> lock(mutex_);
    send_ = true;
    changed_.notify_all();
  }
  // When the client closed the connection; none while it has not.
  std::optional<Clock::time_point> ClosedAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return closedAt_;
  }
  bool WaitForClose(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, most, [this] { return closedAt_.has_value(); });
  }

 private:
  void Serve() {
    const SOCKET client = ::accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET) return;
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      const int n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string now = head_ + first_;
    (void)::send(client, now.data(), static_cast<int>(now.size()), 0);
    // The rest when told, unless the client hangs up first; then until it does.
    bool sent = false;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
        if (send_ && !sent) {
          sent = true;
          if (!rest_.empty()) (void)::send(client, rest_.data(), static_cast<int>(rest_.size()), 0);
        }
      }
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(client, &readable);
      timeval step{0, 20000};
      if (::select(0, &readable, nullptr, nullptr, &step) == SOCKET_ERROR) break;
      if (FD_ISSET(client, &readable) && ::recv(client, buffer, sizeof buffer, 0) <= 0) break;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closedAt_ = Clock::now();
      changed_.notify_all();
    }
    ::closesocket(client);
  }

  std::string head_, first_, rest_;
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool send_ = false;
  bool stopping_ = false;  // the test is over: a client that keeps its connection is not waited for
  std::optional<Clock::time_point> closedAt_;
};

std::string Head(std::size_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

TEST(HttpGetDeadlineTest, AHelperHeldPastTheGraceTakesNothingOfTheNextPage) {
  const std::string cancelledBody(100000, 'a');
  OneAnswerServer cancelled(Head(cancelledBody.size()), cancelledBody.substr(0, 1000), cancelledBody.substr(1000));
  const std::string nextBody = std::string(3000, 'b') + std::string(5000, 'c');
  OneAnswerServer next(Head(nextBody.size()), nextBody.substr(0, 3000), nextBody.substr(3000));
  ASSERT_TRUE(cancelled.Ready() && next.Ready());

  // The first request: its helper is held before it reads what has come.
  seam.Arm(http_get_seam::Step::kRead);
  std::atomic<int> cancelledPieces{0};
  std::atomic<bool> cancelledReturned{false};
  std::atomic<int> piecesAfterReturn{0};
  HttpReceiver first;
  first.answer = [](const HttpAnswer&) { return true; };
  first.body = [&](std::string_view) {
    ++cancelledPieces;
    if (cancelledReturned) ++piecesAfterReturn;
    return true;
  };
  // Long enough for the answer's head to come over loopback however loaded
  // the machine is: the helper must reach its read before the limit.
  HttpGetLimits limits;
  limits.timeLimit = 3s;
  const Clock::time_point started = Clock::now();
  const HttpGetResult ended = HttpGet(cancelled.Address(), limits, first, [] {});
  cancelledReturned = true;
  EXPECT_EQ(ended.end, HttpGetEnd::kTimedOut);
  EXPECT_EQ(ended.failure, HttpFailure::kTimedOut);
  ASSERT_TRUE(seam.WaitFor([] { return seam.holding; }, 1ms)) << "the helper never reached the read";
  EXPECT_FALSE(seam.heldHelperEnded);
  // The handles went at the limit: the server saw its connection closed
  // while the helper was still held.
  EXPECT_TRUE(cancelled.WaitForClose(10s)) << "the connection was left open past the limit";
  if (const auto closedAt = cancelled.ClosedAt()) {
    EXPECT_GE(*closedAt - started, limits.timeLimit);
  }

  // The next page, whose handles may take the values just freed: the held
  // helper is let go once its answer's head is in, and has ended before
  // the rest of its body is sent.
  std::string got;
  bool answered = false;
  bool helperEnded = false;
  HttpReceiver second;
  second.answer = [&](const HttpAnswer&) { return answered = true; };
  second.body = [&](std::string_view bytes) {
    got.append(bytes);
    return true;
  };
  const HttpGetResult whole = HttpGet(next.Address(), HttpGetLimits{}, second, [&] {
    if (!answered || helperEnded) return;
    seam.LetGo();
    helperEnded = seam.WaitFor([] { return seam.heldHelperEnded; }, 10s);
    next.Send();
  });
  EXPECT_TRUE(helperEnded) << "the held helper did not end once let go";
  EXPECT_EQ(whole.end, HttpGetEnd::kComplete);
  EXPECT_EQ(whole.failure, HttpFailure::kNone);
  EXPECT_EQ(got.size(), nextBody.size());
  EXPECT_TRUE(got == nextBody);
  EXPECT_EQ(cancelledPieces, 0) << "a piece of the cancelled answer reached its receiver";
  EXPECT_EQ(piecesAfterReturn, 0);
  seam.LetGo();
}

}  // namespace
}  // namespace mimozabs
