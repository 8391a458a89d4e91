// What the diagnostic log says about refused connections and ignored datagrams: a line each while
// they are few, one line an interval once they flood, and the running count always exact.

#include "session/RefusalLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zorvi {
namespace {

using std::chrono::milliseconds;

const RefusalLog::TimePoint START{std::chrono::hours(100)};
constexpr char NOT_KEYED[] = "handshake: the peer is not keyed (no room key, or another program)";
constexpr char NO_PROOF[] = "no proof of the room key within 3000 ms";
constexpr char FULL[] = "too many connections from its address are still to prove the room key";
constexpr char UNSEALED[] = "it is not sealed with a room key";
constexpr char REPEATED[] = "it repeats a datagram already taken";

// One refusal (a peer given) or a look for a summary that is due (no peer), at `atMs`.
struct Step {
  int atMs;
  const char* peer;
  const char* reason;
  std::vector<std::string> lines;
};

void play(RefusalLog& log, std::uint64_t& refused, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE("at " + std::to_string(step.atMs) + " ms");
    std::vector<std::string> lines;
    const RefusalLog::TimePoint now = START + milliseconds(step.atMs);
    if (step.peer != nullptr) {
      lines = log.refused(step.peer, step.reason, ++refused, now);
    } else if (const auto summary = log.due(refused, now)) {
      lines.push_back(*summary);
    }
    EXPECT_EQ(lines, step.lines);
  }
}

std::string single(const std::string& peer, const std::string& reason, int soFar) {
  return "refused the connection with " + peer + ": " + reason + " (" + std::to_string(soFar) + " connections refused so far)";
}

TEST(RefusalLog, AFewRefusalsGetALineEachAndAFloodOneLineAnInterval) {
  RefusalLog log(Refused::Connections);
  std::uint64_t refused = 0;
  play(log, refused,
       {
           {0, "10.77.1.13:40001", NOT_KEYED, {single("10.77.1.13:40001", NOT_KEYED, 1)}},
           {1500, "10.77.1.13:40002", NO_PROOF, {single("10.77.1.13:40002", NO_PROOF, 2)}},
           {2000, nullptr, nullptr, {}},
           {2100, "10.77.1.14:40003", NOT_KEYED, {single("10.77.1.14:40003", NOT_KEYED, 3)}},
           {2200, "10.77.1.13:40004", FULL, {}},  // the fourth of the interval waits for its summary
           {2300, "10.77.1.13:40005", FULL, {}},
           {2400, "10.77.1.14:40006", NO_PROOF, {}},
           {9999, nullptr, nullptr, {}},
           {10000, nullptr, nullptr,
            {"refused 3 more connections in 10 s: 2 " + std::string(FULL) + ", 1 " + NO_PROOF +
             "; 2 from 10.77.1.13, 1 from 10.77.1.14 (6 connections refused so far)"}},
           // The refusals go on: the next interval is summed up as a whole, when a refusal finds it over.
           {12000, "10.77.1.13:40007", FULL, {}},
           {20000, "10.77.1.13:40008", FULL,
            {"refused 1 more connections in 10 s: 1 " + std::string(FULL) + "; 1 from 10.77.1.13 (7 connections refused so far)"}},
           {30000, nullptr, nullptr,
            {"refused 1 more connections in 10 s: 1 " + std::string(FULL) + "; 1 from 10.77.1.13 (8 connections refused so far)"}},
           // A quiet interval: the next refusal gets its own line again.
           {40000, nullptr, nullptr, {}},
           {40001, "10.77.1.13:40009", NOT_KEYED, {single("10.77.1.13:40009", NOT_KEYED, 9)}},
       });
}

