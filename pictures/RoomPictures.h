#pragma once
// The controller's side of the room view: listens on the picture port for the connections that
// controlled machines open beside their protocol connection, asks each for pictures while the
// wall or an enlarged view is open (one request per purpose at a time, the next one as soon as
// the answer is in: the machine paces them), has them decoded off the GUI thread and tells the
// view, and collects full screenshots one machine after another. Machines are known by their
// address, as the client list's rows know them. GUI thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pictures/AreaScaling.h"
#include "pictures/PictureDecoding.h"
#include "pictures/PictureMessages.h"
#include "session/EventGate.h"
#include "session/LanServer.h"

namespace zorvi {

class CollectedFiles;
class GuiThread;
class NetworkService;

using PictureClock = std::chrono::steady_clock;

// A machine with no answer for this long is shown stale.
inline constexpr std::chrono::milliseconds PICTURE_STALE_AFTER{3000};
// A request without an answer for this long is asked again (the first answer may have been lost
// with a connection, or the machine was stopped and comes back).
inline constexpr std::chrono::milliseconds PICTURE_ASK_AGAIN_AFTER{5000};
// A machine that sends no collected screenshot within this is named in the result.
inline constexpr std::chrono::milliseconds COLLECT_ANSWER_BOUND{10000};
inline constexpr std::uint16_t WALL_INTERVAL_MS = 400;
inline constexpr std::uint16_t ENLARGED_INTERVAL_MS = 200;
inline constexpr FittedSize ENLARGED_MAX_SIZE{1280, 1024};
// Bytes one picture message may have on the wire: live pictures are small JPEGs; a collected
// screenshot is lossless and may be large, and only the machine being collected may send one.
inline constexpr std::size_t LIVE_PICTURE_LIMIT = std::size_t{4} << 20;
inline constexpr std::size_t COLLECTED_PICTURE_LIMIT = std::size_t{256} << 20;

enum class PictureState {
  NoPictures,  // no picture connection from the machine, or it said its screen cannot be read
  Waiting,     // connected, no answer yet
  Live,
  Stale,       // no answer for PICTURE_STALE_AFTER
};

struct CollectionTarget {
  std::string address;
  std::string fileName;  // GBK, without the folder
};

struct CollectionResult {
  std::string folder;
  std::size_t saved = 0;
  std::vector<std::string> notSaved;  // addresses that sent nothing in time, or nothing usable, in the order asked
};

// What the room view shows. GUI thread.
class RoomPicturesView {
 public:
  virtual ~RoomPicturesView() = default;
  virtual void showPicture(const std::string& address, PicturePurpose purpose, const PixelImage& picture) = 0;
  virtual void collectionProgress(std::size_t done, std::size_t total) = 0;
  virtual void collectionFinished(const CollectionResult& result) = 0;
};

// What the controller keeps of one request on its way.
struct AskedPicture {
  std::uint32_t id = 0;
  PictureClock::time_point at;
};

// One picture connection from a machine.
struct PictureLink {
  PeerAddress peer;
  std::string address;
  PictureMessageReader reader{LIVE_PICTURE_LIMIT};
  std::map<PicturePurpose, AskedPicture> asked;  // requests without an answer yet
  std::optional<PictureClock::time_point> lastAnswer;
  bool screenUnreadable = false;  // the last answer was NoScreen
};

// A collection under way.
struct ScreenshotCollection {
  std::string folder;
  char separator = '\\';
  std::vector<CollectionTarget> targets;
  std::size_t current = 0;  // the target asked or being written
  std::optional<PictureClock::time_point> deadline;  // while its answer is awaited
  CollectionResult result;
};

class RoomPictures final : private LanServerEvents {
 public:
  // `files` and `view` must outlive this. `port`: PORT_PICTURES in the program.
  RoomPictures(NetworkService& network, GuiThread& gui, ImageDecoderMaker makeDecoder, CollectedFiles& files,
               RoomPicturesView& view, std::uint16_t port = PORT_PICTURES);
  ~RoomPictures() override;

  RoomPictures(const RoomPictures&) = delete;
  RoomPictures& operator=(const RoomPictures&) = delete;

  // Listens on the picture port. A port that cannot be bound is logged; the room view then shows
  // every machine without pictures, and nothing else changes.
  OpenResult open();
  std::uint16_t port() const { return server_.port(); }

  // Live pictures for the wall, each within `size`; `std::nullopt` stops them.
  void showWall(std::optional<FittedSize> size);
  // Live pictures of one machine, within ENLARGED_MAX_SIZE; empty `address` stops them.
  void enlarge(const std::string& address);

  PictureState state(const std::string& address, PictureClock::time_point now) const;

  // Asks every target in turn for its full screen and writes each into `folder` (made here) as it
  // comes; progress and the result go to the view. False when a collection is already running or
  // the folder cannot be made.
  bool collect(const std::string& folder, std::vector<CollectionTarget> targets, char separator);
  bool collecting() const { return collection_.has_value(); }
  // Gives up the collection under way (its view has gone): nothing more is asked and nothing more is
  // told to the view; what was written stays, and a screenshot already being written is finished.
  void stopCollecting();

  // Called by the view's timer a few times a second: asks again where answers are overdue and
  // moves a collection past a machine that did not answer in time.
  void tick(PictureClock::time_point now);

 private:
  void clientEntered(const PeerAddress& client) override;
  void dataArrived(const PeerAddress& client, const std::string& bytes) override;
  void clientLeft(const PeerAddress& client) override;

  PictureLink* linkOf(const std::string& address);
  const PictureLink* linkOf(const std::string& address) const;
  void answered(PictureLink& link, PictureAnswer answer);
  void ask(PictureLink& link, PicturePurpose purpose);
  void askWanted(PictureLink& link);
  bool wanted(const PictureLink& link, PicturePurpose purpose) const;
  void collectNext();
  void collectedOne(const std::string& address, bool written);

  CollectedFiles& files_;
  RoomPicturesView& view_;
  const std::uint16_t port_;
  std::map<PeerAddress, PictureLink> links_;
  std::map<std::string, PeerAddress> newestLink_;  // by address: a machine's latest connection
  std::optional<FittedSize> wall_;
  std::string enlarged_;
  std::uint32_t lastRequestId_ = 0;
  std::optional<ScreenshotCollection> collection_;
  std::shared_ptr<EventGate> decodedGate_;
  std::size_t droppedPictures_ = 0;
  PictureDecoding decoding_;
  LanServer server_;  // last: closed first, so no event reaches a half-destroyed view of it
};

}  // namespace zorvi
