#include "benchmarks/pictures/linux/LoopbackPictureSenders.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <variant>

#include "benchmarks/pictures/SenderAddresses.h"
#include "pictures/AreaScaling.h"
#include "pictures/PictureMessages.h"
#include "pictures/PictureWorker.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t REQUEST_LIMIT = 64;
constexpr auto CONNECT_BOUND = std::chrono::seconds(60);
constexpr auto CONNECT_RETRY = std::chrono::milliseconds(200);
constexpr auto LONGEST_POLL = std::chrono::milliseconds(100);

struct Machine {
  UniqueFd socket;
  PictureMessageReader reader{REQUEST_LIMIT};
  std::string unsent;
  std::optional<PictureRequest> waiting;
  Clock::time_point lastAnswer{};
  std::size_t nextScreen = 0;
};

sockaddr_in loopback(const std::string& address, std::uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
  return socketAddress;
}

// A connection from `source` to 127.0.0.1:`port`, tried again while it is refused.
UniqueFd connectFrom(const std::string& source, std::uint16_t port, Clock::time_point deadline) {
  while (true) {
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in from = loopback(source, 0);
    const sockaddr_in to = loopback("127.0.0.1", port);
    if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      return UniqueFd();
    }
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
      const int on = 1;
      setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      fcntl(socket.get(), F_SETFL, fcntl(socket.get(), F_GETFL) | O_NONBLOCK);
      return socket;
    }
    if (errno != ECONNREFUSED || Clock::now() + CONNECT_RETRY > deadline) {
      return UniqueFd();
    }
    std::this_thread::sleep_for(CONNECT_RETRY);
  }
}

// Writes what the socket takes now; false when the connection is gone.
bool flush(Machine& machine) {
  while (!machine.unsent.empty()) {
    const ssize_t written =
        ::send(machine.socket.get(), machine.unsent.data(), machine.unsent.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (written < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    machine.unsent.erase(0, static_cast<std::size_t>(written));
  }
  return true;
}

// Reads what has come; false when the controller closed the connection or broke the channel.
bool readRequests(Machine& machine) {
  char buffer[4096];
  while (true) {
    const ssize_t got = ::recv(machine.socket.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (got == 0) {
      return false;
    }
    if (got < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    for (PictureMessage& message : machine.reader.take(std::string_view(buffer, static_cast<std::size_t>(got)))) {
      if (const auto* request = std::get_if<PictureRequest>(&message)) {
        machine.waiting = *request;
      }
    }
    if (machine.reader.refused()) {
      return false;
    }
  }
}

}  // namespace

LoopbackPictureSenders::LoopbackPictureSenders(std::vector<PixelImage> screens) : screens_(std::move(screens)) {}

const LoopbackPictureSenders::Encoded& LoopbackPictureSenders::encoded(std::size_t index, int maxWidth,
                                                                       int maxHeight) {
  std::vector<Encoded>& encodings = bySize_[{maxWidth, maxHeight}];
  if (encodings.empty()) {
    for (const PixelImage& screen : screens_) {
      const PixelImage scaled = scaleByArea(screen, fitWithin(screen.width, screen.height, maxWidth, maxHeight));
      encodings.push_back({scaled.width, scaled.height, encoder_.encode(scaled, ImageFormat::Jpeg, WALL_JPEG_QUALITY)});
    }
  }
  return encodings[index % encodings.size()];
}

std::optional<SentPictures> LoopbackPictureSenders::run(std::uint16_t port, std::size_t count,
                                                        std::chrono::seconds bound) {
  if (screens_.empty() || count > MAX_SENDERS) {
    return std::nullopt;
  }
  std::vector<Machine> machines(count);
  const Clock::time_point connectDeadline = Clock::now() + CONNECT_BOUND;
  for (std::size_t index = 0; index < count; ++index) {
    machines[index].socket = connectFrom(senderAddress(index), port, connectDeadline);
    if (!machines[index].socket) {
      return std::nullopt;
    }
    machines[index].unsent = PICTURE_GREETING;
    machines[index].nextScreen = index;
  }

  SentPictures sent;
  const Clock::time_point end = Clock::now() + bound;
  std::vector<pollfd> waits;
  std::vector<Machine*> polled;
  while (Clock::now() < end) {
    const Clock::time_point now = Clock::now();
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(LONGEST_POLL);
    for (Machine& machine : machines) {
      if (!machine.socket || !machine.waiting || !machine.unsent.empty()) {
        continue;
      }
      const PictureRequest& request = *machine.waiting;
      const Clock::time_point due = machine.lastAnswer + std::chrono::milliseconds(request.intervalMs);
      if (now < due) {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(due - now));
        continue;
      }
      PictureAnswer answer;
      answer.id = request.id;
      answer.purpose = request.purpose;
      if (request.purpose == PicturePurpose::Collect) {
        answer.kind = PictureAnswer::Kind::NoScreen;  // the benchmarks measure live pictures only
      } else {
        const PixelImage& screen = screens_[machine.nextScreen % screens_.size()];
        const Encoded& picture = encoded(machine.nextScreen++, request.maxWidth, request.maxHeight);
        answer.format = PictureFormat::Jpeg;
        answer.width = static_cast<std::uint16_t>(picture.width);
        answer.height = static_cast<std::uint16_t>(picture.height);
        answer.screenWidth = static_cast<std::uint16_t>(screen.width);
        answer.screenHeight = static_cast<std::uint16_t>(screen.height);
        answer.encoded = picture.jpeg;
        ++sent.pictures;
        sent.bytes += picture.jpeg.size();
      }
      machine.unsent = encodePictureMessage(answer);
      machine.waiting.reset();
      machine.lastAnswer = now;
    }

    waits.clear();
    polled.clear();
    for (Machine& machine : machines) {
      if (machine.socket && !flush(machine)) {
        machine.socket.reset();
      }
      if (machine.socket) {
        waits.push_back({machine.socket.get(), static_cast<short>(POLLIN | (machine.unsent.empty() ? 0 : POLLOUT)), 0});
        polled.push_back(&machine);
      }
    }
    if (waits.empty()) {
      break;  // the controller closed every connection
    }
    if (::poll(waits.data(), waits.size(), static_cast<int>(wait.count())) < 0 && errno != EINTR) {
      break;
    }
    for (std::size_t index = 0; index < waits.size(); ++index) {
      if ((waits[index].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readRequests(*polled[index])) {
        polled[index]->socket.reset();
      }
    }
  }
  return sent;
}

}  // namespace zorvi::bench
