// Text files read and written line by line, buffered and streaming (a file is
// never held in memory as a whole). Opening makes one attempt and reports
// failure as false; read and write errors are kept for the caller to pass on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/files.h"

namespace mimozabs {

// Where lines end when a text file is read.
enum class LineEnds {
  // CR LF, a lone CR and a lone LF each end a line.
  kCrLfOrCrOrLf,
  // LF ends a line and a CR right before it belongs to the line end; any
  // other CR is dropped; a byte 0x1A ends the input as an end-of-file mark.
  kLfDropLoneCr,
};

class TextReader {
 public:
  TextReader() = default;
  TextReader(TextReader&&) noexcept = default;
  TextReader& operator=(TextReader&&) noexcept = default;

  // Opens an existing file, in one attempt. False when it cannot be opened
  // (error() tells why); nothing is raised.
  [[nodiscard]] bool Open(const std::string& path, LineEnds line_ends = LineEnds::kCrLfOrCrOrLf);
  bool is_open() const { return file_.is_open(); }

  // The next line without its line end. False at the end of the input or on
  // a read error; error() tells them apart (empty at the end). A last line
  // without a line end is still a line; an empty file has no lines.
  bool ReadLine(std::string& line);

  std::error_code error() const { return error_; }
  void Close();

 private:
  bool Fill();
  // Position of the next `byte` at or after pos_ in the buffer (its size when
  // there is none), through a cache that the reading invalidates by passing.
  std::size_t NextOf(char byte, std::size_t& cached) const;

  File file_;
  LineEnds line_ends_ = LineEnds::kCrLfOrCrOrLf;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool skip_lf_ = false;  // the last line ended in a CR; an LF next belongs to it
  std::size_t next_cr_ = std::string::npos;
  std::size_t next_mark_ = std::string::npos;
  std::error_code error_;
};

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();
  TextWriter(TextWriter&&) noexcept = default;
  TextWriter& operator=(TextWriter&&) noexcept = default;

  // Creates the file or empties it and opens it for writing, in one attempt.
  // False when that fails (error() tells why); nothing is raised.
  [[nodiscard]] bool Open(const std::string& path);
  bool is_open() const { return file_.is_open(); }

  // Writes a line and the given line end. False on a write error (kept in
  // error(); later writes then do nothing and fail too).
  [[nodiscard]] bool WriteLine(std::string_view line, std::string_view line_end = "\r\n");
  // Writes bytes as they are.
  [[nodiscard]] bool Write(std::string_view bytes);

  // Hands the buffered bytes to the OS.
  [[nodiscard]] std::error_code Flush();
  // Flush, then force the data to the disk.
  [[nodiscard]] std::error_code Sync();
  // Flush and close; the first error of the file's life (or of the close).
  // Destroying an open writer closes it and loses that error.
  [[nodiscard]] std::error_code Close();

  std::error_code error() const { return error_; }

 private:
  bool WriteOut();

  File file_;
  std::string buffer_;
  std::error_code error_;
};

// The names used by the callers: open an already named text file for
// reading, or create or empty it and open it for writing; one attempt each.
inline bool OpenTextForRead(TextReader& reader, const std::string& path,
                            LineEnds line_ends = LineEnds::kCrLfOrCrOrLf) {
  return reader.Open(path, line_ends);
}
inline bool OpenTextForWrite(TextWriter& writer, const std::string& path) {
  return writer.Open(path);
}

}  // namespace mimozabs
