#pragma once
// The agent's command line: --headless, --room-key-file=PATH (the room key, see roomkey/),
// --new-room-key=PATH (writes a new generated key there and ends), --help.

#include <string>
#include <vector>

namespace zorvi {

inline constexpr char AGENT_USAGE[] =
    "usage: zorvi-agent [--headless] [--room-key-file=PATH]\n"
    "       zorvi-agent --new-room-key=PATH\n"
    "  --headless             run without a window: the operator's text goes to the log and to a\n"
    "                         desktop notification when a session bus exists\n"
    "  --room-key-file=PATH   the room key file (default: ZorviSync.key beside the binary, if any)\n"
    "  --new-room-key=PATH    write a new random room key to PATH (a new file, readable by its\n"
    "                         owner only) and end\n";

struct AgentOptions {
  bool headless = false;
  bool help = false;
  std::string problem;  // an argument the agent does not know, in words; empty when all are known
};

// `arguments`: everything after the program's name.
AgentOptions parseAgentOptions(const std::vector<std::string>& arguments);

}  // namespace zorvi
