/*
 * Tests captureConsoleOutput, captureConsoleOutputs and captureConsoleOutputsUnlessStopped. They
 * run first against ScriptedConsoleHost, whose tick count the tests compare with bounds given in
 * milliseconds, then against PosixConsoleHost with real shell processes. The scripted cases cover
 * how reads are joined, how a zero byte cuts a read, and how marked UTF-16 becomes GBK. They also
 * cover the output limit and the time bound, commands running side by side and being released as
 * they end, and a stop that ends tools and drops all output. The real cases add merged standard
 * error, empty input and the diagnostic log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "diagnostics/DiagnosticLog.h"
#include "platform/GbkText.h"
#include "platform/Log.h"
#include "profile/ConsoleCapture.h"
#include "profile/posix/PosixConsoleHost.h"
#include "tests/diagnostics/RecordingLogOutput.h"
#include "tests/profile/FakeConsole.h"
#include "tests/profile/PosixProcesses.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCommand;
using test::ScriptedConsoleHost;

TEST(ConsoleCaptureLoop, GathersEveryPieceInArrivalOrder) {
  ScriptedConsoleHost host;
  // The text comes in reads of 3 bytes, and the result is those reads joined in the order they
  // came.
  host.script("tool", ScriptedCommand::inPieces("line one\r\nline two\r\n", 3));
  EXPECT_EQ(captureConsoleOutput(host, "tool"), "line one\r\nline two\r\n");
}

TEST(ConsoleCaptureLoop, ZeroByteCutsOnlyTheReadItArrivedIn) {
  ScriptedConsoleHost host;
  ScriptedCommand command;
  // Each write pairs a tick with bytes. A zero byte drops the rest of its own read only: "ab" +
  // "ef" + "" + "ij" gives "abefij".
  command.writes = {{0, std::string("ab\0cd", 5)}, {2, "ef"}, {4, std::string("\0gh", 3)}, {6, "ij"}};
  command.endTick = 8;
  host.script("tool", command);
  EXPECT_EQ(captureConsoleOutput(host, "tool"), "abefij");
}

TEST(ConsoleCaptureLoop, CommandThatPrintsNothingOrNeverStartsGivesEmptyText) {
  ScriptedConsoleHost host;
  host.script("silent", ScriptedCommand{{}, 5, {}, false});
  EXPECT_EQ(captureConsoleOutput(host, "silent"), "");
  EXPECT_EQ(captureConsoleOutput(host, "not scripted: ended at once"), "");
}

TEST(ConsoleCaptureLoop, BytesWrittenAsTheCommandEndsAreNotLost) {
  ScriptedConsoleHost host;
  ScriptedCommand command = ScriptedCommand::inPieces("first ", 100);
  // These bytes come as the command ends. The capture must still read what is left after it sees
  // the end, or "last words" would be lost.
  command.lastWords = "last words";
  host.script("tool", command);
  EXPECT_EQ(captureConsoleOutput(host, "tool"), "first last words");
}

TEST(ConsoleCaptureLoop, FailedReadsGiveEmptyPiecesUntilTheBoundEndsTheCommand) {
  ScriptedConsoleHost host;
  ScriptedCommand command = ScriptedCommand::inPieces("never readable", 4);
  command.failsReads = true;
  command.endTick = 20;
  host.script("tool", command);
  // The end tick of 20 passes, but the bytes stay unread, so only the 100 ms bound ends the
  // command. Nothing is kept.
  EXPECT_EQ(captureConsoleOutput(host, "tool", 100ms), "");
  EXPECT_EQ(host.endedByHost, std::vector<std::string>{"tool"});  // bytes that stay waiting never end it
  EXPECT_EQ(host.tick(), 100);
}

TEST(ConsoleCaptureLoop, CommandOutlivingTheBoundIsEndedAndKeepsWhatItWrote) {
  ScriptedConsoleHost host;
  ScriptedCommand hung;
  hung.writes = {{0, "started\r\n"}, {10, "still going\r\n"}, {500, "too late\r\n"}};
  hung.endTick = 1'000'000;
  host.script("hung", hung);
  // The writes at ticks 0 and 10 fall inside the 50 ms bound and are kept. The one at 500 never
  // comes.
  EXPECT_EQ(captureConsoleOutput(host, "hung", 50ms), "started\r\nstill going\r\n");
  EXPECT_EQ(host.endedByHost, std::vector<std::string>{"hung"});
  EXPECT_EQ(host.tick(), 50);
}

TEST(ConsoleCaptureLoop, CommandsRunTogetherAndTheSlowestSetsTheLength) {
  ScriptedConsoleHost host;
  for (const char* name : {"a", "b", "c"}) {
    ScriptedCommand command;
    // Each command writes at tick 299 and ends at 300. Started together at tick 0 the run takes
    // 300 ticks; one after another it would take 900.
    command.writes = {{299, std::string("output of ") + name}};
    command.endTick = 300;
    host.script(name, command);
  }
  const std::string commands[] = {"a", "b", "c"};
  EXPECT_EQ(captureConsoleOutputs(host, commands),
            (std::vector<std::string>{"output of a", "output of b", "output of c"}));
  EXPECT_EQ(host.startTicks, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(host.tick(), 300);  // not 900
}

TEST(ConsoleCaptureLoop, EachChildIsReleasedAsSoonAsItEnds) {
  ScriptedConsoleHost host;
  host.script("quick", ScriptedCommand::inPieces("q", 1, 1));
  host.script("slow", ScriptedCommand::inPieces("s", 1, 40));
  const std::string commands[] = {"slow", "quick"};
  captureConsoleOutputs(host, commands);
  // "quick" is listed second but ends first, and it is released first, so release follows the
  // order of ending, not the list.
  EXPECT_EQ(host.released, (std::vector<std::string>{"quick", "slow"}));
}

TEST(ConsoleCaptureLoop, Utf16OutputWithByteOrderMarkIsDecodedToGbk) {
  // "SN" and "中" (U+4E2D, GBK D6 D0), the mark split across two reads, a zero character and an odd
  // last byte that is no character.
  const std::string utf16("\xFF\xFES\0N\0\x2D\x4E\0\0\r\0\n\0\x41", 15);
  ScriptedConsoleHost host;
  // One byte per read, so decoding must carry a partial mark or character over from one read to
  // the next.
  host.script("wmic", ScriptedCommand::inPieces(utf16, 1));
  EXPECT_EQ(captureConsoleOutput(host, "wmic"), "SN\xD6\xD0\r\n");
}

TEST(ConsoleCaptureLoop, GbkOutputIsNotMistakenForUtf16) {
  ScriptedConsoleHost host;
  host.script("tool", ScriptedCommand::inPieces("\xFE\xFF"
                                                "ab",
                                                4));  // FF FE reversed is no mark
  EXPECT_EQ(captureConsoleOutput(host, "tool"),
            "\xFE\xFF"
            "ab");
}

TEST(ConsoleCaptureLoop, FloodedOutputIsReadToItsEndButKeptWithinTheLimit) {
  ScriptedConsoleHost host;
  const std::size_t piece = 1024 * 1024;
  // Three pieces beyond the limit are written.
  host.script("flood", ScriptedCommand::inPieces(std::string(CONSOLE_OUTPUT_LIMIT + 3 * piece, 'x'), piece));
  const std::string output = captureConsoleOutput(host, "flood");
  // Keeping stops once the limit is passed, so the size lands at or past it by less than one
  // piece.
  EXPECT_GE(output.size(), CONSOLE_OUTPUT_LIMIT);
  EXPECT_LT(output.size(), CONSOLE_OUTPUT_LIMIT + piece);
  // The command is read to its end rather than ended, even though its output is over the limit.
  EXPECT_TRUE(host.endedByHost.empty());
}

// A stop asked while tools run: the capture ends them, keeps none of their output and returns at
// the next poll, long before the bound.
TEST(ConsoleCaptureStop, RunningToolsAreEndedTheirOutputDroppedAtTheNextPoll) {
  ScriptedConsoleHost host;
  host.script("quick", ScriptedCommand::inPieces("quick output", 4));
  ScriptedCommand hung;
  hung.writes = {{0, "started\r\n"}, {10, "still going\r\n"}};
  hung.endTick = 1'000'000;
  host.script("hung one", hung);
  host.script("hung two", hung);
  std::stop_source stopper;
  // At tick 30 "quick" has already ended by itself, and both hung commands are still running.
  host.stopAt(30, stopper);
  const std::string commands[] = {"hung one", "quick", "hung two"};

  EXPECT_EQ(captureConsoleOutputsUnlessStopped(host, commands, stopper.get_token()), std::nullopt);
  EXPECT_EQ(host.tick(), 30);
  // Only the two still running are ended, yet all three are released. The capture returns at the
  // stop's tick instead of waiting for the bound.
  EXPECT_EQ(host.endedByHost, (std::vector<std::string>{"hung one", "hung two"}));
  EXPECT_EQ(host.released, (std::vector<std::string>{"quick", "hung one", "hung two"}));
}

TEST(ConsoleCaptureStop, StopAskedBeforehandStartsNothing) {
  ScriptedConsoleHost host;
  std::stop_source stopper;
  stopper.request_stop();
  const std::string commands[] = {"a", "b"};
  EXPECT_EQ(captureConsoleOutputsUnlessStopped(host, commands, stopper.get_token()), std::nullopt);
  // A stop asked before the call means no command is started at all.
  EXPECT_TRUE(host.started.empty());
}

TEST(ConsoleCaptureStop, StopNeverAskedGivesTheOutputsAndTheBoundStillHolds) {
  ScriptedConsoleHost host;
  host.script("quick", ScriptedCommand::inPieces("quick output", 4));
  ScriptedCommand hung;
  hung.writes = {{0, "started\r\n"}};
  hung.endTick = 1'000'000;
  host.script("hung", hung);
  const std::stop_source stopper;
  const std::string commands[] = {"quick", "hung"};
  EXPECT_EQ(captureConsoleOutputsUnlessStopped(host, commands, stopper.get_token(), 50ms),
            (std::vector<std::string>{"quick output", "started\r\n"}));
  // A stop that is never asked changes nothing: the hung tool is still ended at the 50 ms bound,
  // and its first write is kept.
  EXPECT_EQ(host.tick(), 50);
  EXPECT_EQ(host.endedByHost, std::vector<std::string>{"hung"});
}

TEST(InterpreterCommandLine, PrefixByPlatform) {
  // true picks the cmd.exe prefix and false picks command.com; both run the command through "/c".
  EXPECT_EQ(interpreterCommandLine(true, "wmic bios get serialnumber"), "cmd.exe /c wmic bios get serialnumber");
  EXPECT_EQ(interpreterCommandLine(false, "nvidia-smi -q"), "command.com /c nvidia-smi -q");
}

// The same loop against real processes.
class PosixCapture : public ::testing::Test {
 protected:
  PosixConsoleHost host;
};

TEST_F(PosixCapture, StandardErrorIsMergedInWritingOrder) {
  EXPECT_EQ(captureConsoleOutput(host, "printf 'out\\n'; printf 'err\\n' >&2; printf 'out2\\n'"), "out\nerr\nout2\n");
  // The interpreter's own complaint about a missing tool goes to standard error.
  EXPECT_NE(captureConsoleOutput(host, "no-such-tool-zorvi -q").find("no-such-tool-zorvi"), std::string::npos);
}

// An administrator reads in the log which tools ran and how each ended.
TEST_F(PosixCapture, TheDiagnosticLogTellsHowEachToolEnded) {
  test::RecordingLogOutput output;
  DiagnosticLog log(output);
  // The log is installed only around the capture and flushed afterwards, so every line the capture
  // wrote is in the output before it is searched.
  installDiagnosticLog(&log);
  const std::string commands[] = {"printf 'abc'", "exit 3", "sleep 5"};
  captureConsoleOutputs(host, commands, 500ms);
  installDiagnosticLog(nullptr);
  log.flush();
  const std::string text = output.current();
  for (const std::string expected :
       {"profile: <console tool started: printf 'abc'>", "profile: <console tool started: sleep 5>",
        "profile: <console tool ended with exit code 0 after 3 bytes of output: printf 'abc'>",
        "profile: <console tool ended with exit code 3 after 0 bytes of output: exit 3>",
        "profile: <console tool overran its bound of 500 ms and was ended after 0 bytes of output: sleep 5>"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from\n" << text;
  }
}

TEST_F(PosixCapture, CommandThatPrintsNothingGivesEmptyText) { EXPECT_EQ(captureConsoleOutput(host, "true"), ""); }

TEST_F(PosixCapture, ZeroByteCutsItsRead) {
  // The zero byte drops "cd" from its read. The 0.3 s sleep makes "ef" come in a later read, which
  // is kept.
  EXPECT_EQ(captureConsoleOutput(host, "printf 'ab\\000cd'; sleep 0.3; printf 'ef'"), "abef");
}

// cat ends at once on empty input, so only "done" is printed.
TEST_F(PosixCapture, StandardInputIsEmpty) { EXPECT_EQ(captureConsoleOutput(host, "cat; echo done"), "done\n"); }

TEST_F(PosixCapture, Utf16OutputIsDecoded) {
  // The octal escapes are the same marked bytes as the scripted UTF-16 case, here written by a
  // real process.
  EXPECT_EQ(captureConsoleOutput(host, "printf '\\377\\376S\\000N\\000\\055\\116'"), "SN\xD6\xD0");
  // U+1F600 takes two UTF-16 code units, a surrogate pair, hence two question marks.
  EXPECT_EQ(gbkFromUtf16(u"\U0001F600"), "??");  // no GBK form: one "?" per code unit
}

TEST_F(PosixCapture, HungCommandIsEndedWithEverythingItStarted) {
  // The shell prints the background sleeper's pid and waits for it. At the 300 ms bound both the
  // shell and the sleeper must be ended, and only the pid line remains.
  const std::string output = captureConsoleOutput(host, "sleep 30 & echo $!; wait", 300ms);
  ASSERT_FALSE(output.empty());
  const std::string sleeperPid = output.substr(0, output.find('\n'));
  EXPECT_EQ(output, sleeperPid + "\n");
  EXPECT_TRUE(test::processIsGone(sleeperPid));
}

// The window closing asks the stop from its own thread while the build's thread waits on a tool.
TEST_F(PosixCapture, StopFromAnotherThreadEndsTheRunningToolWithEverythingItStarted) {
  const test::PidFile sleeper("capture-stop");
  std::stop_source stopper;
  std::string sleeperPid;
  // The closing thread waits until the sleeper's pid is known before asking the stop, so the stop
  // comes while the tool is running.
  std::thread closing([&] {
    sleeperPid = sleeper.await();
    stopper.request_stop();
  });

  const std::string commands[] = {"echo quick", sleeper.sleeperCommand()};
  const auto started = std::chrono::steady_clock::now();
  const auto outputs = captureConsoleOutputsUnlessStopped(host, commands, stopper.get_token(), 60s);
  const auto took = std::chrono::steady_clock::now() - started;
  closing.join();

  EXPECT_EQ(outputs, std::nullopt);
  EXPECT_LT(took, 20s);  // a hang would last the 30 s of the sleeper or the 60 s bound
  ASSERT_FALSE(sleeperPid.empty()) << "the tool never started its sleeper";
  EXPECT_TRUE(test::processIsGone(sleeperPid));
}

TEST_F(PosixCapture, ThreeCommandsGiveTheirOutputsInOrder) {
  // The sleeps make the commands end in the order two, three, one, yet the outputs follow the
  // order of the list.
  const std::string commands[] = {"sleep 0.2; echo one", "echo two", "sleep 0.1; echo three >&2"};
  EXPECT_EQ(captureConsoleOutputs(host, commands), (std::vector<std::string>{"one\n", "two\n", "three\n"}));
}

}  // namespace
}  // namespace zorvi
