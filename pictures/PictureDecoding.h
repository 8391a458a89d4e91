#pragma once
// The controller's decoding thread: live pictures are decoded here, off the GUI thread that runs
// the input hooks, and handed to the GUI thread decoded. Per machine and purpose only the newest
// picture waits; one that arrives while an older waits replaces it, so a controller that falls
// behind shows the newest screen, never a backlog. Collected screenshots are checked here (they
// must decode, at the size their machine gave) and written to their file, one at a time.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "pictures/ImageCodec.h"
#include "pictures/PictureMessages.h"

namespace zorvi {

class CollectedFiles;

// Made once, on the decoding thread; nothing when the platform gives no decoder (every picture
// then counts as undecodable).
using ImageDecoderMaker = std::function<std::unique_ptr<ImageDecoder>()>;

// Live pictures may have at most this many pixels (the enlarged view is 1280 wide); collected ones
// up to a 16K screen.
inline constexpr long long LIVE_PICTURE_MAX_PIXELS = 1280LL * 1024;
inline constexpr long long COLLECTED_PICTURE_MAX_PIXELS = 15360LL * 8640;

class PictureDecoding {
 public:
  // Called on the decoding thread with each live picture decoded.
  using Decoded = std::function<void(const std::string& address, PicturePurpose purpose, PixelImage picture)>;
  // Called on the decoding thread for a picture that did not decode or did not match its header.
  using Undecodable = std::function<void(const std::string& address, PicturePurpose purpose)>;
  // Called on the decoding thread once a collected screenshot is written, or could not be.
  using Written = std::function<void(const std::string& address, bool written)>;

  PictureDecoding(ImageDecoderMaker makeDecoder, CollectedFiles& files, Decoded decoded, Undecodable undecodable,
                  Written written);
  // Finishes the picture at hand, drops the waiting ones and joins the thread.
  ~PictureDecoding();

  PictureDecoding(const PictureDecoding&) = delete;
  PictureDecoding& operator=(const PictureDecoding&) = delete;

  // Any thread: a live picture (Wall or Enlarged) from the machine at `address`.
  void decode(const std::string& address, PictureAnswer picture);
  // Any thread: a collected screenshot, to be checked and written to `path` (GBK).
  void write(const std::string& address, PictureAnswer picture, std::string path);

 private:
  struct Collected {
    std::string address;
    PictureAnswer picture;
    std::string path;
  };

  void run();
  void decodeOne(const std::string& address, const PictureAnswer& picture, ImageDecoder* decoder);
  void writeOne(const Collected& collected, ImageDecoder* decoder);

  const ImageDecoderMaker makeDecoder_;
  CollectedFiles& files_;
  const Decoded decoded_;
  const Undecodable undecodable_;
  const Written written_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::pair<std::string, PicturePurpose>, PictureAnswer> live_;
  std::deque<Collected> collected_;
  std::thread thread_;
};

// Whether `image` is what `picture`'s header announced.
bool matchesHeader(const PixelImage& image, const PictureAnswer& picture);

}  // namespace zorvi
