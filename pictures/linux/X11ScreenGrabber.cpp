#include "pictures/linux/X11ScreenGrabber.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

#include "pictures/linux/X11ImagePixels.h"
#include "platform/Log.h"
#include "platform/linux/X11Connection.h"

namespace zorvi {

std::unique_ptr<X11ScreenGrabber> X11ScreenGrabber::open(const std::string& displayName) {
  std::unique_ptr<X11WorkerConnection> connection = X11WorkerConnection::open(displayName);
  if (!connection) {
    return nullptr;
  }
  return std::unique_ptr<X11ScreenGrabber>(new X11ScreenGrabber(std::move(connection)));
}

X11ScreenGrabber::X11ScreenGrabber(std::unique_ptr<X11WorkerConnection> connection)
    : connection_(std::move(connection)) {}

std::optional<PixelImage> X11ScreenGrabber::grab() {
  if (connection_->lost()) {
    return std::nullopt;
  }
  Display* const display = connection_->display();
  const int screen = DefaultScreen(display);
  // The pixel values of any other class are colour-map indexes, not colours.
  if (DefaultVisual(display, screen)->c_class != TrueColor) {
    failed("the screen is not TrueColor (depth " + std::to_string(DefaultDepth(display, screen)) + ")");
    return std::nullopt;
  }
  // Asked each time: the size Xlib remembers is the one the screen had when the connection opened.
  const Window root = RootWindow(display, screen);
  Window rootOfRoot = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  UniqueXImage image;
  if (XGetGeometry(display, root, &rootOfRoot, &x, &y, &width, &height, &border, &depth) != 0) {
    image.reset(XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap));
  }
  if (!image) {
    failed(connection_->lost() ? "the X server went away" : "the X server did not hand out the screen's pixels");
    return std::nullopt;
  }
  std::optional<PixelImage> pixels = pixelsFromImage(*image.get());
  if (!pixels) {
    failed(std::to_string(image->bits_per_pixel) + " bits per pixel at depth " + std::to_string(image->depth) +
           " is not a format the picture is read from");
    return std::nullopt;
  }
  failures_.succeeded();
  return pixels;
}

void X11ScreenGrabber::failed(const std::string& why) {
  if (failures_.failed()) {
    logEvent("pictures", "screen not read: " + why);
  }
}

}  // namespace zorvi
