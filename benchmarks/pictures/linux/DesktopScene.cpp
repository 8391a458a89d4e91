#include "benchmarks/pictures/linux/DesktopScene.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "platform/linux/X11Connection.h"

namespace zorvi::bench {
namespace {

// The one font every X server has: 6 x 13 pixels a character.
constexpr int LINE_HEIGHT = 15;
constexpr int CHARACTER_WIDTH = 6;
constexpr int TITLE_HEIGHT = 28;

struct Area {
  int x;
  int y;
  int width;
  int height;
};

constexpr Area EDITOR{80, 60, 980, 700};
constexpr Area PAGE{760, 180, 1040, 720};
constexpr Area TERMINAL{1060, 520, 820, 460};
constexpr Area TASK_BAR{0, DESKTOP_HEIGHT - 40, DESKTOP_WIDTH, 40};

constexpr std::array<const char*, 48> WORDS{
    "the",     "screen",   "of",     "each",    "machine", "is",      "sent",   "to",      "controller",
    "while",   "wall",     "open",   "picture", "scaled",  "by",      "area",   "and",     "encoded",
    "lesson",  "students", "class",  "exam",    "results", "report",  "table",  "value",   "return",
    "const",   "auto",     "int",    "for",     "if",      "std::string", "vector", "include", "namespace",
    "window",  "button",   "submit", "search",  "page",    "network", "update", "install", "download",
    "chapter", "figure",   "notes"};

// A deterministic stream of small numbers, one per line of text, so every frame is the same.
std::uint32_t nextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

std::string wordsLine(std::uint32_t seed, int characters) {
  std::uint32_t state = seed * 2654435761u + 1u;
  std::string line;
  while (static_cast<int>(line.size()) < characters) {
    line += WORDS[nextRandom(state) % WORDS.size()];
    line += nextRandom(state) % 7 == 0 ? ". " : " ";
  }
  line.resize(static_cast<std::size_t>(characters));
  return line;
}

std::uint32_t rgb(int red, int green, int blue) {
  const auto channel = [](int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); };
  return (channel(red) << 16) | (channel(green) << 8) | channel(blue);
}

// The wallpaper's colour at a pixel: a sky brightening to the horizon with a sun's glow, two
// ranges of hills, and film grain, as a photograph has.
std::uint32_t wallpaperAt(int x, int y) {
  const double down = static_cast<double>(y) / DESKTOP_HEIGHT;
  double red = 70 + 110 * down;
  double green = 120 + 90 * down;
  double blue = 215 - 20 * down;
  const double sunX = x - 1450.0;
  const double sunY = y - 260.0;
  const double glow = std::exp(-(sunX * sunX + sunY * sunY) / (2 * 150.0 * 150.0));
  red += (255 - red) * glow * 0.9;
  green += (250 - green) * glow * 0.8;
  blue += (220 - blue) * glow * 0.5;
  const double far = 600 + 55 * std::sin(x / 210.0) + 22 * std::sin(x / 61.0 + 1.3);
  const double near = 770 + 45 * std::sin(x / 150.0 + 2.0) + 14 * std::sin(x / 37.0);
  if (y > near) {
    const double depth = (y - near) / (DESKTOP_HEIGHT - near);
    red = 45 + 30 * depth;
    green = 105 - 35 * depth + 12 * std::sin(x / 9.0 + y / 13.0);
    blue = 40 + 10 * depth;
  } else if (y > far) {
    const double depth = (y - far) / (near - far);
    red = 85 - 25 * depth;
    green = 125 - 20 * depth + 8 * std::sin(x / 17.0 - y / 7.0);
    blue = 120 - 50 * depth;
  }
  const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^ (static_cast<std::uint32_t>(y) * 19349663u);
  const int grain = static_cast<int>((hash >> 7) % 13) - 6;
  return rgb(static_cast<int>(red) + grain, static_cast<int>(green) + grain, static_cast<int>(blue) + grain);
}

// The pixel value of a colour on a TrueColor visual with 8-bit channels.
unsigned long pixelOf(const Visual* visual, std::uint32_t colour) {
  return (static_cast<unsigned long>((colour >> 16) & 0xFF) << std::countr_zero(visual->red_mask)) |
         (static_cast<unsigned long>((colour >> 8) & 0xFF) << std::countr_zero(visual->green_mask)) |
         (static_cast<unsigned long>(colour & 0xFF) << std::countr_zero(visual->blue_mask));
}

}  // namespace

