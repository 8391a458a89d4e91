#include "console/linux/PumpingConsoleHost.h"

#include <glib.h>

namespace zorvi {

void PumpingConsoleHost::pause() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  host_.pause();
}

}  // namespace zorvi
