/*
 * Test doubles for both ends of the picture channel: ScriptedTools gives a machine's source a
 * grabber that reads a ScriptedScreen and a PassThroughEncoder, the controller decodes with
 * PassThroughDecoder, and collected files land in MemoryFiles. The screen's pixels and the stored
 * files sit behind mutexes, and the dark flag and grab count are atomics, because the test thread
 * changes or reads them while grabs and writes may happen on other threads.
 */
#pragma once
// Test doubles for the picture channel's ends: a screen whose colour a test sets, an encoder and
// decoder pair that carry the pixels unchanged (the channel is under test here, not a codec: the
// real codecs have their own tests), and files kept in memory.

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "PixelFixtures.h"
#include "pictures/CollectedFiles.h"
#include "pictures/ImageCodec.h"
#include "pictures/PictureTools.h"

namespace zorvi::picturetest {

class ScriptedScreen {
 public:
  ScriptedScreen(int width, int height, Colour colour) : screen_(solidImage(width, height, colour)) {}

  void fill(Colour colour) {
    const std::lock_guard lock(mutex_);
    screen_ = solidImage(screen_.width, screen_.height, colour);
  }
  // Atomic, so grab can read it without taking the lock.
  void goDark(bool dark) { dark_ = dark; }
  std::size_t grabs() const { return grabs_; }

  std::optional<PixelImage> grab() {
    // Every grab counts, the dark ones that return nothing included.
    ++grabs_;
    if (dark_) {
      return std::nullopt;
    }
    const std::lock_guard lock(mutex_);
    return screen_;
  }

 private:
  std::mutex mutex_;
  PixelImage screen_;
  std::atomic<bool> dark_{false};
  std::atomic<std::size_t> grabs_{0};
};

// "Encoded" pictures: a tag naming the format, the size, then the pixels as they are.
inline constexpr std::string_view JPEG_TAG = "JPG:";
inline constexpr std::string_view PNG_TAG = "PNG:";

class PassThroughEncoder final : public ImageEncoder {
 public:
  // Quality is ignored; a 16x9 picture becomes "JPG:16x9:" followed by its pixel bytes.
  std::string encode(const PixelImage& image, ImageFormat format, int) override {
    std::string bytes(format == ImageFormat::Jpeg ? JPEG_TAG : PNG_TAG);
    bytes += std::to_string(image.width) + "x" + std::to_string(image.height) + ":";
    bytes.append(reinterpret_cast<const char*>(image.pixels.data()), image.pixels.size());
    return bytes;
  }
};

class PassThroughDecoder final : public ImageDecoder {
 public:
  std::optional<PixelImage> decode(std::string_view bytes, long long maxPixels) override {
    if (!bytes.starts_with(JPEG_TAG) && !bytes.starts_with(PNG_TAG)) {
      return std::nullopt;
    }
    // Both tags are four characters, so removing JPEG_TAG's length strips either one.
    bytes.remove_prefix(JPEG_TAG.size());
    const std::size_t cross = bytes.find('x');
    const std::size_t colon = bytes.find(':');
    if (cross == std::string_view::npos || colon == std::string_view::npos || colon < cross) {
      return std::nullopt;
    }
    const int width = std::stoi(std::string(bytes.substr(0, cross)));
    const int height = std::stoi(std::string(bytes.substr(cross + 1, colon - cross - 1)));
    // Widened before multiplying, and checked against maxPixels before any buffer is made.
    if (static_cast<long long>(width) * height > maxPixels) {
      return std::nullopt;
    }
    PixelImage image = blankImage(width, height);
    bytes.remove_prefix(colon + 1);
    // The payload must fill the image exactly, no more and no less.
    if (bytes.size() != image.pixels.size()) {
      return std::nullopt;
    }
    std::memcpy(image.pixels.data(), bytes.data(), bytes.size());
    return image;
  }
};

class ScriptedTools final : public PictureTools {
 public:
  // Keeps a reference, so the screen must outlive the tools.
  explicit ScriptedTools(ScriptedScreen& screen) : grabber_(screen) {}
  ScreenGrabber& grabber() override { return grabber_; }
  ImageEncoder& encoder() override { return encoder_; }

 private:
  class Grabber final : public ScreenGrabber {
   public:
    explicit Grabber(ScriptedScreen& screen) : screen_(screen) {}
    std::optional<PixelImage> grab() override { return screen_.grab(); }

   private:
    ScriptedScreen& screen_;
  };
  Grabber grabber_;
  PassThroughEncoder encoder_;
};

class MemoryFiles final : public CollectedFiles {
 public:
  bool createFolder(const std::string& path) override {
    const std::lock_guard lock(mutex_);
    folders.push_back(path);
    return true;
  }
  bool writeFile(const std::string& path, std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    // Writing the same path twice keeps only the last bytes.
    files[path] = std::string(bytes);
    return true;
  }
  // A copy taken under the lock.
  std::map<std::string, std::string> copyOfFiles() {
    const std::lock_guard lock(mutex_);
    return files;
  }

  std::vector<std::string> folders;

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> files;
};

}  // namespace zorvi::picturetest