void DesktopScene::freePixmap(Display* display, unsigned long pixmap) { XFreePixmap(display, pixmap); }
void DesktopScene::freeGc(Display* display, GC gc) { XFreeGC(display, gc); }

std::unique_ptr<DesktopScene> DesktopScene::open(const std::string& displayName) {
  UniqueDisplay display = openX11Display(displayName);
  if (!display) {
    return nullptr;
  }
  Display* const connection = display.get();
  const int screen = DefaultScreen(connection);
  if (DisplayWidth(connection, screen) != DESKTOP_WIDTH || DisplayHeight(connection, screen) != DESKTOP_HEIGHT ||
      DefaultDepth(connection, screen) != 24 || DefaultVisual(connection, screen)->c_class != TrueColor) {
    return nullptr;
  }
  return std::unique_ptr<DesktopScene>(new DesktopScene(std::move(display)));
}

DesktopScene::DesktopScene(UniqueDisplay display) : display_(std::move(display)) {
  Display* const connection = display_.get();
  const Window root = DefaultRootWindow(connection);
  pixmap_.reset({connection, XCreatePixmap(connection, root, DESKTOP_WIDTH, DESKTOP_HEIGHT, 24)});
  gc_.reset({connection, XCreateGC(connection, pixmap_.get().second, 0, nullptr)});
}

DesktopScene::~DesktopScene() = default;

void DesktopScene::show(int frame) {
  drawWallpaper();
  drawIcons();
  drawEditor();
  drawPage();
  drawTerminal(frame);
  drawTaskBar();
  Display* const connection = display_.get();
  const Window root = DefaultRootWindow(connection);
  XSetWindowBackgroundPixmap(connection, root, pixmap_.get().second);
  XClearWindow(connection, root);
  XSync(connection, False);
}

void DesktopScene::scrollTo(int frame) {
  drawTerminal(frame);
  copyToScreen(TERMINAL.x, TERMINAL.y, TERMINAL.width, TERMINAL.height);
}

void DesktopScene::drawWallpaper() {
  Display* const connection = display_.get();
  Visual* const visual = DefaultVisual(connection, DefaultScreen(connection));
  // The image takes the buffer over: XDestroyImage frees it with free().
  const std::size_t bytes = std::size_t{DESKTOP_WIDTH} * DESKTOP_HEIGHT * 4;
  char* const buffer = static_cast<char*>(std::malloc(bytes));
  if (buffer == nullptr) {
    return;
  }
  const UniqueXImage image(
      XCreateImage(connection, visual, 24, ZPixmap, 0, buffer, DESKTOP_WIDTH, DESKTOP_HEIGHT, 32, 0));
  if (!image) {
    std::free(buffer);
    return;
  }
  for (int y = 0; y < DESKTOP_HEIGHT; ++y) {
    for (int x = 0; x < DESKTOP_WIDTH; ++x) {
      XPutPixel(image.get(), x, y, pixelOf(visual, wallpaperAt(x, y)));
    }
  }
  XPutImage(connection, pixmap_.get().second, gc_.get().second, image.get(), 0, 0, 0, 0, DESKTOP_WIDTH,
            DESKTOP_HEIGHT);
}

