#include "TamperingRelay.h"

#include <asio/post.hpp>
#include <asio/write.hpp>
#include <algorithm>

namespace zorvi::lantest {

TamperingRelay::TamperingRelay(std::uint16_t targetPort, TamperPlan plan)
    : acceptor_(context_, asio::ip::tcp::endpoint(plan.listenAt, 0)),
      targetPort_(targetPort),
      plan_(std::move(plan)) {
  port_ = acceptor_.local_endpoint().port();
  acceptor_.async_accept(connecting_.socket, [this](const std::error_code& error) {
    if (!error) {
      accepted();
    }
  });
  thread_ = std::thread([this] { context_.run(); });
}

TamperingRelay::~TamperingRelay() {
  asio::post(context_, [this] {
    std::error_code ignored;
    acceptor_.close(ignored);
    closeBoth();
  });
  thread_.join();
}

std::string TamperingRelay::sentByConnecting() const {
  const std::lock_guard lock(recordMutex_);
  return record_;
}

void TamperingRelay::accepted() {
  std::error_code error;
  target_.socket.connect({asio::ip::address_v4::loopback(), targetPort_}, error);
  if (error) {
    closeBoth();
    return;
  }
  pump(connecting_, target_, true);
  pump(target_, connecting_, false);
}

void TamperingRelay::pump(Leg& from, Leg& to, bool fromConnecting) {
  from.socket.async_read_some(asio::buffer(from.buffer), [this, &from, &to, fromConnecting](
                                                             const std::error_code& error, std::size_t length) {
    if (error) {
      closeBoth();
      return;
    }
    std::string chunk(from.buffer.data(), length);
    if (fromConnecting) {
      chunk = tampered(std::move(chunk));
    }
    std::error_code writeError;
    asio::write(to.socket, asio::buffer(chunk), writeError);
    if (writeError || (fromConnecting && plan_.cutAfter && seen_ >= *plan_.cutAfter)) {
      closeBoth();
      return;
    }
    pump(from, to, fromConnecting);
  });
}

std::string TamperingRelay::tampered(std::string chunk) {
  const std::size_t start = seen_;
  seen_ += chunk.size();
  {
    const std::lock_guard lock(recordMutex_);
    record_ += chunk;
  }
  if (plan_.flipBitAt && *plan_.flipBitAt >= start && *plan_.flipBitAt < seen_) {
    chunk[*plan_.flipBitAt - start] = static_cast<char>(chunk[*plan_.flipBitAt - start] ^ 1);
  }
  if (plan_.overwrite) {
    const auto& [offset, bytes] = *plan_.overwrite;
    for (std::size_t index = 0; index < bytes.size(); ++index) {
      if (offset + index >= start && offset + index < seen_) {
        chunk[offset + index - start] = bytes[index];
      }
    }
  }
  if (plan_.cutAfter && seen_ > *plan_.cutAfter) {
    chunk.resize(*plan_.cutAfter > start ? *plan_.cutAfter - start : 0);
  }
  if (plan_.repeat) {
    const auto [begin, end] = *plan_.repeat;
    if (end > start && end <= start + chunk.size()) {
      const std::lock_guard lock(recordMutex_);
      chunk.insert(end - start, record_.substr(begin, end - begin));
    }
  }
  return chunk;
}

void TamperingRelay::closeBoth() {
  std::error_code ignored;
  connecting_.socket.close(ignored);
  target_.socket.close(ignored);
}

}  // namespace zorvi::lantest
