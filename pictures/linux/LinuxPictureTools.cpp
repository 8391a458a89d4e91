/*
 * Bundles the X11 screen grabber and the Linux encoder behind PictureTools. The factory returns
 * null when X11ScreenGrabber::open yields no grabber, so no tools exist without one.
 */
#include "pictures/linux/LinuxPictureTools.h"

#include <utility>

#include "pictures/linux/LinuxImageEncoder.h"
#include "pictures/linux/X11ScreenGrabber.h"

namespace zorvi {

namespace {

class LinuxPictureTools final : public PictureTools {
 public:
  // The tools own the grabber, and the encoder is built along with them.
  explicit LinuxPictureTools(std::unique_ptr<X11ScreenGrabber> grabber) : grabber_(std::move(grabber)) {}
  ScreenGrabber& grabber() override { return *grabber_; }
  ImageEncoder& encoder() override { return encoder_; }

 private:
  std::unique_ptr<X11ScreenGrabber> grabber_;
  LinuxImageEncoder encoder_;
};

}  // namespace

std::unique_ptr<PictureTools> makeLinuxPictureTools() {
  std::unique_ptr<X11ScreenGrabber> grabber = X11ScreenGrabber::open();
  if (!grabber) {
    return nullptr;
  }
  return std::make_unique<LinuxPictureTools>(std::move(grabber));
}

}  // namespace zorvi
