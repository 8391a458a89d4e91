#include "session/StreamConnection.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <chrono>
#include <utility>

#include "platform/Log.h"
#include "session/ConnectionEnds.h"
#include "session/KeyedRoom.h"

namespace zorvi {
namespace {

std::string peerText(const asio::ip::tcp::socket& socket) {
  std::error_code error;
  const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
  return error ? std::string("an unnamed peer") : peer.address().to_string() + ":" + std::to_string(peer.port());
}

}  // namespace

void WriteStarts::request(std::shared_ptr<StreamConnection> connection) {
  const std::lock_guard lock(mutex_);
  requested_.push_back(std::move(connection));
  if (holds_ == 0) {
    postLocked();
  }
}

void WriteStarts::hold() {
  const std::lock_guard lock(mutex_);
  ++holds_;
}

void WriteStarts::release() {
  const std::lock_guard lock(mutex_);
  if (--holds_ == 0 && !requested_.empty()) {
    postLocked();
  }
}

void WriteStarts::postLocked() {
  if (!posted_) {
    posted_ = true;
    asio::post(network_, [self = shared_from_this()] { self->startAll(); });
  }
}

void WriteStarts::startAll() {
  {
    const std::lock_guard lock(mutex_);
    starting_.swap(requested_);
    posted_ = false;
  }
  for (const std::shared_ptr<StreamConnection>& connection : starting_) {
    connection->writeNext();
  }
  starting_.clear();
}

StreamConnection::StreamConnection(asio::ip::tcp::socket socket, std::weak_ptr<WriteStarts> writeStarts,
                                   KeyedRoom* keyedRoom, ConnectionSide side)
    : socket_(std::move(socket)),
      peer_(peerText(socket_)),
      writeStarts_(std::move(writeStarts)),
      keyedRoom_(keyedRoom),
      side_(side),
      handshakeTimer_(socket_.get_executor()) {
  std::error_code ignored;
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);  // input events must not wait for Nagle
}

void StreamConnection::start(ReadyHandler onReady, DataHandler onData, EndHandler onEnd,
                             std::chrono::milliseconds handshakeBound) {
  onReady_ = std::move(onReady);
  onData_ = std::move(onData);
  onEnd_ = std::move(onEnd);
  if (keyedRoom_ == nullptr) {
    becomeReady();
    readNext();
    return;
  }
  keyed_ = std::make_unique<KeyedStream>(keyedRoom_->crypto(), keyedRoom_->key().connectionKey, side_,
                                         keyedRoom_->ownNonces(), connectionEnds(socket_, side_));
  std::string hello = keyed_->hello();
  if (hello.empty()) {
    refuse("the platform gave no random bytes for the handshake");
    return;
  }
  handshakeTimer_.expires_after(handshakeBound);
  handshakeTimer_.async_wait([self = shared_from_this(), handshakeBound](const std::error_code& cancelled) {
    if (!cancelled && !self->stopped() && !self->isReady()) {
      self->refuse("no proof of the room key within " + std::to_string(handshakeBound.count()) + " ms");
    }
  });
  queueUnsealed(std::move(hello));
  readNext();
}

bool StreamConnection::isReady() const {
  const std::lock_guard lock(mutex_);
  return ready_;
}

void StreamConnection::becomeReady() {
  readBuffer_.resize(READ_BUFFER_BYTES);
  {
    const std::lock_guard lock(mutex_);
    ready_ = true;
  }
  onReady_();
}

// The handshake's own messages go out as they are, ahead of every frame.
void StreamConnection::queueUnsealed(std::string bytes) {
  bool startWriting = false;
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) {
      return;
    }
    queuedBytes_ += bytes.size();
    queue_.push_back(std::move(bytes));
    startWriting = !std::exchange(writing_, true);
  }
  if (startWriting) {
    writeNext();
  }
}

void StreamConnection::refuse(std::string_view reason) {
  keyedRoom_->refuseConnection(peer_, reason);
  end();
}

SendOffer StreamConnection::offer(std::string_view text, std::size_t behindBytes) {
  const std::lock_guard lock(mutex_);
  if (stopped_ || !ready_) {
    return SendOffer::Ended;
  }
  const std::size_t wireBytes = keyed_ ? sealedSize(text.size()) : text.size();
  if (queuedBytes_ >= behindBytes || queuedBytes_ + wireBytes > WRITE_QUEUE_LIMIT) {
    return SendOffer::Behind;
  }
  return text.empty() || queueLocked(text, wireBytes) ? SendOffer::Queued : SendOffer::Ended;
}

bool StreamConnection::send(std::string_view text, std::optional<int> waitSeconds) {
  if (text.size() > WRITE_QUEUE_LIMIT) {
    logEvent("network", "a message of " + std::to_string(text.size()) + " bytes to " + peer_ +
                            " was not sent: longer than the write queue");
    return false;
  }
  std::unique_lock lock(mutex_);
  if (stopped_ || !ready_) {
    return false;
  }
  if (text.empty()) {
    return true;
  }
  const std::size_t wireBytes = keyed_ ? sealedSize(text.size()) : text.size();
  const auto hasRoom = [&] { return stopped_ || queuedBytes_ + wireBytes <= WRITE_QUEUE_LIMIT; };
  if (!hasRoom()) {
    if (!waitSeconds || *waitSeconds <= 0 ||
        !roomMade_.wait_for(lock, std::chrono::seconds(*waitSeconds), hasRoom)) {
      logEvent("network", "a message of " + std::to_string(text.size()) + " bytes to " + peer_ +
                              " was dropped: its write queue is full (the peer does not read)");
      return false;
    }
    if (stopped_) {
      return false;
    }
  }
  return queueLocked(text, wireBytes);
}

