#include "fetch/content_decoding.h"

#include <vector>

#include "platform/inflate_stream.h"

namespace mimozabs {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The codings of the header other than identity, in their order.
std::vector<std::string> Codings(std::string_view header) {
  std::vector<std::string> codings;
  for (;;) {
    const std::size_t comma = header.find(',');
    const std::string coding = Lower(Trim(header.substr(0, comma)));
    if (!coding.empty() && coding != "identity") codings.push_back(coding);
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return codings;
}

// The two bytes of a zlib header (RFC 1950): deflate, a window of at most
// 32 KB, no preset dictionary, and the check that makes them a multiple of 31.
bool ZlibHeader(std::string_view head) {
  const unsigned cmf = static_cast<unsigned char>(head[0]);
  const unsigned flg = static_cast<unsigned char>(head[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

}  // namespace

ContentDecoder::ContentDecoder(std::string_view contentEncoding, std::size_t limit) : limit_(limit) {
  const std::vector<std::string> codings = Codings(contentEncoding);
  if (codings.empty()) return;
  for (const std::string& coding : codings) {
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") {
      error_ = ContentDecodeError::kUnknownCoding;
      return;
    }
  }
  if (codings.size() > 1) {
    error_ = ContentDecodeError::kStacked;
  } else if (codings[0] == "gzip" || codings[0] == "x-gzip") {
    coding_ = Coding::kGzip;
    stream_ = std::make_unique<InflateStream>(InflateForm::kGzip);
  } else {
    coding_ = Coding::kDeflate;  // the form shows with the first two bytes
  }
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::Pass(std::string_view bytes, const Sink& sink) {
  if (bytes.size() > limit_ - out_) {
    error_ = ContentDecodeError::kTooLarge;
    return false;
  }
  out_ += bytes.size();
  return sink(bytes);
}

bool ContentDecoder::Feed(std::string_view coded, const Sink& sink) {
  if (error_ != ContentDecodeError::kNone) return false;
  if (coding_ == Coding::kIdentity) return Pass(coded, sink);
  std::string held;
  if (!stream_) {
    head_.append(coded);
    if (head_.size() < 2) return true;
    stream_ = std::make_unique<InflateStream>(ZlibHeader(head_) ? InflateForm::kZlib : InflateForm::kRaw);
    held.swap(head_);
    coded = held;
  }
  if (ended_ && !coded.empty()) {
    error_ = ContentDecodeError::kCorrupt;  // bytes after the end of the stream
    return false;
  }
  bool stopped = false;
  const auto out = [&](std::string_view piece) {
    if (Pass(piece, sink)) return true;
    stopped = true;
    return false;
  };
  while (!coded.empty()) {
    if (memberEnded_) {
      stream_->Reset();  // another gzip member follows
      memberEnded_ = false;
    }
    std::size_t used = 0;
    const InflateStatus status = stream_->Inflate(coded, used, out);
    coded.remove_prefix(used);
    if (status == InflateStatus::kStopped || stopped) return false;
    if (status == InflateStatus::kBroken) {
      error_ = ContentDecodeError::kCorrupt;
      return false;
    }
    if (status == InflateStatus::kEnd) {
      if (coding_ == Coding::kGzip) {
        memberEnded_ = true;
      } else {
        ended_ = true;
        if (!coded.empty()) {
          error_ = ContentDecodeError::kCorrupt;
          return false;
        }
      }
    }
  }
  return true;
}

bool ContentDecoder::Finish() {
  if (error_ != ContentDecodeError::kNone) return false;
  if (coding_ == Coding::kIdentity) return true;
  if (!stream_ && !head_.empty()) {
    // A deflate body of one byte: whatever it is, too short to be whole.
    error_ = ContentDecodeError::kCorrupt;
    return false;
  }
  // Whole only when the last stream (or gzip member) reached its end.
  if (!(ended_ || memberEnded_)) {
    error_ = ContentDecodeError::kCorrupt;
    return false;
  }
  return true;
}

std::optional<std::string> DecodeContent(std::string_view contentEncoding, std::string_view body,
                                         std::size_t limit, ContentDecodeError& error) {
  std::string out;
  ContentDecoder decoder(contentEncoding, limit);
  const auto sink = [&](std::string_view piece) {
    out.append(piece);
    return true;
  };
  const bool whole = decoder.Feed(body, sink) && decoder.Finish();
  error = decoder.Error();
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace mimozabs
