#pragma once
// The room key this run of the agent goes with: read from its key file and derived once at start,
// or none in an open room. A key file that cannot be used is reported on standard error and in the
// log, and the agent must not start.

#include <optional>
#include <string>
#include <vector>

#include "roomkey/openssl/OpenSslCrypto.h"
#include "session/KeyedRoom.h"

namespace zorvi {

class AgentRoomKey {
 public:
  // `arguments`: the agent's arguments after its name; `programFolder`: where its binary is.
  AgentRoomKey(const std::vector<std::string>& arguments, const std::string& programFolder);

  AgentRoomKey(const AgentRoomKey&) = delete;
  AgentRoomKey& operator=(const AgentRoomKey&) = delete;

  bool refused() const { return refused_; }
  KeyedRoom* keyedRoom() { return room_ ? &*room_ : nullptr; }

 private:
  OpenSslCrypto crypto_;
  std::optional<KeyedRoom> room_;
  bool refused_ = false;
};

}  // namespace zorvi