TEST(RefusalLog, AThousandRefusalsInASecondWriteFourLines) {
  RefusalLog log(Refused::Connections);
  std::uint64_t refused = 0;
  std::size_t lines = 0;
  for (int index = 0; index < 1000; ++index) {
    lines += log.refused("127.0.0.2:" + std::to_string(30000 + index), FULL, ++refused, START + milliseconds(index)).size();
    if (const auto summary = log.due(refused, START + milliseconds(index))) {
      ADD_FAILURE() << "a summary before the interval is over: " << *summary;
    }
  }
  EXPECT_EQ(lines, REFUSALS_LOGGED_ONE_BY_ONE);
  const auto summary = log.due(refused, START + REFUSAL_LOG_INTERVAL);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(*summary, "refused 997 more connections in 10 s: 997 " + std::string(FULL) +
                          "; 997 from 127.0.0.2 (1000 connections refused so far)");
  EXPECT_FALSE(log.due(refused, START + 2 * REFUSAL_LOG_INTERVAL).has_value()) << "nothing new to say";
}

TEST(RefusalLog, ASummaryNamesTheCommonestReasonsAndAddressesAndCountsTheRest) {
  RefusalLog log(Refused::Connections);
  std::uint64_t refused = 0;
  for (std::size_t index = 0; index < REFUSALS_LOGGED_ONE_BY_ONE; ++index) {
    log.refused("10.0.0.1:1", NOT_KEYED, ++refused, START);
  }
  // Addresses 10.0.1.0 to 10.0.1.199, the first ones most often; reasons of 100 kinds.
  for (int address = 0; address < 200; ++address) {
    for (int again = 0; again < (address < 5 ? 10 - address : 1); ++again) {
      const std::string reason = "closed before proving the room key (error " + std::to_string(address % 100) + ")";
      log.refused("10.0.1." + std::to_string(address) + ":2", reason, ++refused, START + milliseconds(1));
    }
  }
  const auto summary = log.due(refused, START + REFUSAL_LOG_INTERVAL);
  ASSERT_TRUE(summary.has_value());
  const std::string expected =
      "refused 235 more connections in 10 s: 11 closed before proving the room key (error 0), 10 closed before proving "
      "the room key (error 1), 9 closed before proving the room key (error 2), 8 closed before proving the room key "
      "(error 3), 197 for other reasons; 10 from 10.0.1.0, 9 from 10.0.1.1, 8 from 10.0.1.2, 7 from 10.0.1.3, 201 "
      "from other addresses (238 connections refused so far)";
  EXPECT_EQ(*summary, expected);
}

// A datagram flood (a recorded sweep replayed, say) is held back and summed up like a connection
// flood, in the words of datagrams, the address alone naming its sender.
TEST(RefusalLog, DatagramsAreIgnoredALineEachThenSummedUp) {
  RefusalLog log(Refused::Datagrams);
  std::uint64_t ignored = 0;
  const auto line = [](const std::string& from, const std::string& reason, int soFar) {
    return "ignored a datagram: " + reason + " (from " + from + ") (" + std::to_string(soFar) +
           " datagrams ignored so far)";
  };
  std::vector<Step> steps = {
      {0, "10.77.1.13", UNSEALED, {line("10.77.1.13", UNSEALED, 1)}},
      {100, "10.77.1.13", REPEATED, {line("10.77.1.13", REPEATED, 2)}},
      {200, "10.77.1.14", REPEATED, {line("10.77.1.14", REPEATED, 3)}},
  };
  for (int copy = 0; copy < 40; ++copy) {
    steps.push_back({300 + copy, copy < 30 ? "10.77.1.13" : "10.77.1.14", copy < 39 ? REPEATED : UNSEALED, {}});
  }
  steps.push_back({10000, nullptr, nullptr,
                   {"ignored 40 more datagrams in 10 s: 39 " + std::string(REPEATED) + ", 1 " + UNSEALED +
                    "; 30 from 10.77.1.13, 10 from 10.77.1.14 (43 datagrams ignored so far)"}});
  play(log, ignored, steps);
}

}  // namespace
}  // namespace zorvi
