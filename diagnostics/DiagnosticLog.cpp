#include "diagnostics/DiagnosticLog.h"

#include <utility>
#include <vector>

#include "platform/GbkText.h"

namespace zorvi {
namespace {

constexpr std::string_view LINE_END = "\r\n";
constexpr std::string_view CUT_MARK = " [cut]";

// One line of text: line breaks inside an event would read as further events.
std::string singleLine(std::string_view text) {
  std::string line(text);
  for (char& byte : line) {
    if (byte == '\r' || byte == '\n') {
      byte = ' ';
    }
  }
  return line;
}

}  // namespace

DiagnosticLog::DiagnosticLog(LogOutput& output, LogLimits limits) : output_(output), limits_(limits) {
  writer_ = std::thread([this] { writeLoop(); });
}

DiagnosticLog::~DiagnosticLog() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void DiagnosticLog::record(std::string_view source, std::string_view text) {
  Entry entry{std::chrono::system_clock::now(), output_.threadNumber(), std::string(source), {}};
  if (text.size() > limits_.lineBytes) {
    // Cut on a character boundary: a GBK lead byte has its high bit set and starts a pair.
    std::size_t cut = 0;
    while (cut < limits_.lineBytes) {
      const std::size_t width = static_cast<unsigned char>(text[cut]) >= 0x81 ? 2 : 1;
      if (cut + width > limits_.lineBytes) {
        break;
      }
      cut += width;
    }
    entry.text = std::string(text.substr(0, cut)).append(CUT_MARK);
  } else {
    entry.text = std::string(text);
  }
  {
    const std::lock_guard lock(mutex_);
    if (queue_.size() >= limits_.queuedLines) {
      ++dropped_;
      return;
    }
    queue_.push_back(std::move(entry));
    ++recorded_;
  }
  wake_.notify_one();
}

void DiagnosticLog::flush() {
  std::unique_lock lock(mutex_);
  const std::uint64_t target = recorded_;
  written_.wait(lock, [&] { return handled_ >= target; });
}

void DiagnosticLog::writeLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty() || dropped_ > 0; });
    if (queue_.empty() && dropped_ == 0 && stopping_) {
      return;
    }
    std::vector<Entry> batch(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    const std::uint64_t dropped = std::exchange(dropped_, 0);
    lock.unlock();

    std::string lines;
    for (const Entry& entry : batch) {
      lines += format(entry);
    }
    if (dropped > 0) {
      lines += format(Entry{std::chrono::system_clock::now(), output_.threadNumber(), "log",
                            std::to_string(dropped) + " lines dropped: more came than the log could keep up with"});
    }
    write(lines);

    lock.lock();
    handled_ += batch.size();
    written_.notify_all();
  }
}

std::string DiagnosticLog::format(const Entry& entry) {
  std::string line = output_.localTimeText(entry.moment);
  line.append(" [").append(std::to_string(entry.thread)).append("] ");
  line.append(entry.source).append(": ").append(utf8FromGbk(singleLine(entry.text)));
  line.append(LINE_END);
  return line;
}

void DiagnosticLog::write(const std::string& lines) {
  if (lines.empty()) {
    return;
  }
  if (output_.size() + lines.size() > limits_.fileBytes) {
    output_.rotate();
  }
  output_.append(lines);
}

}  // namespace zorvi
