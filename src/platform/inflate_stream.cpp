#include "platform/inflate_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace mimozabs {

struct InflateStream::State {
  z_stream z{};
  bool ready = false;
  unsigned char buffer[1 << 16];
};

namespace {

int WindowBits(InflateForm form) {
  switch (form) {
    case InflateForm::kGzip:
      return 16 + MAX_WBITS;  // gzip only, its header and trailer checked
    case InflateForm::kZlib:
      return MAX_WBITS;
    case InflateForm::kRaw:
      break;
  }
  return -MAX_WBITS;
}

}  // namespace

InflateStream::InflateStream(InflateForm form) : state_(std::make_unique<State>()) {
  state_->ready = inflateInit2(&state_->z, WindowBits(form)) == Z_OK;
}

InflateStream::~InflateStream() {
  if (state_->ready) inflateEnd(&state_->z);
}

void InflateStream::Reset() {
  if (state_->ready) state_->ready = inflateReset(&state_->z) == Z_OK;
}

InflateStatus InflateStream::Inflate(std::string_view input, std::size_t& used,
                                     const std::function<bool(std::string_view)>& out) {
  used = 0;
  if (!state_->ready) return InflateStatus::kBroken;
  z_stream& z = state_->z;
  while (used < input.size()) {
    const std::size_t piece = std::min<std::size_t>(input.size() - used, UINT_MAX);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data() + used));
    z.avail_in = static_cast<uInt>(piece);
    int result = Z_OK;
    do {
      z.next_out = state_->buffer;
      z.avail_out = sizeof state_->buffer;
      result = inflate(&z, Z_NO_FLUSH);
      const std::size_t made = sizeof state_->buffer - z.avail_out;
      if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        used += piece - z.avail_in;
        return InflateStatus::kBroken;
      }
      if (made > 0 && !out(std::string_view(reinterpret_cast<const char*>(state_->buffer), made))) {
        used += piece - z.avail_in;
        return InflateStatus::kStopped;
      }
    } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0));
    used += piece - z.avail_in;
    if (result == Z_STREAM_END) return InflateStatus::kEnd;
    if (result == Z_BUF_ERROR && z.avail_in > 0) return InflateStatus::kBroken;
  }
  return InflateStatus::kMore;
}

}  // namespace mimozabs
