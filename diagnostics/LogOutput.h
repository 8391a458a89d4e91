#pragma once
// Where the diagnostic log's lines go, and how the platform names a moment and a thread. The log's
// writer thread calls everything here except threadNumber, which any recording thread calls.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorvi {

class LogOutput {
 public:
  virtual ~LogOutput() = default;
  // Appends whole lines, already in UTF-8, each ending in "\r\n". False when the write failed.
  virtual bool append(std::string_view utf8Lines) = 0;
  // Bytes in the current file (0 when there is none).
  virtual std::uint64_t size() = 0;
  // Keeps the current file as the previous one, replacing an older previous one, and starts an
  // empty current file. False when that failed (the log then goes on in the current file).
  virtual bool rotate() = 0;
  // "2026-12-12 14:31:05.123": the moment in local time, to the millisecond.
  virtual std::string localTimeText(std::chrono::system_clock::time_point moment) = 0;
  // The calling thread's number as the operating system shows it. Any thread; never blocks.
  virtual unsigned long threadNumber() = 0;
};

}  // namespace zorvi
