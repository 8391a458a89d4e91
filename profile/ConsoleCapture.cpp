#include "profile/ConsoleCapture.h"

#include <memory>
#include <utility>

#include "platform/GbkText.h"
#include "platform/Log.h"
#include "protocol/TextPrimitives.h"

namespace zorvi {
namespace {

struct RunningCapture {
  std::string command;  // for the diagnostic log
  std::unique_ptr<ConsoleChild> child;
  std::vector<std::string> reads;  // kept apart: a zero byte cuts only the read it arrived in
  std::size_t keptBytes = 0;
};

// One look into the pipe, taking exactly the bytes that wait (a read of them never blocks).
// Returns false when nothing waited.
bool takeWaitingBytes(RunningCapture& capture) {
  const std::size_t waiting = capture.child->bytesWaiting();
  if (waiting == 0) {
    return false;
  }
  std::string buffer(waiting, '\0');
  buffer.resize(capture.child->read(buffer));
  if (capture.keptBytes < CONSOLE_OUTPUT_LIMIT) {
    capture.keptBytes += buffer.size();
    capture.reads.push_back(std::move(buffer));
  }
  return true;
}

std::size_t readBytes(const RunningCapture& capture) {
  std::size_t bytes = 0;
  for (const std::string& read : capture.reads) {
    bytes += read.size();
  }
  return bytes;
}

// The child has ended or was ended: whatever it wrote between the last look and its end is still
// in the pipe, so look once more before letting it go. `how` says which, for the log.
void finish(RunningCapture& capture, std::string how) {
  takeWaitingBytes(capture);
  if (how.empty()) {
    const std::optional<long> code = capture.child->exitCode();
    how = code ? "ended with exit code " + std::to_string(*code) : std::string("ended");
  }
  logEvent("profile", "console tool " + how + " after " + std::to_string(readBytes(capture)) +
                          " bytes of output: " + capture.command);
  capture.child.reset();
}

bool startsWithUtf16Bom(const std::vector<std::string>& reads) {
  std::string start;
  for (const std::string& read : reads) {
    start.append(read.substr(0, 2 - start.size()));
    if (start.size() == 2) {
      break;
    }
  }
  return start == "\xFF\xFE";
}

std::string outputText(const std::vector<std::string>& reads) {
  std::string text;
  if (!startsWithUtf16Bom(reads)) {
    for (const std::string& read : reads) {
      text.append(textBeforeZero(read));
    }
    return text;
  }
  for (const std::string& read : reads) {
    text.append(read);
  }
  std::u16string units;
  units.reserve(text.size() / 2);
  for (std::size_t at = 2; at + 1 < text.size(); at += 2) {  // an odd last byte is no character
    const auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(text[at]) | (static_cast<unsigned char>(text[at + 1]) << 8));
    if (unit != 0) {
      units.push_back(unit);
    }
  }
  return gbkFromUtf16(units);
}

}  // namespace

std::optional<std::vector<std::string>> captureConsoleOutputsUnlessStopped(ConsoleHost& host,
                                                                          std::span<const std::string> commands,
                                                                          std::stop_token stop,
                                                                          std::chrono::milliseconds bound) {
  const auto deadline = host.now() + bound;
  std::vector<RunningCapture> captures(commands.size());
  for (std::size_t i = 0; i < commands.size() && !stop.stop_requested(); ++i) {
    captures[i].command = commands[i];
    logEvent("profile", "console tool started: " + commands[i]);
    captures[i].child = host.start(commands[i]);
  }

  for (;;) {
    if (stop.stop_requested()) {
      // Nobody waits for these outputs any more: end the tools without reading what they left.
      for (RunningCapture& capture : captures) {
        if (capture.child) {
          capture.child->end();
          logEvent("profile", "console tool ended because the program stops: " + capture.command);
          capture.child.reset();
        }
      }
      return std::nullopt;
    }
    bool running = false;
    for (RunningCapture& capture : captures) {
      if (!capture.child) {
        continue;
      }
      // The end is checked only when the pipe was found empty, so earlier output is read first.
      if (!takeWaitingBytes(capture) && capture.child->hasEnded()) {
        finish(capture, {});
      } else {
        running = true;
      }
    }
    if (!running) {
      break;
    }
    if (host.now() >= deadline) {
      for (RunningCapture& capture : captures) {
        if (capture.child) {
          capture.child->end();
          finish(capture, "overran its bound of " + std::to_string(bound.count()) + " ms and was ended");
        }
      }
      break;
    }
    host.pause();
  }

  std::vector<std::string> outputs;
  outputs.reserve(captures.size());
  for (const RunningCapture& capture : captures) {
    outputs.push_back(outputText(capture.reads));
  }
  return outputs;
}

std::vector<std::string> captureConsoleOutputs(ConsoleHost& host, std::span<const std::string> commands,
                                               std::chrono::milliseconds bound) {
  // A stop token without a source is never stopped, so there is always an answer.
  return *captureConsoleOutputsUnlessStopped(host, commands, std::stop_token{}, bound);
}

std::string captureConsoleOutput(ConsoleHost& host, std::string_view command, std::chrono::milliseconds bound) {
  const std::string commands[] = {std::string(command)};
  return std::move(captureConsoleOutputs(host, commands, bound).front());
}

std::string interpreterCommandLine(bool ntFamily, std::string_view command) {
  std::string line = ntFamily ? "cmd.exe /c " : "command.com /c ";
  line.append(command);
  return line;
}

}  // namespace zorvi
