/*
 * Converts a page into a second file, on a helper thread or within the constructor, while the
 * caller reads what is already written. The converting side counts hand-overs and stores its
 * outcome under one mutex; Read and Finish wait for those changes and pump in between. Read
 * reports a broken-off conversion only as the end of the file, so Finish must be called to learn
 * the outcome.
 */
#include "parse/converted_page.h"

#include <chrono>
#include <system_error>
#include <utility>

namespace mimozabs {
namespace {

constexpr std::chrono::milliseconds kPumpEvery{5};

}  // namespace

ConvertedPage::ConvertedPage(std::string source, std::string destination, bool alongside)
    : source_(std::move(source)), destination_(std::move(destination)) {
  if (alongside) {
    try {
      thread_ = std::thread([this] { Convert(); });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: converted here, as a small page is.
    }
  }
  Convert();
}

ConvertedPage::~ConvertedPage() {
  // The thread works on this object's members, so it has to end before they go.
  if (thread_.joinable()) thread_.join();
}

void ConvertedPage::Convert() {
  PageConversion result;
  std::exception_ptr failure;
  try {
    result = ConvertPageFile(source_, destination_, [this] {
      const std::lock_guard<std::mutex> lock(mutex_);
      ++handOvers_;
      changed_.notify_all();
    });
  } catch (...) {
    // Kept for Finish to rethrow in the caller; an exception leaving the thread's function would
    // end the program.
    failure = std::current_exception();
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  result_ = result;
  failure_ = failure;
  done_ = true;
  changed_.notify_all();
}

template <class Moved>
void ConvertedPage::WaitUntil(std::unique_lock<std::mutex>& lock, Moved moved,
                              const std::function<void()>& pump) {
  while (!changed_.wait_for(lock, kPumpEvery, moved)) {
    if (!pump) continue;
    // Unlocked while pumping, so that the conversion can hand over meanwhile; moved is tested
    // again under the lock.
    lock.unlock();
    pump();
    lock.lock();
  }
}

Result<std::size_t> ConvertedPage::Read(File& file, char* into, std::size_t size,
                                        const std::function<void()>& pump) {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t seen = handOvers_;
    const bool done = done_;
    lock.unlock();
    // Whatever the file holds now is at least what `seen` announced; when
    // the conversion had ended before this read, an empty read is the end.
    Result<std::size_t> got = file.Read(into, size);
    if (!got || *got > 0 || done) return got;
    lock.lock();
    WaitUntil(lock, [&] { return handOvers_ != seen || done_; }, pump);
  }
}

const PageConversion& ConvertedPage::Finish(const std::function<void()>& pump) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitUntil(lock, [&] { return done_; }, pump);
  }
  // After the join nothing else writes the outcome, so it is read without the lock.
  if (thread_.joinable()) thread_.join();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return result_;
}

}  // namespace mimozabs
