#pragma once
// A screen as a machine in a computer room shows it, drawn on an X server's root window for the
// picture benchmarks, so that grabbing, scaling and JPEG see what they see in use: a photo-like
// wallpaper with grain, desktop icons, three overlapping windows full of text (an editor, a web
// page, a terminal) and a task bar. Deterministic: a frame is the same pixels every time. Each
// frame scrolls the terminal by a line, for a screen that changes.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/Owned.h"
#include "platform/linux/X11Display.h"

struct _XGC;  // Xlib's GC points to one

namespace zorvi::bench {

inline constexpr int DESKTOP_WIDTH = 1920;
inline constexpr int DESKTOP_HEIGHT = 1080;

class DesktopScene {
 public:
  // Connects to `displayName` (empty: $DISPLAY). Nothing when no server answers or its screen is
  // not DESKTOP_WIDTH x DESKTOP_HEIGHT TrueColor of depth 24.
  static std::unique_ptr<DesktopScene> open(const std::string& displayName);
  ~DesktopScene();
  DesktopScene(const DesktopScene&) = delete;
  DesktopScene& operator=(const DesktopScene&) = delete;

  // Draws the whole desktop at `frame`, makes it the root window's background and waits until the
  // server has drawn it. The background stays when this connection closes (the server keeps what a
  // window's background uses), unless it was the server's last client: a server started without
  // -noreset then starts afresh.
  void show(int frame);
  // Draws only what changes at `frame` (the terminal) onto the screen and waits until it is drawn.
  void scrollTo(int frame);

 private:
  // X resources that need their connection to be released: a value and its display.
  template <class Resource, void (*Release)(_XDisplay*, Resource)>
  struct OnDisplay {
    using Value = std::pair<_XDisplay*, Resource>;
    static Value none() { return {nullptr, Resource{}}; }
    static bool isValid(Value value) { return value.first != nullptr && value.second != Resource{}; }
    static void close(Value value) { Release(value.first, value.second); }
  };
  static void freePixmap(_XDisplay* display, unsigned long pixmap);
  static void freeGc(_XDisplay* display, struct _XGC* gc);

  explicit DesktopScene(UniqueDisplay display);
  void drawWallpaper();
  void drawIcons();
  void drawEditor();
  void drawPage();
  void drawTerminal(int frame);
  void drawTaskBar();
  void drawWindowFrame(int x, int y, int width, int height, const char* title, std::uint32_t titleColour,
                       std::uint32_t background);
  void fill(int x, int y, int width, int height, std::uint32_t colour);
  void text(int x, int y, const std::string& line, std::uint32_t colour);
  void copyToScreen(int x, int y, int width, int height);

  UniqueDisplay display_;  // first: closed after everything made on it
  Owned<OnDisplay<unsigned long, &DesktopScene::freePixmap>> pixmap_;
  Owned<OnDisplay<struct _XGC*, &DesktopScene::freeGc>> gc_;
};

}  // namespace zorvi::bench
