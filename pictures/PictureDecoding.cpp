#include "pictures/PictureDecoding.h"

#include "pictures/CollectedFiles.h"

namespace zorvi {

bool matchesHeader(const PixelImage& image, const PictureAnswer& picture) {
  return image.width == picture.width && image.height == picture.height;
}

PictureDecoding::PictureDecoding(ImageDecoderMaker makeDecoder, CollectedFiles& files, Decoded decoded,
                                 Undecodable undecodable, Written written)
    : makeDecoder_(std::move(makeDecoder)),
      files_(files),
      decoded_(std::move(decoded)),
      undecodable_(std::move(undecodable)),
      written_(std::move(written)) {
  thread_ = std::thread([this] { run(); });
}

PictureDecoding::~PictureDecoding() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void PictureDecoding::decode(const std::string& address, PictureAnswer picture) {
  {
    const std::lock_guard lock(mutex_);
    live_[{address, picture.purpose}] = std::move(picture);
  }
  changed_.notify_all();
}

void PictureDecoding::write(const std::string& address, PictureAnswer picture, std::string path) {
  {
    const std::lock_guard lock(mutex_);
    collected_.push_back({address, std::move(picture), std::move(path)});
  }
  changed_.notify_all();
}

void PictureDecoding::run() {
  const std::unique_ptr<ImageDecoder> decoder = makeDecoder_();
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !live_.empty() || !collected_.empty(); });
    if (stopping_) {
      return;
    }
    // A collection waits on its file; live pictures are replaced while they wait, so they can.
    if (!collected_.empty()) {
      const Collected collected = std::move(collected_.front());
      collected_.pop_front();
      lock.unlock();
      writeOne(collected, decoder.get());
      lock.lock();
      continue;
    }
    auto first = live_.begin();
    const std::string address = first->first.first;
    const PictureAnswer picture = std::move(first->second);
    live_.erase(first);
    lock.unlock();
    decodeOne(address, picture, decoder.get());
    lock.lock();
  }
}

void PictureDecoding::decodeOne(const std::string& address, const PictureAnswer& picture, ImageDecoder* decoder) {
  std::optional<PixelImage> image;
  if (decoder && picture.format == PictureFormat::Jpeg) {
    image = decoder->decode(picture.encoded, LIVE_PICTURE_MAX_PIXELS);
  }
  if (!image || !matchesHeader(*image, picture)) {
    undecodable_(address, picture.purpose);
    return;
  }
  decoded_(address, picture.purpose, std::move(*image));
}

void PictureDecoding::writeOne(const Collected& collected, ImageDecoder* decoder) {
  const PictureAnswer& picture = collected.picture;
  std::optional<PixelImage> image;
  if (decoder && picture.format == PictureFormat::Png) {
    image = decoder->decode(picture.encoded, COLLECTED_PICTURE_MAX_PIXELS);
  }
  if (!image || !matchesHeader(*image, picture)) {
    undecodable_(collected.address, picture.purpose);
    written_(collected.address, false);
    return;
  }
  written_(collected.address, files_.writeFile(collected.path, picture.encoded));
}

}  // namespace zorvi
