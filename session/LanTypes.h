#pragma once
// Names shared by the network endpoints and the sessions built on them.

#include <cstddef>
#include <cstdint>

namespace zorvi {

// The TCP listening port, the UDP port and the port every outgoing connection goes to.
inline constexpr std::uint16_t PORT_LAN = 18257;

// Bytes each TCP connection may hold waiting to be written. A peer that stops reading costs at most
// this much; a text longer than this is never sent.
inline constexpr std::size_t WRITE_QUEUE_LIMIT = std::size_t{4} << 20;

// What became of a text offered to a connection: queued, refused because the connection already
// holds enough unwritten (the caller keeps it), or refused because there is no such connection.
enum class SendOffer { Queued, Behind, Ended };

}  // namespace zorvi