bool StreamConnection::queueLocked(std::string_view text, std::size_t wireBytes) {
  if (!writing_) {
    const std::shared_ptr<WriteStarts> writeStarts = writeStarts_.lock();
    if (!writeStarts) {
      return false;
    }
    writing_ = true;
    writeStarts->request(shared_from_this());
  }
  if (keyed_) {
    std::string frames = keyed_->seal(text);
    if (frames.empty()) {
      logEvent("room key", "a message to " + peer_ + " was not sent: the platform could not seal it");
      return false;
    }
    queue_.push_back(std::move(frames));
  } else {
    queue_.emplace_back(text);
  }
  queuedBytes_ += wireBytes;
  return true;
}

void StreamConnection::stop() {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_) {
      return;
    }
    stopped_ = true;
    // Texts being written stay until their write completes: the socket may still read them.
    for (auto text = queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_); text != queue_.end(); ++text) {
      queuedBytes_ -= text->size();
    }
    queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(inFlight_), queue_.end());
  }
  roomMade_.notify_all();
  onReady_ = nullptr;
  onData_ = nullptr;
  onEnd_ = nullptr;
  handshakeTimer_.cancel();
  std::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

void StreamConnection::bytesTaken(std::size_t count) {
  if (!readBacklog_.taken(count)) {
    return;
  }
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    if (!self->stopped()) {
      self->readNext();
    }
  });
}

bool StreamConnection::stopped() const {
  const std::lock_guard lock(mutex_);
  return stopped_;
}

void StreamConnection::readNext() {
  // Until the peer has proven the key, no more than the rest of its hello and proof is read.
  const asio::mutable_buffer into = readBuffer_.empty()
                                        ? asio::buffer(handshakeBuffer_.data(), keyed_->handshakeBytesWanted())
                                        : asio::buffer(readBuffer_);
  socket_.async_read_some(into, [self = shared_from_this(), read = static_cast<const char*>(into.data())](
                                    const std::error_code& error, std::size_t length) {
    if (self->stopped()) {
      return;
    }
    if (length > 0 && !self->takeIn(std::string_view(read, length))) {
      return;
    }
    if (error) {
      if (self->keyed_ && !self->isReady()) {
        self->refuse("closed before proving the room key (" + error.message() + ")");
        return;
      }
      logEvent("network", "the connection with " + self->peer_ + " ended: " + error.message());
      self->end();
      return;
    }
    if (self->readBacklog_.mayReadOn()) {
      self->readNext();
    }
  });
}

bool StreamConnection::takeIn(std::string_view bytes) {
  if (!keyed_) {
    handOver(std::string(bytes));
    return true;
  }
  KeyedStream::Received received = keyed_->receive(bytes);
  if (!received.reply.empty()) {
    queueUnsealed(std::move(received.reply));
  }
  if (received.failed) {
    refuse(keyed_->failure());
    return false;
  }
  if (received.becameReady) {
    handshakeTimer_.cancel();
    becomeReady();
  }
  if (!received.plaintext.empty()) {
    handOver(std::move(received.plaintext));
  }
  return !stopped();
}

void StreamConnection::handOver(std::string bytes) {
  readBacklog_.handedOver(bytes.size());
  onData_(std::move(bytes));
}

void StreamConnection::writeNext() {
  {
    const std::lock_guard lock(mutex_);
    if (stopped_ || queue_.empty()) {
      writing_ = false;
      return;
    }
    // Texts pushed later by other threads do not move these: a deque keeps its elements in place.
    inFlight_ = std::min(queue_.size(), MAX_GATHERED_TEXTS);
    writeBuffers_.clear();
    for (std::size_t index = 0; index < inFlight_; ++index) {
      writeBuffers_.push_back(asio::buffer(queue_[index]));
    }
  }
  asio::async_write(socket_, writeBuffers_,
                    [self = shared_from_this()](const std::error_code& error, std::size_t) {
                      self->writeDone(error);
                    });
}

void StreamConnection::writeDone(const std::error_code& error) {
  // A failed write ends the connection before its texts make room: a send waiting for that room
  // must learn that the connection is gone, not queue a text that will never be written.
  if (error) {
    if (!stopped()) {
      logEvent("network", "writing to " + peer_ + " failed: " + error.message());
    }
    end();
  }
  {
    const std::lock_guard lock(mutex_);
    for (; inFlight_ > 0; --inFlight_) {
      queuedBytes_ -= queue_.front().size();
      queue_.pop_front();
    }
  }
  roomMade_.notify_all();
  writeNext();
}

void StreamConnection::end() {
  if (stopped()) {
    return;
  }
  EndHandler onEnd = std::move(onEnd_);
  const bool wasReady = isReady();
  stop();
  onEnd(wasReady);
}

}  // namespace zorvi
