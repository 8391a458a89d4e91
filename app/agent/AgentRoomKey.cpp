#include "app/agent/AgentRoomKey.h"

#include "platform/GbkText.h"
#include "platform/Log.h"
#include "platform/linux/ExecutableFolder.h"
#include "roomkey/NewRoomKey.h"
#include "roomkey/linux/LinuxClosedFileMaker.h"
#include "roomkey/linux/LinuxKeyFileSystem.h"

namespace zorvi {

std::optional<RoomKeyFile<std::string>> findAgentKeyFile(const std::vector<std::string>& arguments) {
  LinuxKeyFileSystem files;
  return findRoomKeyFile(arguments, executableFolder(), files);
}

int writeAgentNewRoomKey(Crypto& crypto, const std::string& path, std::ostream& output, std::ostream& errors) {
  LinuxClosedFileMaker files;
  const std::string problem = writeNewRoomKey(crypto, files, path);
  if (!problem.empty()) {
    logEvent("room key", "no new room key written to " + gbkFromUtf8(path) + ": " + problem);
    errors << "zorvi-agent: no new room key written to " << path << ": " << utf8FromGbk(problem) << std::endl;
    return 1;
  }
  logEvent("room key", "wrote a new room key to " + gbkFromUtf8(path));
  output << "zorvi-agent: wrote a new room key to " << path
         << " (readable by its owner only); copy it as ZorviSync.key to every machine of the room" << std::endl;
  return 0;
}

std::string AgentKeyFileRefusal::logName(const std::string& path) { return gbkFromUtf8(path); }

void AgentKeyFileRefusal::tell(const std::string& path, std::string_view reason) {
  errors_ << "zorvi-agent: the room key file " << path << " cannot be used: " << utf8FromGbk(reason)
          << "; the agent does not start" << std::endl;
}

}  // namespace zorvi
