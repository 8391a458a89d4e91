#include "app/agent/AgentRoomKey.h"

#include "platform/GbkText.h"
#include "platform/linux/ExecutableFolder.h"
#include "roomkey/linux/LinuxKeyFileSystem.h"

namespace zorvi {

std::optional<RoomKeyFile<std::string>> findAgentKeyFile(const std::vector<std::string>& arguments) {
  LinuxKeyFileSystem files;
  return findRoomKeyFile(arguments, executableFolder(), files);
}

std::string AgentKeyFileRefusal::logName(const std::string& path) { return gbkFromUtf8(path); }

void AgentKeyFileRefusal::tell(const std::string& path, std::string_view reason) {
  errors_ << "zorvi-agent: the room key file " << path << " cannot be used: " << utf8FromGbk(reason)
          << "; the agent does not start" << std::endl;
}

}  // namespace zorvi
