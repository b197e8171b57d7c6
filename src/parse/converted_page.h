// A large chart page converted into its temporary file and read back as it
// grows: converted on a helper thread while the reader already tokenizes
// what is written (or before the first read, when no thread can be had). The
// reader converts a smaller page in memory instead (ConvertPageText).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"
#include "text/page_convert.h"

namespace mimozabs {

class ConvertedPage {
 public:
  // Pages of at least this many bytes are converted alongside the reading.
  static constexpr std::uint64_t kAlongsideFrom = std::uint64_t{1} << 20;

  // Converts `source` into `destination`, on a helper thread when
  // `alongside` (and a thread can be had), else before returning.
  ConvertedPage(std::string source, std::string destination, bool alongside);
  // Waits for the helper thread.
  ~ConvertedPage();
  ConvertedPage(const ConvertedPage&) = delete;
  ConvertedPage& operator=(const ConvertedPage&) = delete;

  // Reads up to `size` converted bytes from `file` (the destination, open
  // for reading), waiting while the conversion is behind, with `pump` run
  // every few milliseconds. 0 at the end of the destination once the
  // conversion has ended; Finish then tells how it ended.
  Result<std::size_t> Read(File& file, char* into, std::size_t size, const std::function<void()>& pump);

  // Waits, running `pump`, until the conversion has ended; how it ended. An
  // exception of the conversion is raised here.
  const PageConversion& Finish(const std::function<void()>& pump);

 private:
  void Convert();
  // Waits until `moved` holds (called with the lock held), running `pump`
  // with the lock released every few milliseconds.
  template <class Moved>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Moved moved, const std::function<void()>& pump);

  const std::string source_;
  const std::string destination_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t handOvers_ = 0;  // blocks of the destination handed to the OS so far
  bool done_ = false;
  PageConversion result_;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace mimozabs
