#include "pictures/win32/Win32PictureThreads.h"

#include <utility>

#include "pictures/win32/GdiScreenGrabber.h"
#include "pictures/win32/WicImageCodec.h"
#include "platform/win32/ComApartment.h"

namespace zorvi {

namespace {

// The apartment is declared first: it is entered before the codec is made and left after it goes.
class Win32PictureTools final : public PictureTools {
 public:
  explicit Win32PictureTools(std::unique_ptr<ComApartment> apartment) : apartment_(std::move(apartment)) {}
  bool ready() const { return encoder_ != nullptr; }
  ScreenGrabber& grabber() override { return grabber_; }
  ImageEncoder& encoder() override { return *encoder_; }

 private:
  std::unique_ptr<ComApartment> apartment_;
  GdiScreenGrabber grabber_;
  std::unique_ptr<WicImageEncoder> encoder_ = WicImageEncoder::create();
};

class Win32PictureDecoder final : public ImageDecoder {
 public:
  explicit Win32PictureDecoder(std::unique_ptr<ComApartment> apartment) : apartment_(std::move(apartment)) {}
  bool ready() const { return decoder_ != nullptr; }
  std::optional<PixelImage> decode(std::string_view bytes, long long maxPixels) override {
    return decoder_->decode(bytes, maxPixels);
  }

 private:
  std::unique_ptr<ComApartment> apartment_;
  std::unique_ptr<WicImageDecoder> decoder_ = WicImageDecoder::create();
};

}  // namespace

std::unique_ptr<PictureTools> makeWin32PictureTools() {
  auto tools = std::make_unique<Win32PictureTools>(std::make_unique<ComApartment>(ComApartmentKind::Multithreaded));
  return tools->ready() ? std::move(tools) : nullptr;
}

std::unique_ptr<ImageDecoder> makeWin32PictureDecoder() {
  auto decoder =
      std::make_unique<Win32PictureDecoder>(std::make_unique<ComApartment>(ComApartmentKind::Multithreaded));
  return decoder->ready() ? std::move(decoder) : nullptr;
}

}  // namespace zorvi
