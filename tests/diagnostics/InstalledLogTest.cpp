// A program's log for one run: what is recorded while it lives reaches its output, all of it by
// the time it has gone, and nothing before or after; without an output the run has no log.

#include "diagnostics/InstalledLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Log.h"

namespace zorvi {
namespace {

// Appends to a text the test keeps, since the installed log owns its output and ends it.
class TextOutput final : public LogOutput {
 public:
  explicit TextOutput(std::string& text) : text_(text) {}

  std::string path() const { return "the test's text"; }

  bool append(std::string_view utf8Lines) override {
    text_.append(utf8Lines);
    return true;
  }
  std::uint64_t size() override { return text_.size(); }
  bool rotate() override { return false; }
  std::string localTimeText(std::chrono::system_clock::time_point) override { return "TIME"; }
  unsigned long threadNumber() override { return 7; }

 private:
  std::string& text_;
};

TEST(InstalledLog, TakesWhatIsRecordedWhileItLivesAndHasWrittenItAllOnceGone) {
  std::string text;
  logEvent("s", "before");
  {
    const InstalledLog log(std::make_unique<TextOutput>(text));
    EXPECT_EQ(log.path(), "the test's text");
    for (int event = 0; event < 500; ++event) {
      logEvent("s", "while installed");
    }
  }
  logEvent("s", "after");
  std::string expected;
  for (int event = 0; event < 500; ++event) {
    expected += "TIME [7] s: while installed\r\n";
  }
  EXPECT_EQ(text, expected);
}

TEST(InstalledLog, WithoutAnOutputTheRunHasNoLog) {
  const InstalledLog log(std::unique_ptr<TextOutput>{});
  EXPECT_EQ(log.path(), "");
  logEvent("s", "goes nowhere");
}

}  // namespace
}  // namespace zorvi
