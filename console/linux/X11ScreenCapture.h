#pragma once
// The screenshot on Linux: the whole default screen of an X server read with XGetImage on a
// connection of its own and written by the same encoder as on Windows (console/BitmapFile.h): a
// 24-bit, bottom-up BMP under the ".png" name the portable code gives. GUI thread only.
//
// Paths: the portable code builds a GBK path with the separator of the desktop directory it was
// given; XdgUserFolders gives "/" paths, so the Linux file name is the path converted to UTF-8 and
// nothing more. A "\" in it is part of a Linux name and stays one.
//
// As on Windows the folder is not created here: the agent creates testDataFolder at start-up, and
// a folder removed later means no file.

#include <memory>
#include <string>

#include "console/Screenshots.h"

namespace zorvi {

class X11ScreenCapture final : public ScreenCapture {
 public:
  // Connects to `displayName` (":0"; empty: $DISPLAY). Nothing when no X server answers.
  static std::unique_ptr<X11ScreenCapture> open(const std::string& displayName = {});
  ~X11ScreenCapture() override;

  X11ScreenCapture(const X11ScreenCapture&) = delete;
  X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

  // Reads the screen first, then writes the file at `path` (GBK), replacing any file of that name.
  // False, with no file left at `path`, when the screen is not TrueColor of depth 24 or 32 with
  // 8-bit channels, cannot be read, or the file cannot be created or written whole.
  bool captureScreenToFile(const std::string& path) override;

 private:
  struct Connection;
  explicit X11ScreenCapture(std::unique_ptr<Connection> connection);

  std::unique_ptr<Connection> connection_;
};

}  // namespace zorvi
