/*
 * Tests DiagnosticLog through RecordingLogOutput, whose lines read "TIME [7] source: <text>" and
 * end in CRLF. The three LogLimits fields, as these tests use them, bound the lines waiting to be
 * written, the bytes in a file before rotation, and the bytes kept of one text. Recording hands
 * lines to a writer thread, and flush waits for them to be written. hold and release on the output
 * stall that writer, so the tests can show dropping without blocking. The last test checks that
 * logEvent reaches only a log installed by installDiagnosticLog.
 */
#include "diagnostics/DiagnosticLog.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Log.h"
#include "tests/diagnostics/RecordingLogOutput.h"

namespace zorvi {
namespace {

using test::RecordingLogOutput;

// Counts non-overlapping occurrences of part; each search resumes after the previous match.
std::size_t countOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(DiagnosticLog, WritesOneLineAnEventWithTimeThreadAndSource) {
  RecordingLogOutput output;
  DiagnosticLog log(output);
  log.record("session", "scan sent");
  log.record("profile", "a\r\nb");  // a text never breaks into two lines
  log.flush();
  // The CR and LF each become a space, so "a\r\nb" reads "a  b".
  EXPECT_EQ(output.current(), "TIME [7] session: <scan sent>\r\nTIME [7] profile: <a  b>\r\n");
}

TEST(DiagnosticLog, KeepsTheOrderOfEachThreadsEventsAndLosesNoneThatFit) {
  RecordingLogOutput output;
  // The waiting-line bound of 100000 is above the 8000 events recorded, so none may be dropped.
  DiagnosticLog log(output, LogLimits{100000, 1u << 30, 2048});
  std::vector<std::thread> threads;
  for (int thread = 0; thread < 4; ++thread) {
    threads.emplace_back([&log, thread] {
      for (int event = 0; event < 2000; ++event) {
        log.record("t" + std::to_string(thread), std::to_string(event));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  log.flush();
  const std::string text = output.current();
  for (int thread = 0; thread < 4; ++thread) {
    std::size_t last = 0;
    for (int event = 0; event < 2000; ++event) {
      // Each search starts at the previous event's match, so a missing event or an out-of-order
      // event fails.
      const std::size_t at = text.find("t" + std::to_string(thread) + ": <" + std::to_string(event) + ">\r\n", last);
      ASSERT_NE(at, std::string::npos) << "thread " << thread << " event " << event;
      last = at;
    }
  }
}

TEST(DiagnosticLog, RecordingDoesNotWaitForAWriterThatIsStuckAndCountsWhatItDropped) {
  RecordingLogOutput output;
  DiagnosticLog log(output, LogLimits{10, 1u << 20, 2048});
  output.hold();
  log.record("first", "taken by the writer, which then waits on the output");
  // The test waits until the writer holds the first line, so the next 50 records meet a full queue
  // and not an idle writer.
  output.awaitHeldWriter();
  for (int event = 0; event < 50; ++event) {
    log.record("more", std::to_string(event));  // returns at once although nothing can be written
  }
  output.release();
  log.flush();
  // After the release, a new record fits again and is written.
  log.record("after", "room again");
  log.flush();
  const std::string text = output.current();
  // 10 of the 50 fit the waiting-line bound of 10; the other 40 are counted and reported below.
  EXPECT_EQ(countOf(text, "more: "), 10u);
  EXPECT_NE(text.find("log: <40 lines dropped"), std::string::npos) << text;
  EXPECT_NE(text.find("after: <room again>"), std::string::npos);
}

TEST(DiagnosticLog, RotatesOnceTheFileWouldPassItsBoundKeepingOnePreviousFile) {
  RecordingLogOutput output;
  const std::string line = "TIME [7] s: <" + std::string(50, 'x') + ">\r\n";  // 66 bytes
  DiagnosticLog log(output, LogLimits{100, 200, 2048});
  for (int event = 0; event < 7; ++event) {
    log.record("s", std::string(50, 'x'));
    log.flush();
  }
  // 3 lines (198 bytes) fit a file; the 4th and the 7th start a new one.
  EXPECT_EQ(output.rotations(), 2);
  EXPECT_EQ(output.current(), line);
  EXPECT_EQ(output.previous(), line + line + line);
}

TEST(DiagnosticLog, CutsAnOverlongTextOnACharacterBoundaryAndSaysSo) {
  RecordingLogOutput output;
  DiagnosticLog log(output, LogLimits{100, 1u << 20, 5});
  log.record("s", "ab\xD6\xD0\xCE\xC4");  // "ab中文": the cut may not split 中 or 文
  log.record("s", "abcdefgh");
  log.flush();
  // With a 5-byte limit, keeping "ab\xD6\xD0\xCE" would split 文, so the cut falls at 4 bytes;
  // plain ASCII is cut at exactly 5.
  EXPECT_EQ(output.current(), "TIME [7] s: <ab\xD6\xD0 [cut]>\r\nTIME [7] s: <abcde [cut]>\r\n");
}

TEST(DiagnosticLog, WritesEverythingRecordedBeforeItGoes) {
  RecordingLogOutput output;
  {
    // The log is never flushed; its destruction at the end of the block must still write all 500
    // lines.
    DiagnosticLog log(output);
    for (int event = 0; event < 500; ++event) {
      log.record("s", std::to_string(event));
    }
  }
  EXPECT_EQ(countOf(output.current(), "\r\n"), 500u);
}

TEST(Diagnostics, EventsGoToTheInstalledLogAndNowhereWithoutOne) {
  RecordingLogOutput output;
  // Before any log is installed, the event goes nowhere.
  logEvent("s", "before");
  {
    DiagnosticLog log(output);
    installDiagnosticLog(&log);
    logEvent("s", "while installed");
    installDiagnosticLog(nullptr);
    // After the log is uninstalled with nullptr, this event is not recorded.
    logEvent("s", "after");
  }
  EXPECT_EQ(output.current(), "TIME [7] s: <while installed>\r\n");
}

}  // namespace
}  // namespace zorvi
