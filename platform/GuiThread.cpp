#include "platform/GuiThread.h"

#include <exception>
#include <string>

#include "platform/Log.h"

namespace zorvi {

void runGuiTask(const std::function<void()>& task) noexcept {
  try {
    task();
  } catch (const std::exception& error) {
    logEvent("gui", std::string("a GUI-thread task failed: ") + error.what());
  } catch (...) {
    logEvent("gui", "a GUI-thread task failed");
  }
}

}  // namespace zorvi