void DesktopScene::drawIcons() {
  static constexpr std::array<const char*, 6> NAMES{"Computer", "Documents", "Browser", "Terminal", "Class notes",
                                                    "Recycle Bin"};
  for (int index = 0; index < static_cast<int>(NAMES.size()); ++index) {
    const int top = 90 + index * 110;
    for (int row = 0; row < 48; ++row) {
      fill(16, top + row, 48, 1, rgb(60 + index * 30 + row, 90 + row * 2, 200 - index * 25 - row));
    }
    fill(24, top + 10, 32, 6, rgb(250, 250, 250));
    text(40 - static_cast<int>(std::string(NAMES[static_cast<std::size_t>(index)]).size()) * CHARACTER_WIDTH / 2,
         top + 64, NAMES[static_cast<std::size_t>(index)], rgb(255, 255, 255));
  }
}

void DesktopScene::drawEditor() {
  drawWindowFrame(EDITOR.x, EDITOR.y, EDITOR.width, EDITOR.height, "main.cpp - Editor", rgb(45, 85, 160),
                  rgb(255, 255, 255));
  const int top = EDITOR.y + TITLE_HEIGHT;
  fill(EDITOR.x + 1, top, 52, EDITOR.height - TITLE_HEIGHT - 1, rgb(236, 236, 236));
  static constexpr std::array<std::uint32_t, 4> INK{0x000000, 0x1030C0, 0xA01818, 0x207020};
  const int lines = (EDITOR.height - TITLE_HEIGHT - 8) / LINE_HEIGHT;
  for (int line = 0; line < lines; ++line) {
    const int y = top + 4 + (line + 1) * LINE_HEIGHT - 3;
    text(EDITOR.x + 8, y, std::to_string(line + 1), rgb(130, 130, 130));
    std::uint32_t state = static_cast<std::uint32_t>(line) + 7u;
    const int indent = static_cast<int>(nextRandom(state) % 4) * 4;
    const int length = 20 + static_cast<int>(nextRandom(state) % 110);
    if (line % 9 == 8) {
      continue;  // a blank line between functions
    }
    text(EDITOR.x + 62 + indent * CHARACTER_WIDTH, y, wordsLine(static_cast<std::uint32_t>(line), length),
         INK[nextRandom(state) % INK.size()]);
  }
}

void DesktopScene::drawPage() {
  drawWindowFrame(PAGE.x, PAGE.y, PAGE.width, PAGE.height, "Course page - Browser", rgb(70, 70, 80),
                  rgb(250, 250, 250));
  const int left = PAGE.x + 1;
  int top = PAGE.y + TITLE_HEIGHT;
  fill(left, top, PAGE.width - 2, 34, rgb(225, 225, 230));
  fill(left + 90, top + 7, 700, 20, rgb(255, 255, 255));
  text(left + 96, top + 21, "https://school.example/course/lesson-12", rgb(40, 40, 40));
  top += 34;
  for (int column = 0; column < PAGE.width - 2; ++column) {
    fill(left + column, top, 1, 150, rgb(240 - column / 6, 120 + column / 9, 60 + column / 5));
  }
  text(left + 40, top + 80, "Lesson 12: Networks in the computer room", rgb(255, 255, 255));
  top += 170;
  for (int line = 0; line < 26; ++line) {
    const bool link = line % 6 == 5;
    text(left + 40, top + line * LINE_HEIGHT, wordsLine(1000u + static_cast<std::uint32_t>(line), link ? 40 : 150),
         link ? rgb(20, 60, 200) : rgb(30, 30, 30));
  }
  for (int button = 0; button < 3; ++button) {
    fill(left + 40 + button * 130, PAGE.y + PAGE.height - 50, 110, 28, rgb(40, 110, 200));
    text(left + 62 + button * 130, PAGE.y + PAGE.height - 31, button == 0 ? "Submit" : button == 1 ? "Save" : "Next",
         rgb(255, 255, 255));
  }
}

