#pragma once
// What the diagnostic log says about what the room key refused (connections, or datagrams), so that
// a flood cannot fill the log (and, as it turns over at 2 MiB, erase what came before). After a
// quiet spell the first few refusals of an interval get a line each, with the peer and the reason;
// the rest of the interval are counted by reason and by address and summed up in one line when it
// is over, as is every further interval the refusals go on. The running count ends every line. Not
// thread-safe: its owner (KeyedRoom) locks it; the time is passed in.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvi {

inline constexpr std::chrono::seconds REFUSAL_LOG_INTERVAL{10};
inline constexpr std::size_t REFUSALS_LOGGED_ONE_BY_ONE = 3;
// A summary names this many reasons and addresses, the most frequent first, and counts the rest.
inline constexpr std::size_t REFUSAL_SUMMARY_NAMES = 4;
// Distinct reasons and addresses told apart within one summary; any beyond are counted together.
inline constexpr std::size_t REFUSAL_TALLY_LIMIT = 64;

enum class Refused { Connections, Datagrams };

class RefusalLog {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit RefusalLog(Refused what) : what_(what) {}

  // One refusal of `peer` ("address:port" for a connection, "address" for a datagram) for `reason`; `refusedSoFar` already counts it. The
  // lines to write now, in order (none while it is held back for a summary).
  std::vector<std::string> refused(std::string_view peer, std::string_view reason, std::uint64_t refusedSoFar,
                                   TimePoint now);

  // The summary of the refusals held back, once their interval is over; nothing otherwise.
  std::optional<std::string> due(std::uint64_t refusedSoFar, TimePoint now);

 private:
  struct Tally {
    std::vector<std::pair<std::string, std::uint64_t>> named;
    std::uint64_t unnamed = 0;  // beyond REFUSAL_TALLY_LIMIT names
  };

  bool intervalOver(TimePoint now) const;
  std::string summary(std::uint64_t refusedSoFar, TimePoint now);
  // "connections" and "refused", or "datagrams" and "ignored".
  std::string_view things() const;
  std::string_view verb() const;
  std::string soFar(std::uint64_t refusedSoFar) const;

  const Refused what_;
  std::optional<TimePoint> intervalStart_;
  std::size_t linesThisInterval_ = 0;
  std::uint64_t held_ = 0;
  Tally reasons_;    // of the refusals held back
  Tally addresses_;
};

}  // namespace zorvi
