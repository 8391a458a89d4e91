#pragma once
// One connection's byte stream in a keyed room, as its endpoint sees it: the handshake first
// (KeyedHandshake), then the protocol's bytes sealed into frames one way and opened the other
// (Frames.h). The endpoint writes what `hello` and `receive` give it to the peer unchanged, and
// hands on only the plaintext `receive` returns once the stream is ready.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "roomkey/Frames.h"
#include "roomkey/KeyedHandshake.h"

namespace zorvi {

class KeyedStream {
 public:
  // `crypto` and `ownNonces` must outlive the stream; `ends` as this side's socket sees them.
  KeyedStream(Crypto& crypto, std::string connectionKey, ConnectionSide side, OwnNonces& ownNonces,
              ConnectionEnds ends);

  // This side's hello, to be written before anything else; empty when the platform fails.
  std::string hello();

  struct Received {
    std::string reply;      // to write now, before any frame (this side's proof)
    std::string plaintext;  // protocol bytes to hand on, in order
    bool becameReady = false;  // the peer proved the key: frames may be sent from now on
    bool failed = false;       // close at once; nothing of this call is handed on
  };
  // The reading side: every block as read, in order. Nothing more is taken once it failed.
  Received receive(std::string_view bytes);

  // How many more bytes the peer's hello and proof take: what the endpoint reads at most until
  // the stream is ready, so that an unproven peer never costs more than a handshake's bytes of
  // reading. 0 once ready or failed.
  std::size_t handshakeBytesWanted() const;

  // Frames carrying `text`, to be written in the order sealed. Only once ready; one thread at a
  // time. Empty when the platform fails.
  std::string seal(std::string_view text);

  // Why it failed, in English for the diagnostic log.
  std::string failure() const;

 private:
  Crypto& crypto_;
  KeyedHandshake handshake_;
  std::optional<FrameSealer> sealer_;
  std::optional<FrameOpener> opener_;
  std::size_t handshakeBytesRead_ = 0;
  bool failed_ = false;
};

}  // namespace zorvi
