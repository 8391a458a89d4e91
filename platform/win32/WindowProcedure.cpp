/*
 * Builds the log line by concatenation, with the message number in decimal through std::to_string,
 * and hands it to logEvent.
 */
#include "platform/win32/WindowProcedure.h"

#include <string>

#include "platform/Log.h"

namespace zorvi {

void logWindowMessageFailure(std::string_view window, UINT message, std::string_view what) {
  logEvent("window", std::string(window) + ": message " + std::to_string(message) + " failed: " + std::string(what));
}

}  // namespace zorvi
