#pragma once
// The controlled machine's picture thread: answers the controller's requests, each no sooner than
// its interval after the previous answer of the same purpose, with the screen as it is then:
// scaled down by area and JPEG-encoded for the live views (or "unchanged" when that picture would
// be the one sent last), the whole screen as PNG for a collection. Nothing is captured while no
// request waits. Grabbing, scaling and encoding never run on the GUI thread, so replayed input
// never waits for a picture.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "pictures/PictureMessages.h"
#include "pictures/PictureTools.h"
#include "pictures/ScreenChange.h"

namespace zorvi {

inline constexpr int WALL_JPEG_QUALITY = 70;
// A collected screenshot is written in slices of this size, each waiting for room in the
// connection's queue, so a picture larger than the queue still goes whole.
inline constexpr std::size_t PICTURE_SLICE_BYTES = std::size_t{1} << 20;
inline constexpr int PICTURE_SLICE_WAIT_SECONDS = 10;

class PictureWorker {
 public:
  // Queues bytes on the picture connection, waiting up to `waitSeconds` for room when given; true
  // when queued. Called on the picture thread.
  using Send = std::function<bool(std::string_view bytes, std::optional<int> waitSeconds)>;
  // The connection can no longer carry whole messages (a slice could not be queued): it must be
  // closed. Called on the picture thread.
  using Broken = std::function<void()>;

  PictureWorker(PictureToolsMaker makeTools, Send send, Broken broken);
  // Stops the thread (a picture being encoded is finished first) and joins it.
  ~PictureWorker();

  PictureWorker(const PictureWorker&) = delete;
  PictureWorker& operator=(const PictureWorker&) = delete;

  // Any thread. Replaces a request of the same purpose still waiting.
  void request(const PictureRequest& request);
  // Any thread. Drops the waiting requests and what was sent, for a new connection.
  void reset();

 private:
  struct Purpose {
    std::optional<PictureRequest> waiting;
    std::chrono::steady_clock::time_point lastAnswer{};
  };

  void run();
  // Under the lock: the waiting request due first, and when.
  std::optional<std::pair<PictureRequest, std::chrono::steady_clock::time_point>> nextDue() const;
  // Without the lock: the message answering `request`.
  std::string answer(const PictureRequest& request, PictureTools* tools);
  bool sendWhole(const std::string& message);

  const PictureToolsMaker makeTools_;
  const Send send_;
  const Broken broken_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<PicturePurpose, Purpose> purposes_;
  std::size_t generation_ = 0;  // raised by reset, so an answer made before it is not sent

  // The picture thread's own.
  std::map<PicturePurpose, ScreenChange> sent_;
  std::size_t sentGeneration_ = 0;

  std::thread thread_;
};

}  // namespace zorvi
