#include "session/ConnectionEnds.h"

namespace zorvi {
namespace {

std::uint32_t addressOf(const asio::ip::tcp::endpoint& end, const std::error_code& error) {
  return !error && end.address().is_v4() ? end.address().to_v4().to_uint() : 0;
}

}  // namespace

ConnectionEnds connectionEnds(const asio::ip::tcp::socket& socket, ConnectionSide side) {
  std::error_code localError;
  std::error_code peerError;
  const std::uint32_t own = addressOf(socket.local_endpoint(localError), localError);
  const std::uint32_t peer = addressOf(socket.remote_endpoint(peerError), peerError);
  return side == ConnectionSide::Connecting ? ConnectionEnds{own, peer} : ConnectionEnds{peer, own};
}

}  // namespace zorvi
