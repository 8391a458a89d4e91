#pragma once
// One open TCP connection of LanServer or LanClient: reads on the network thread and hands every
// block read to its owner; writes the texts queued by send, in order, one gathered write at a
// time. The queue is bounded, so a peer that stops reading holds at most WRITE_QUEUE_LIMIT bytes
// and never delays another connection. Reading is bounded too (ReadBacklog): a peer that sends
// faster than the GUI thread takes the bytes apart is held back by TCP.
// In a keyed room the connection first runs the room key's handshake and then carries the same
// bytes inside frames (roomkey/KeyedStream.h); its owner sees only proven, opened protocol bytes.
// Until the peer has proven the key it reads only the handshake's bytes, into a buffer of their
// size: the read buffer proper is made once the connection is ready.
// Lives by shared_ptr: every pending operation holds it.

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "roomkey/KeyedStream.h"
#include "session/LanTypes.h"
#include "session/ReadBacklog.h"

namespace zorvi {

class KeyedRoom;
class StreamConnection;

// How long an accepted connection of a keyed room may take to prove the key.
inline constexpr std::chrono::milliseconds HANDSHAKE_BOUND{3000};

// Hands the writes that sending threads start over to the network thread in batches: one text sent
// to a hundred idle connections wakes the network thread once, not a hundred times. One per
// endpoint, owned by it; its connections refer to it weakly, so that a start still waiting when
// the network thread stops cannot keep a connection and its endpoint alive in a cycle.
class WriteStarts : public std::enable_shared_from_this<WriteStarts> {
 public:
  explicit WriteStarts(asio::any_io_executor network) : network_(std::move(network)) {}

  // Any thread: `connection` has texts queued and no write running.
  void request(std::shared_ptr<StreamConnection> connection);

  // Any thread. While held, requests wait; the release hands them over in one wake-up. One event
  // sent to a hundred machines would otherwise wake the network thread again and again while the
  // sending thread is still at it.
  void hold();
  void release();

 private:
  void postLocked();
  void startAll();  // network thread

  const asio::any_io_executor network_;
  std::mutex mutex_;
  int holds_ = 0;
  bool posted_ = false;
  std::vector<std::shared_ptr<StreamConnection>> requested_;
  std::vector<std::shared_ptr<StreamConnection>> starting_;  // network thread only
};

class StreamConnection : public std::enable_shared_from_this<StreamConnection> {
 public:
  using ReadyHandler = std::function<void()>;
  using DataHandler = std::function<void(std::string bytes)>;
  using EndHandler = std::function<void(bool wasReady)>;

  // Without `keyedRoom` the connection speaks the open protocol; with one it opens with the
  // handshake of `side`.
  StreamConnection(asio::ip::tcp::socket socket, std::weak_ptr<WriteStarts> writeStarts,
                   KeyedRoom* keyedRoom = nullptr, ConnectionSide side = ConnectionSide::Accepting);

  // Network thread. Starts reading. `onReady` runs once the connection carries protocol bytes: at
  // once in an open room, once the peer proved the key in a keyed one (within `handshakeBound`,
  // else the connection is refused). `onData` gets the protocol bytes as they come; `onEnd` runs
  // once when the peer closes, the connection fails or is refused, and says whether `onReady` ran.
  // None runs after stop().
  void start(ReadyHandler onReady, DataHandler onData, EndHandler onEnd,
             std::chrono::milliseconds handshakeBound = HANDSHAKE_BOUND);

  // Network thread: whether `onReady` has run.
  bool isReady() const;

  // Any thread: `count` bytes that `onData` handed over have been taken off the way to the GUI
  // thread.
  void bytesTaken(std::size_t count);

  // Any thread except the network thread. Queues the whole text or nothing (sealed into frames in
  // a keyed room). False before the connection is ready. Zero bytes on a ready connection: true. When the queue has no room for the text: without a wait,
  // false at once; with one, waits up to that many seconds for room, false if none comes.
  // False once the connection or its endpoint has ended. A text longer than the whole queue never
  // fits.
  bool send(std::string_view text, std::optional<int> waitSeconds);

  // Any thread except the network thread. Queues the whole text unless `behindBytes` or more are
  // queued and not yet written (Behind: nothing queued, nothing logged: the caller keeps the text),
  // or the connection is not ready or has ended (Ended).
  SendOffer offer(std::string_view text, std::size_t behindBytes);

  // Network thread. Closes the socket; waiting senders return false, queued texts are dropped.
  // Harmless when already stopped.
  void stop();

 private:
  friend class WriteStarts;

  void readNext();
  bool takeIn(std::string_view bytes);  // false once the connection ended
  void handOver(std::string bytes);
  void becomeReady();
  void queueUnsealed(std::string bytes);
  // Queues `text` with the lock held and the room for it checked; false when it cannot be sealed.
  bool queueLocked(std::string_view text, std::size_t wireBytes);
  void refuse(std::string_view reason);
  void writeNext();
  void writeDone(const std::error_code& error);
  void end();
  bool stopped() const;

  static constexpr std::size_t MAX_GATHERED_TEXTS = 64;
  static constexpr std::size_t READ_BUFFER_BYTES = 16384;

  asio::ip::tcp::socket socket_;
  const std::string peer_;  // "address:port", for the diagnostic log
  const std::weak_ptr<WriteStarts> writeStarts_;
  KeyedRoom* const keyedRoom_;
  const ConnectionSide side_;
  asio::steady_timer handshakeTimer_;
  // Reading side on the network thread; sealing under `mutex_` once `ready_`.
  std::unique_ptr<KeyedStream> keyed_;
  std::array<char, HELLO_BYTES + PROOF_BYTES> handshakeBuffer_{};  // network thread, until ready
  std::vector<char> readBuffer_;  // network thread, once ready
  ReadyHandler onReady_;  // network thread only, like onData_ and onEnd_
  DataHandler onData_;
  EndHandler onEnd_;
  std::vector<asio::const_buffer> writeBuffers_;  // network thread only

  ReadBacklog readBacklog_;

  mutable std::mutex mutex_;  // guards the members below, shared with the sending threads
  std::condition_variable roomMade_;
  std::deque<std::string> queue_;  // the first `inFlight_` texts are being written
  std::size_t queuedBytes_ = 0;
  std::size_t inFlight_ = 0;
  bool writing_ = false;
  bool ready_ = false;
  bool stopped_ = false;
};

}  // namespace zorvi