void DesktopScene::drawTerminal(int frame) {
  drawWindowFrame(TERMINAL.x, TERMINAL.y, TERMINAL.width, TERMINAL.height, "Terminal", rgb(60, 60, 60),
                  rgb(18, 18, 24));
  const int lines = (TERMINAL.height - TITLE_HEIGHT - 8) / LINE_HEIGHT;
  for (int line = 0; line < lines; ++line) {
    const auto number = static_cast<std::uint32_t>(frame + line);
    const bool prompt = number % 5 == 0;
    const std::string shown = prompt ? "student@lab-pc-07:~/project$ make -j2 " + std::to_string(number)
                                     : "[" + std::to_string(number % 100) + "%] " + wordsLine(5000u + number, 110);
    text(TERMINAL.x + 8, TERMINAL.y + TITLE_HEIGHT + 4 + (line + 1) * LINE_HEIGHT - 3, shown,
         prompt ? rgb(120, 230, 120) : rgb(210, 210, 210));
  }
}

void DesktopScene::drawTaskBar() {
  fill(TASK_BAR.x, TASK_BAR.y, TASK_BAR.width, TASK_BAR.height, rgb(28, 30, 40));
  fill(6, TASK_BAR.y + 6, 70, 28, rgb(40, 120, 210));
  text(18, TASK_BAR.y + 25, "Start", rgb(255, 255, 255));
  for (int app = 0; app < 8; ++app) {
    fill(100 + app * 48, TASK_BAR.y + 6, 28, 28, rgb(200 - app * 20, 80 + app * 18, 60 + app * 22));
  }
  text(DESKTOP_WIDTH - 120, TASK_BAR.y + 17, "14:35", rgb(255, 255, 255));
  text(DESKTOP_WIDTH - 120, TASK_BAR.y + 32, "2026-03-12", rgb(255, 255, 255));
}

void DesktopScene::drawWindowFrame(int x, int y, int width, int height, const char* title, std::uint32_t titleColour,
                                   std::uint32_t background) {
  fill(x, y, width, height, rgb(90, 90, 90));
  fill(x + 1, y + TITLE_HEIGHT, width - 2, height - TITLE_HEIGHT - 1, background);
  for (int row = 1; row < TITLE_HEIGHT; ++row) {
    const int lighter = (TITLE_HEIGHT - row) * 2;
    fill(x + 1, y + row, width - 2, 1,
         rgb(static_cast<int>((titleColour >> 16) & 0xFF) + lighter, static_cast<int>((titleColour >> 8) & 0xFF) + lighter,
             static_cast<int>(titleColour & 0xFF) + lighter));
  }
  text(x + 10, y + 19, title, rgb(255, 255, 255));
  for (int button = 0; button < 3; ++button) {
    fill(x + width - 30 - button * 30, y + 6, 18, 16, button == 0 ? rgb(210, 60, 50) : rgb(150, 150, 160));
  }
}

void DesktopScene::fill(int x, int y, int width, int height, std::uint32_t colour) {
  Display* const connection = display_.get();
  XSetForeground(connection, gc_.get().second, pixelOf(DefaultVisual(connection, DefaultScreen(connection)), colour));
  XFillRectangle(connection, pixmap_.get().second, gc_.get().second, x, y, static_cast<unsigned>(std::max(width, 0)),
                 static_cast<unsigned>(std::max(height, 0)));
}

void DesktopScene::text(int x, int y, const std::string& line, std::uint32_t colour) {
  Display* const connection = display_.get();
  XSetForeground(connection, gc_.get().second, pixelOf(DefaultVisual(connection, DefaultScreen(connection)), colour));
  XDrawString(connection, pixmap_.get().second, gc_.get().second, x, y, line.data(), static_cast<int>(line.size()));
}

void DesktopScene::copyToScreen(int x, int y, int width, int height) {
  Display* const connection = display_.get();
  XCopyArea(connection, pixmap_.get().second, DefaultRootWindow(connection), gc_.get().second, x, y,
            static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
  XSync(connection, False);
}

}  // namespace zorvi::bench
