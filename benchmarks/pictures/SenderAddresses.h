#pragma once
// Where the controller benchmarks' loopback machines connect from: an address each, 127.0.0.10
// onwards, since the controller knows a machine by its address (as the client list's rows do), so
// machines that shared one would be taken for one machine.

#include <cstddef>
#include <string>

namespace zorvi::bench {

inline constexpr std::size_t FIRST_SENDER_HOST = 10;
inline constexpr std::size_t MAX_SENDERS = 240;

inline std::string senderAddress(std::size_t index) { return "127.0.0." + std::to_string(FIRST_SENDER_HOST + index); }

}  // namespace zorvi::bench
