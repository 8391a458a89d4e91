#pragma once
// The Linux agent's side of its room key start (session/RoomKeyStart.h): the key file is looked
// for among its arguments, then beside its binary, and a refused one is told on standard error.
// Also the agent's new-room-key option (roomkey/NewRoomKey.h).

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "roomkey/Crypto.h"
#include "roomkey/RoomKeyFile.h"
#include "session/RoomKeyStart.h"

namespace zorvi {

// The key file this run uses, read; nothing in an open room. `arguments`: the agent's arguments
// after its name.
std::optional<RoomKeyFile<std::string>> findAgentKeyFile(const std::vector<std::string>& arguments);

// Writes a new generated room key to `path` (a new file, mode 0600) and says so on `output`, or why
// not on `errors`. The agent's exit code: 0 when written, 1 when not.
int writeAgentNewRoomKey(Crypto& crypto, const std::string& path, std::ostream& output, std::ostream& errors);

class AgentKeyFileRefusal final : public KeyFileRefusal<std::string> {
 public:
  // `errors`: the agent's standard error.
  explicit AgentKeyFileRefusal(std::ostream& errors) : errors_(errors) {}

  std::string logName(const std::string& path) override;
  // One line naming the file (as Linux names it) and the reason.
  void tell(const std::string& path, std::string_view reason) override;

 private:
  std::ostream& errors_;
};

}  // namespace zorvi
