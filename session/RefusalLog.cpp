/*
 * Decides which refusals get a log line each and which are held back and summed up. In each
 * REFUSAL_LOG_INTERVAL the first REFUSALS_LOGGED_ONE_BY_ONE refusals are written one by one. Later
 * ones are tallied by reason and by address. summary turns the tallies into one line, written
 * either by the first refusal after the interval or by due when it is polled.
 */
#include "session/RefusalLog.h"

#include <algorithm>

namespace zorvi {
namespace {

using Named = std::vector<std::pair<std::string, std::uint64_t>>;

// At most REFUSAL_TALLY_LIMIT distinct names are kept; further new names only raise `unnamed`, so
// a flood from many addresses cannot grow the tally.
void count(Named& named, std::uint64_t& unnamed, std::string_view name) {
  const auto entry = std::find_if(named.begin(), named.end(), [&](const auto& counted) { return counted.first == name; });
  if (entry != named.end()) {
    ++entry->second;
  } else if (named.size() < REFUSAL_TALLY_LIMIT) {
    named.emplace_back(name, 1);
  } else {
    ++unnamed;
  }
}

// "3990 too many ..., 6 closed before ..., 2 for other reasons", the most frequent first.
std::string listed(Named named, std::uint64_t unnamed, std::string_view before, std::string_view others) {
  // stable_sort keeps equal counts in first-seen order. Names past REFUSAL_SUMMARY_NAMES are
  // folded with `unnamed` into the "others" part, which is omitted when zero.
  std::stable_sort(named.begin(), named.end(), [](const auto& left, const auto& right) { return left.second > right.second; });
  std::string text;
  std::uint64_t rest = unnamed;
  for (std::size_t index = 0; index < named.size(); ++index) {
    if (index >= REFUSAL_SUMMARY_NAMES) {
      rest += named[index].second;
      continue;
    }
    text += (index > 0 ? ", " : "") + std::to_string(named[index].second) + std::string(before) + named[index].first;
  }
  if (rest > 0) {
    text += (text.empty() ? "" : ", ") + std::to_string(rest) + std::string(others);
  }
  return text;
}

}  // namespace

std::string_view RefusalLog::things() const {
  return what_ == Refused::Connections ? "connections" : "datagrams";
}

std::string_view RefusalLog::verb() const {
  return what_ == Refused::Connections ? "refused" : "ignored";
}

std::string RefusalLog::soFar(std::uint64_t refusedSoFar) const {
  return " (" + std::to_string(refusedSoFar) + " " + std::string(things()) + " " + std::string(verb()) + " so far)";
}

std::vector<std::string> RefusalLog::refused(std::string_view peer, std::string_view reason, std::uint64_t refusedSoFar,
                                             TimePoint now) {
  std::vector<std::string> lines;
  if (intervalOver(now)) {
    // Refusals held back mean they are still coming: the next interval is summed up too.
    const bool goingOn = held_ > 0;
    if (goingOn) {
      // The summary reports the total up to the previous refusal; the current one is logged or
      // held afterwards.
      lines.push_back(summary(refusedSoFar - 1, now));
    }
    intervalStart_ = now;
    // After a summary the new interval begins with its one-by-one quota already used, so a
    // continuing flood stays summed up instead of producing another burst of single lines.
    linesThisInterval_ = goingOn ? REFUSALS_LOGGED_ONE_BY_ONE : 0;
  }
  if (linesThisInterval_ < REFUSALS_LOGGED_ONE_BY_ONE) {
    ++linesThisInterval_;
    lines.push_back(what_ == Refused::Connections
                        ? "refused the connection with " + std::string(peer) + ": " + std::string(reason) + soFar(refusedSoFar)
                        : "ignored a datagram: " + std::string(reason) + " (from " + std::string(peer) + ")" +
                              soFar(refusedSoFar));
    return lines;
  }
  ++held_;
  count(reasons_.named, reasons_.unnamed, reason);
  count(addresses_.named, addresses_.unnamed, peer.substr(0, peer.rfind(':')));
  return lines;
}

std::optional<std::string> RefusalLog::due(std::uint64_t refusedSoFar, TimePoint now) {
  // A summary is due only when something is held and its interval is over.
  if (held_ == 0 || !intervalOver(now)) {
    return std::nullopt;
  }
  std::string line = summary(refusedSoFar, now);
  intervalStart_ = now;
  linesThisInterval_ = REFUSALS_LOGGED_ONE_BY_ONE;
  return line;
}

bool RefusalLog::intervalOver(TimePoint now) const {
  // No interval yet, as at the first refusal, counts as over.
  return !intervalStart_ || now - *intervalStart_ >= REFUSAL_LOG_INTERVAL;
}

std::string RefusalLog::summary(std::uint64_t refusedSoFar, TimePoint now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *intervalStart_).count();
  std::string line = std::string(verb()) + " " + std::to_string(held_) + " more " + std::string(things()) + " in " +
                     std::to_string(seconds) + " s: " + listed(reasons_.named, reasons_.unnamed, " ", " for other reasons") +
                     "; " + listed(addresses_.named, addresses_.unnamed, " from ", " from other addresses") +
                     soFar(refusedSoFar);
  // The tallies are reset so the next summary counts only the refusals held after this one.
  held_ = 0;
  reasons_ = {};
  addresses_ = {};
  return line;
}

}  // namespace zorvi
