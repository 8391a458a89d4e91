#pragma once
// The Linux agent's side of its room key start (session/RoomKeyStart.h): the key file is looked
// for among its arguments, then beside its binary, and a refused one is told on standard error.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "roomkey/RoomKeyFile.h"
#include "session/RoomKeyStart.h"

namespace zorvi {

// The key file this run uses, read; nothing in an open room. `arguments`: the agent's arguments
// after its name.
std::optional<RoomKeyFile<std::string>> findAgentKeyFile(const std::vector<std::string>& arguments);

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
