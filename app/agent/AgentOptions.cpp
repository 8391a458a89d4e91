#include "app/agent/AgentOptions.h"

#include "roomkey/KeyFile.h"
#include "roomkey/NewRoomKey.h"

namespace zorvi {

AgentOptions parseAgentOptions(const std::vector<std::string>& arguments) {
  AgentOptions options;
  for (const std::string& argument : arguments) {
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (!argument.starts_with(KEY_FILE_OPTION_NARROW) && !argument.starts_with(NEW_ROOM_KEY_OPTION_NARROW) &&
               options.problem.empty()) {
      options.problem = "unknown argument '" + argument + "'";
    }
  }
  return options;
}

}  // namespace zorvi
