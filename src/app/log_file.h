// TLogFile: the plug-in's lines in the host's log file. Switched on, it writes
// a start block (the time and the program's version); then one line per
// message; switched off or destroyed, an end line. Every line is appended
// with the file opened for that one write and closed again, so the host may
// write between our lines. Lines are Shift-JIS and end in CR LF. Logging never
// disturbs the program: failures only make WriteLine return false.
#pragma once

#include <string>

#include "core/log_sink.h"
#include "platform/clock.h"

namespace mimozabs {

class TLogFile : public LogSink {
 public:
  // `programFolder`: the program's folder (UTF-8), against which a relative
  // LogFileName is completed. `programFile`: the file whose version the start
  // block names.
  TLogFile(const Clock& clock, std::string programFolder, std::string programFile);
  // Writes the end line when the log is on.
  ~TLogFile() override;
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  bool Active() const { return active_; }
  // true: switches the log on and writes the start block (again, when it was
  // on already); a start block that cannot be written leaves the log off.
  // false: writes the end line if the log is on, then switches it off.
  void SetActive(bool active);

  // The log file's path (UTF-8). A path that does not start with "/" is
  // completed against the program's folder when the start block is written.
  const std::string& LogFileName() const { return log_file_name_; }
  void SetLogFileName(std::string name) { log_file_name_ = std::move(name); }

  // Appends one line: `text` as it stands, or with `isError` the file name of
  // the log, ": ", `text` and " (C.ERROR)". False when the log is off, its
  // name is blank or the line could not be written. Never throws.
  bool WriteLine(const std::string& text, bool isError) override;

 private:
  bool NameIsBlank() const;
  void WriteStartBlock();
  void WriteEndBlock();
  // Opens the file for appending, writes the bytes, flushes and closes.
  bool Append(const std::string& bytes) const;

  const Clock& clock_;
  std::string program_folder_;
  std::string program_file_;
  std::string log_file_name_;
  bool active_ = false;
};

}  // namespace mimozabs
