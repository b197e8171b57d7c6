// zlib's inflate as a small stream object: gzip members, the zlib form or a
// bare deflate stream, fed piece by piece, the output handed on as it comes.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

namespace mimozabs {

enum class InflateForm { kGzip, kZlib, kRaw };

enum class InflateStatus {
  kMore,     // all input taken; the stream goes on
  kEnd,      // the stream (a gzip member) ended; `used` says where
  kBroken,   // not a valid stream of its form, or a failed check sum
  kStopped,  // the output's receiver said stop
};

class InflateStream {
 public:
  explicit InflateStream(InflateForm form);
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Inflates from `input` until it is used up or the stream ends; `used` is
  // how many bytes it took. Each piece of output goes to `out`.
  InflateStatus Inflate(std::string_view input, std::size_t& used,
                        const std::function<bool(std::string_view)>& out);
  // Starts a new stream of the same form (the next gzip member).
  void Reset();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace mimozabs
