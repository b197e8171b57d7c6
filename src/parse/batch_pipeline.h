// Items made one by one and finished in batches, in the order they were
// made: on a helper thread once there is more than one batch, so that making
// the next items and finishing the last ones overlap; otherwise, and for what
// is left at the end, on the calling thread. The item objects are reused
// from batch to batch, so that their buffers stay allocated.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace mimozabs {

template <class Item>
class BatchPipeline {
 public:
  // `finish` is called with each batch's items in order, never twice at
  // once; on the helper thread it must not touch the window.
  BatchPipeline(std::size_t batchSize, std::function<void(Item*, std::size_t)> finish)
      : batchSize_(batchSize), finish_(std::move(finish)) {}
  // Stops the helper thread; batches not yet finished are dropped (Drain
  // finishes them).
  ~BatchPipeline() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }
  BatchPipeline(const BatchPipeline&) = delete;
  BatchPipeline& operator=(const BatchPipeline&) = delete;

  // The next item to fill, as the previous use of its object left it (a
  // batch grows its objects as they are first needed).
  Item& Next() {
    if (current_.count == current_.items.size()) current_.items.emplace_back();
    return current_.items[current_.count];
  }

  // The item from Next is made; a full batch is handed on, waiting while
  // too many are in hand (running `pump` every few milliseconds).
  void Commit(const std::function<void()>& pump) {
    if (++current_.count < batchSize_) return;
    HandOn(pump);
  }

  // Finishes every item committed so far, waiting for the helper thread
  // (running `pump`); an exception of `finish` is raised here.
  void Drain(const std::function<void()>& pump) {
    if (thread_.joinable()) {
      if (current_.count > 0) HandOn(pump);
      std::unique_lock<std::mutex> lock(mutex_);
      WaitUntil(lock, [&] { return (queue_.empty() && !busy_) || failure_; }, pump);
      if (failure_) std::rethrow_exception(failure_);
      return;
    }
    if (current_.count > 0) finish_(current_.items.data(), std::exchange(current_.count, 0));
  }

 private:
  struct Batch {
    std::vector<Item> items;
    std::size_t count = 0;
  };
  static constexpr std::size_t kInHand = 4;  // batches queued at most

  void HandOn(const std::function<void()>& pump) {
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Work(); });
      } catch (const std::system_error&) {
        // No thread to be had: the batch is finished here.
        finish_(current_.items.data(), std::exchange(current_.count, 0));
        return;
      }
    }
    std::unique_lock<std::mutex> lock(mutex_);
    WaitUntil(lock, [&] { return queue_.size() < kInHand || failure_; }, pump);
    if (failure_) std::rethrow_exception(failure_);
    Batch next;
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
    queue_.push_back(std::exchange(current_, std::move(next)));
    if (workerWaiting_) changed_.notify_all();
  }

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workerWaiting_ = true;
      changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
      workerWaiting_ = false;
      if (closing_ || failure_) return;
      Batch batch = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      std::exception_ptr failure;
      try {
        finish_(batch.items.data(), batch.count);
      } catch (...) {
        failure = std::current_exception();
      }
      batch.count = 0;
      lock.lock();
      busy_ = false;
      spare_.push_back(std::move(batch));
      if (failure) failure_ = failure;
      if (callerWaiting_) changed_.notify_all();
      if (failure_) return;
    }
  }

  template <class Moved>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Moved moved, const std::function<void()>& pump) {
    callerWaiting_ = true;
    while (!changed_.wait_for(lock, std::chrono::milliseconds(5), moved)) {
      if (!pump) continue;
      lock.unlock();
      pump();
      lock.lock();
    }
    callerWaiting_ = false;
  }

  const std::size_t batchSize_;
  const std::function<void(Item*, std::size_t)> finish_;
  Batch current_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  std::vector<Batch> spare_;
  bool busy_ = false;
  bool closing_ = false;
  // Who sleeps on `changed_`: a thread that waits for nobody needs no wake-up
  // (which costs a system call).
  bool workerWaiting_ = false;
  bool callerWaiting_ = false;
  std::exception_ptr failure_;  // the first exception of `finish`; the helper then stops
  std::thread thread_;
};

}  // namespace mimozabs
