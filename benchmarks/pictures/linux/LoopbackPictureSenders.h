#pragma once
// Controlled machines for the controller's benchmarks: picture connections to a RoomPictures over
// loopback, each from an address of its own (SenderAddresses.h), answering its requests as a
// machine's PictureSource does: the greeting, then one answer per request, no sooner than the
// request's interval after that machine's previous answer. Each answer is the machine's next
// screen, scaled by area to the size asked and JPEG-encoded at the wall's quality beforehand (once
// per screen and size), so the machines cost next to nothing and every picture the controller gets
// differs from that machine's previous one. One thread, one poll loop.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pictures/PixelImage.h"
#include "pictures/linux/LinuxImageEncoder.h"

namespace zorvi::bench {

struct SentPictures {
  std::size_t pictures = 0;
  std::size_t bytes = 0;
};

class LoopbackPictureSenders {
 public:
  // `screens`: what the machines show, in turn, each machine starting at a screen of its own.
  explicit LoopbackPictureSenders(std::vector<PixelImage> screens);

  // Connects `count` machines to 127.0.0.1:`port` (a refused connect is tried again for a while:
  // the controller may still be starting) and answers until the controller has closed every
  // connection or `bound` has passed. Nothing when a machine could not connect.
  std::optional<SentPictures> run(std::uint16_t port, std::size_t count, std::chrono::seconds bound);

 private:
  // The JPEG of screen `index` within `maxWidth` x `maxHeight`, and its size.
  struct Encoded {
    int width = 0;
    int height = 0;
    std::string jpeg;
  };
  const Encoded& encoded(std::size_t index, int maxWidth, int maxHeight);

  std::vector<PixelImage> screens_;
  LinuxImageEncoder encoder_;
  std::map<std::pair<int, int>, std::vector<Encoded>> bySize_;
};

}  // namespace zorvi::bench
