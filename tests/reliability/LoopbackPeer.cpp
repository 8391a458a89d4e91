/*
 * Raw loopback TCP endpoints for the fault tests, and a parser for what such an endpoint received.
 * Every socket is non-blocking: write and readUntil loop over send and recv, and on EAGAIN they
 * wait in waitFor, which polls against one deadline fixed at the start of the call. readUntil sets
 * closedByOtherSide_ on end of stream or error, and a set flag stops every later read.
 * takeApartMessages splits bytes by the envelope markers alone.
 */
#include "tests/reliability/LoopbackPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "protocol/Markers.h"

namespace zorvi::test {
namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopbackAddress(const std::string& address, std::uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
  return socketAddress;
}

void makeNonBlocking(int socket) { fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK); }

// Clamps the time left to 0..60000 ms so it fits poll's int timeout; a past deadline gives 0, so
// poll checks readiness once without blocking.
int remainingMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

}  // namespace

std::optional<LoopbackPeer> LoopbackPeer::connect(std::uint16_t port, const std::string& source,
                                                  std::optional<int> receiveBufferBytes) {
  LoopbackPeer peer(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (peer.socket_ < 0) {
    return std::nullopt;
  }
  if (receiveBufferBytes) {
    // Set before connect, so the buffer size is already in place when the handshake advertises the
    // receive window.
    setsockopt(peer.socket_, SOL_SOCKET, SO_RCVBUF, &*receiveBufferBytes, sizeof *receiveBufferBytes);
  }
  // Port 0 lets the kernel pick the source port; the chosen 127.x.y.z source is what distinguishes
  // this peer's address.
  const sockaddr_in from = loopbackAddress(source, 0);
  if (bind(peer.socket_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
    return std::nullopt;
  }
  makeNonBlocking(peer.socket_);
  const sockaddr_in to = loopbackAddress("127.0.0.1", port);
  // A non-blocking connect normally fails with EINPROGRESS, and its outcome is known only once the
  // socket turns writable, hence the wait and the SO_ERROR check below.
  if (::connect(peer.socket_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    return std::nullopt;
  }
  if (!peer.waitFor(POLLOUT, Clock::now() + PEER_WAIT)) {
    return std::nullopt;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the deferred connect result, for example ECONNREFUSED when nothing listens on
  // `port`.
  getsockopt(peer.socket_, SOL_SOCKET, SO_ERROR, &error, &length);
  if (error != 0) {
    return std::nullopt;
  }
  return peer;
}

// LoopbackListener::accept passes only SOCK_CLOEXEC to accept4, so accepted sockets arrive
// blocking; write and readUntil depend on EAGAIN, so the constructor makes every peer
// non-blocking.
LoopbackPeer::LoopbackPeer(int socket) : socket_(socket) {
  if (socket_ >= 0) {
    makeNonBlocking(socket_);
  }
}

// The moved-from peer keeps -1, so its destructor closes nothing and one object owns the
// descriptor.
LoopbackPeer::LoopbackPeer(LoopbackPeer&& other) noexcept
    : socket_(std::exchange(other.socket_, -1)), closedByOtherSide_(other.closedByOtherSide_) {}

LoopbackPeer& LoopbackPeer::operator=(LoopbackPeer&& other) noexcept {
  if (this != &other) {
    close();
    socket_ = std::exchange(other.socket_, -1);
    closedByOtherSide_ = other.closedByOtherSide_;
  }
  return *this;
}

LoopbackPeer::~LoopbackPeer() { close(); }

PeerAddress LoopbackPeer::address() const {
  sockaddr_in local{};
  socklen_t length = sizeof local;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
  return {ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)};
}

// Any reported event counts, POLLERR or POLLHUP too, so the caller retries its operation to learn
// the outcome; EINTR polls again with the time still left.
bool LoopbackPeer::waitFor(short events, Clock::time_point deadline) const {
  pollfd watched{socket_, events, 0};
  for (;;) {
    const int ready = poll(&watched, 1, remainingMilliseconds(deadline));
    if (ready > 0) {
      return true;
    }
    if (ready == 0 || errno != EINTR) {
      return false;
    }
  }
}

bool LoopbackPeer::write(std::string_view bytes, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns writing to a closed connection into an EPIPE failure, which returns
    // false, rather than a SIGPIPE.
    const ssize_t written = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // A full send buffer, for instance when the other side stops reading, waits for room until the
    // deadline shared by all chunks.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!waitFor(POLLOUT, deadline)) {
        return false;
      }
      continue;
    }
    return false;
  }
  return true;
}

