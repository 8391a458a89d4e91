/*
 * Takes the Linux screenshot. captureScreenToFile reads the whole default screen through
 * readScreen, and only if that succeeds does it open the target file, so a screen that cannot be
 * read never empties an existing file of that name. readScreen refuses screens that are not
 * TrueColor and images whose format bitmapFromImage rejects. The encoder then writes into a
 * ReplacedFile, which unlinks its file when destroyed while still open. keep() is the only way the
 * file stays, and it runs only after the whole bitmap was written.
 */
#include "console/linux/X11ScreenCapture.h"

#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <span>
#include <utility>

#include "console/linux/X11ImageBitmap.h"
#include "platform/GbkText.h"
#include "platform/Log.h"
#include "platform/linux/X11Connection.h"
#include "platform/posix/LastError.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi {

// Defined only here, so the header names no Xlib type; open() fills it and it lives as long as the
// object.
struct X11ScreenCapture::Connection {
  UniqueDisplay display;
};

namespace {

// Returns nothing, after logging the reason, in three cases: the visual is not TrueColor,
// XGetImage hands back no image, or the image's format is one bitmapFromImage rejects.
std::optional<ScreenBitmap> readScreen(Display* display) {
  const int screen = DefaultScreen(display);
  // The pixel values of any other class are colour-map indexes, not colours.
  if (DefaultVisual(display, screen)->c_class != TrueColor) {
    logEvent("screenshot", "not taken: the screen is not TrueColor (depth " +
                               std::to_string(DefaultDepth(display, screen)) + ")");
    return std::nullopt;
  }
  const X11ErrorTrap trap(display);
  // The root window at the screen's full size, all planes, as a ZPixmap: the only layout
  // bitmapFromImage converts.
  const UniqueXImage image(XGetImage(display, RootWindow(display, screen), 0, 0,
                                     static_cast<unsigned>(DisplayWidth(display, screen)),
                                     static_cast<unsigned>(DisplayHeight(display, screen)), AllPlanes, ZPixmap));
  if (!image) {
    logEvent("screenshot", "not taken: the X server did not hand out the screen's pixels");
    return std::nullopt;
  }
  std::optional<ScreenBitmap> bitmap = bitmapFromImage(*image.get());
  if (!bitmap) {
    logEvent("screenshot", "not taken: " + std::to_string(image->bits_per_pixel) +
                               " bits per pixel at depth " + std::to_string(image->depth) +
                               " is not a format the file is written from");
  }
  return bitmap;
}

// A file created for writing, replacing what had its name, that removes itself unless it is kept:
// a capture that fails half way leaves nothing behind. A failure to create, write or keep it is
// logged with the system's reason.
class ReplacedFile final : public ByteSink {
 public:
  // `path` is UTF-8.
  explicit ReplacedFile(std::string path) : path_(std::move(path)) {
    // Converted back to GBK only for the text logged when the open fails.
    const std::string call = "open(" + gbkFromUtf8(path_) + ")";
    // O_TRUNC empties any file of that name at once; from here on the destructor removes the file
    // unless keep() runs.
    fd_ = ownedOrLogged<UniqueFd>(call, ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  }
  // fd_ still set means keep() never ran, so the file is closed and unlinked and a half-written
  // capture leaves nothing.
  ~ReplacedFile() override {
    if (fd_) {
      fd_.reset();
      ::unlink(path_.c_str());
    }
  }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  bool isOpen() const { return static_cast<bool>(fd_); }

  // Loops because write may take fewer bytes than asked; EINTR is retried and any other error ends
  // with false.
  bool write(std::span<const std::uint8_t> bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0) {
        logLastError("write");
      }
      // A write of zero bytes sets no errno worth logging; it fails instead of looping forever.
      if (written <= 0) {
        return false;
      }
      bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
  }

  // Closes the file and keeps it; false, the file removed, when closing reports a lost write.
  bool keep() {
    // release() empties fd_ first, so the destructor no longer unlinks; on a failed close this
    // method removes the file itself.
    if (::close(fd_.release()) != 0) {
      logLastError("close");
      ::unlink(path_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<X11ScreenCapture> X11ScreenCapture::open(const std::string& displayName) {
  UniqueDisplay display = openX11Display(displayName);
  if (!display) {
    return nullptr;
  }
  return std::unique_ptr<X11ScreenCapture>(
      new X11ScreenCapture(std::make_unique<Connection>(Connection{std::move(display)})));
}

X11ScreenCapture::X11ScreenCapture(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

X11ScreenCapture::~X11ScreenCapture() = default;

bool X11ScreenCapture::captureScreenToFile(const std::string& path) {
  const std::optional<ScreenBitmap> bitmap = readScreen(connection_->display.get());
  if (!bitmap) {
    return false;
  }
  // Only the encoding changes: the GBK path becomes the UTF-8 Linux name.
  ReplacedFile file(utf8FromGbk(path));
  if (!file.isOpen()) {
    return false;
  }
  // keep() runs only after writeBitmapFile succeeded; a failed write leaves the file to the
  // destructor, which removes it.
  return writeBitmapFile(file, bitmap->layout, {}, bitmap->pixels) && file.keep();
}

}  // namespace zorvi
