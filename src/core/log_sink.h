// Where the phases write their log lines (the host's log through TLogFile).
#pragma once

#include <string>

namespace mimozabs {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Appends one Shift-JIS line; isError gives the error layout. False when
  // nothing was written. Never throws.
  virtual bool WriteLine(const std::string& text, bool isError) = 0;
};

}  // namespace mimozabs
