#pragma once
// The two ends of a TCP connection as its socket sees them, for the keyed handshake's proofs.

#include <asio/ip/tcp.hpp>

#include "roomkey/KeyedHandshake.h"

namespace zorvi {

// This socket's own address and its peer's, placed by `side`. An end that cannot be named (the
// socket is gone, or not IPv4) reads 0, which the peer's view never matches.
ConnectionEnds connectionEnds(const asio::ip::tcp::socket& socket, ConnectionSide side);

}  // namespace zorvi
