/*
 * Streams text through 64 KiB blocks in both directions. ReadLine works through a block with pos_
 * and calls Fill for the next one only when nothing is left, so a line may be pieced together from
 * several blocks. On the other side Write gathers bytes that WriteOut hands to the file, and Sync
 * and Close both go through Flush. Each class keeps its error in error_, and reading or writing
 * then fails until the next Open.
 */
#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

namespace mimozabs {
namespace {

constexpr std::size_t kReadBlock = 1 << 16;
constexpr std::size_t kWriteBlock = 1 << 16;

// Appends bytes without their CRs.
void AppendWithoutCr(std::string& line, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const void* cr = std::memchr(data, '\r', static_cast<std::size_t>(end - data));
    if (cr == nullptr) {
      line.append(data, end);
      return;
    }
    const char* at = static_cast<const char*>(cr);
    line.append(data, at);
    data = at + 1;
  }
}

}  // namespace

bool TextReader::Open(const std::string& path, LineEnds line_ends) {
  Close();
  auto file = File::OpenRead(path);
  if (!file) {
    error_ = file.error();
    return false;
  }
  file_ = std::move(file.value());
  line_ends_ = line_ends;
  return true;
}

// Open relies on this to clear what the last file left behind: a stale eof_ would end the new file
// at once, and a stale skip_lf_ would swallow a leading LF.
void TextReader::Close() {
  file_ = File();
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  skip_lf_ = false;
  next_cr_ = std::string::npos;
  next_mark_ = std::string::npos;
  error_.clear();
}

bool TextReader::Fill() {
  if (eof_ || error_ || !file_.is_open()) return false;
  buffer_.resize(kReadBlock);
  auto got = file_.Read(buffer_.data(), kReadBlock);
  pos_ = 0;
  // Both caches hold offsets into the block just replaced, so npos forces a new search.
  next_cr_ = std::string::npos;
  next_mark_ = std::string::npos;
  if (!got) {
    buffer_.clear();
    error_ = got.error();
    return false;
  }
  buffer_.resize(*got);
  if (*got == 0) {
    eof_ = true;
    return false;
  }
  return true;
}

std::size_t TextReader::NextOf(char byte, std::size_t& cached) const {
  // The cached position stays good until the reading passes it, so every
  // byte of a block is searched once however many lines it holds.
  if (cached == std::string::npos || cached < pos_) {
    const auto* at = static_cast<const char*>(
        std::memchr(buffer_.data() + pos_, byte, buffer_.size() - pos_));
    // No match is stored as the block's size, distinct from npos, so a block without the byte is
    // searched just once.
    cached = at ? static_cast<std::size_t>(at - buffer_.data()) : buffer_.size();
  }
  return cached;
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  bool started = false;  // some byte of this line has been read
  for (;;) {
    if (pos_ == buffer_.size() && !Fill()) {
      if (error_) return false;
      return started;
    }
    const char* data = buffer_.data();
    const std::size_t size = buffer_.size();

    if (line_ends_ == LineEnds::kLfDropLoneCr) {
      const auto* lf = static_cast<const char*>(std::memchr(data + pos_, '\n', size - pos_));
      const std::size_t end = lf ? static_cast<std::size_t>(lf - data) : size;
      const std::size_t mark = NextOf('\x1A', next_mark_);
      if (mark < end) {
        // End-of-file mark: what stands before it is the last line.
        AppendWithoutCr(line, data + pos_, mark - pos_);
        // A mark at the very start of a line adds no empty line: "ab\n\x1A" gives "ab" and then
        // the end.
        started = started || mark > pos_;
        eof_ = true;
        buffer_.clear();
        pos_ = 0;
        return started;
      }
      if (NextOf('\r', next_cr_) < end) {
        AppendWithoutCr(line, data + pos_, end - pos_);
      } else {
        line.append(data + pos_, end - pos_);
      }
      if (lf) {
        pos_ = end + 1;
        return true;
      }
      // The block ran out before an LF. The piece counts as a line even if dropping CRs left it
      // empty.
      started = true;
      pos_ = size;
      continue;
    }

    // CR LF, lone CR or lone LF.
    if (skip_lf_) {
      skip_lf_ = false;
      // The LF of a CR LF may be the first byte of the next block, so it is dropped here. For
      // "a\r\n" the second call drops it, finds nothing more and returns false, so no empty line
      // follows.
      if (data[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    const auto* lf = static_cast<const char*>(std::memchr(data + pos_, '\n', size - pos_));
    std::size_t end = lf ? static_cast<std::size_t>(lf - data) : size;
    const std::size_t cr = NextOf('\r', next_cr_);
    if (cr < end) end = cr;
    line.append(data + pos_, end - pos_);
    if (end == size) {
      started = true;
      pos_ = size;
      continue;
    }
    pos_ = end + 1;
    if (data[end] == '\r') skip_lf_ = true;
    return true;
  }
}

TextWriter::~TextWriter() {
  // Errors of a close at destruction are lost; writers that care call Close().
  if (file_.is_open()) (void)Close();
}

bool TextWriter::Open(const std::string& path) {
  // A file still open is given up, its error with it (error() is cleared
  // below); writers that care close it first.
  if (file_.is_open()) (void)Close();
  buffer_.clear();
  error_.clear();
  auto file = File::CreateTruncate(path);
  if (!file) {
    error_ = file.error();
    return false;
  }
  file_ = std::move(file.value());
  buffer_.reserve(kWriteBlock);
  return true;
}

bool TextWriter::WriteOut() {
  if (buffer_.empty()) return true;
  if (auto error = file_.WriteAll(buffer_)) {
    error_ = error;
    buffer_.clear();
    return false;
  }
  buffer_.clear();
  return true;
}

bool TextWriter::Write(std::string_view bytes) {
  if (error_) return false;
  if (!file_.is_open()) {
    error_ = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  // Older bytes go out first, which keeps the order. With 65,000 bytes waiting, a write of 1,000
  // would pass 65,536, so the 65,000 are written and the 1,000 buffered.
  if (buffer_.size() + bytes.size() > kWriteBlock) {
    if (!WriteOut()) return false;
    if (bytes.size() >= kWriteBlock) {
      if (auto error = file_.WriteAll(bytes)) {
        error_ = error;
        return false;
      }
      return true;
    }
  }
  buffer_.append(bytes);
  return true;
}

bool TextWriter::WriteLine(std::string_view line, std::string_view line_end) {
  return Write(line) && Write(line_end);
}

std::error_code TextWriter::Flush() {
  if (error_) return error_;
  // Not stored in error_, unlike the same case in Write.
  if (!file_.is_open()) return std::make_error_code(std::errc::bad_file_descriptor);
  if (!WriteOut()) return error_;
  if (auto error = file_.Flush()) error_ = error;
  return error_;
}

std::error_code TextWriter::Sync() {
  if (auto error = Flush()) return error;
  if (auto error = file_.Sync()) error_ = error;
  return error_;
}

std::error_code TextWriter::Close() {
  if (!file_.is_open()) return error_;
  (void)Flush();  // keeps its error in error_, returned below
  // The file is closed even when the flush failed, and an earlier error wins over the close's.
  if (auto error = file_.Close(); error && !error_) error_ = error;
  buffer_.clear();
  return error_;
}

}  // namespace mimozabs
