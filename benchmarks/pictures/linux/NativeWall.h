#pragma once
// The controller's parts that the native benchmarks stand in for: the decoder (libjpeg-turbo,
// through the codec tests' reference decoder, where the program has WIC), a folder that takes no
// collection (no benchmark collects), and the wall, which keeps each machine's newest picture as
// the room view's cells do, and counts them. Nothing is drawn: there is no native room view.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "pictures/CollectedFiles.h"
#include "pictures/ImageCodec.h"
#include "pictures/RoomPictures.h"
#include "tests/pictures/linux/ReferenceDecoders.h"

namespace zorvi::bench {

class ReferenceJpegDecoder final : public ImageDecoder {
 public:
  std::optional<PixelImage> decode(std::string_view bytes, long long maxPixels) override {
    std::optional<test::ReadJpeg> read = test::readJpeg(std::string(bytes));
    if (!read || static_cast<long long>(read->image.width) * read->image.height > maxPixels) {
      return std::nullopt;
    }
    return std::move(read->image);
  }
};

class NoCollectedFiles final : public CollectedFiles {
 public:
  bool createFolder(const std::string&) override { return false; }
  bool writeFile(const std::string&, std::string_view) override { return false; }
};

class CountingWall final : public RoomPicturesView {
 public:
  void showPicture(const std::string& address, PicturePurpose, const PixelImage& picture) override {
    newest_[address] = picture;
    ++shown_;
  }
  void collectionProgress(std::size_t, std::size_t) override {}
  void collectionFinished(const CollectionResult&) override {}

  std::size_t shown() const { return shown_; }
  std::size_t machinesShown() const { return newest_.size(); }
  // The size of the pictures shown last, 0 x 0 before any.
  FittedSize pictureSize() const {
    return newest_.empty() ? FittedSize{} : FittedSize{newest_.begin()->second.width, newest_.begin()->second.height};
  }

 private:
  std::map<std::string, PixelImage> newest_;
  std::size_t shown_ = 0;
};

}  // namespace zorvi::bench