std::string LoopbackPeer::readUntil(const std::function<bool(std::string_view)>& enough,
                                    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string bytes;
  char buffer[65536];
  // `enough` is tested before the first recv, so a predicate already true on empty input returns
  // without reading.
  while (!enough(bytes) && !closedByOtherSide_) {
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
    if (got > 0) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0) {
      closedByOtherSide_ = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!waitFor(POLLIN, deadline)) {
        break;
      }
    } else {
      closedByOtherSide_ = true;  // reset
    }
  }
  return bytes;
}

std::string LoopbackPeer::readWaiting() {
  // With a zero limit waitFor polls with timeout 0, so reading ends at the first EAGAIN.
  return readUntil([](std::string_view) { return false; }, std::chrono::milliseconds(0));
}

void LoopbackPeer::close() {
  if (socket_ >= 0) {
    ::close(std::exchange(socket_, -1));
  }
}

void LoopbackPeer::abort() {
  if (socket_ >= 0) {
    // Lingering on with a zero timeout makes close send a reset and discard unsent data.
    const linger resetOnClose{1, 0};
    setsockopt(socket_, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
    close();
  }
}

LoopbackListener::LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  // Binding port 0 takes an ephemeral port, which getsockname then reads back.
  const sockaddr_in address = loopbackAddress("127.0.0.1", 0);
  bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  listen(socket_, SOMAXCONN);
  makeNonBlocking(socket_);
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(socket_); }

std::optional<LoopbackPeer> LoopbackListener::accept(std::chrono::milliseconds limit) {
  pollfd watched{socket_, POLLIN, 0};
  if (poll(&watched, 1, remainingMilliseconds(Clock::now() + limit)) <= 0) {
    return std::nullopt;
  }
  const int accepted = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
  if (accepted < 0) {
    return std::nullopt;
  }
  return LoopbackPeer(accepted);
}

// Layout per piece: front, 13 timestamp characters (counted, not checked as digits), inner
// separator, body, back. An empty body gives a piece of exactly bodyStart + back.size() bytes and
// yields "".
ReceivedMessages takeApartMessages(std::string_view bytes) {
  ReceivedMessages received;
  constexpr std::size_t TIMESTAMP_DIGITS = 13;
  const std::string front = std::string(MARK_MESSAGE_HEAD).append(MARK_TEXT_HEAD);
  const std::string back = std::string(MARK_TEXT_TAIL).append(MARK_MESSAGE_TAIL);
  for (std::size_t end = bytes.find(MARK_MESSAGE_SEP); end != std::string_view::npos;
       end = bytes.find(MARK_MESSAGE_SEP)) {
    const std::string_view piece = bytes.substr(0, end);
    bytes.remove_prefix(end + MARK_MESSAGE_SEP.size());
    const std::size_t bodyStart = front.size() + TIMESTAMP_DIGITS + MARK_TEXT_INNER_SEP.size();
    const bool whole = piece.size() >= bodyStart + back.size() && piece.starts_with(front) &&
                       piece.substr(front.size() + TIMESTAMP_DIGITS).starts_with(MARK_TEXT_INNER_SEP) &&
                       piece.ends_with(back);
    if (!whole) {
      ++received.malformedPieces;
      continue;
    }
    received.bodies.emplace_back(piece.substr(bodyStart, piece.size() - bodyStart - back.size()));
  }
  // Whatever follows the last separator, possibly a partial message, is kept as unfinished.
  received.unfinished = bytes;
  return received;
}

}  // namespace zorvi::test
