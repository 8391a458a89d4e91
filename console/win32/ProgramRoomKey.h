#pragma once
// The room key this run goes with: read from its key file and derived once at start (a few tenths
// of a second), or none in an open room. When the key file cannot be used the operator is told
// which file and why, and the program must not start.

#include <optional>

#include "roomkey/win32/CngCrypto.h"
#include "session/KeyedRoom.h"

namespace zorvi {

class ProgramRoomKey {
 public:
  // Reads the command line and the key file; shows the message box when the file is refused.
  ProgramRoomKey();

  ProgramRoomKey(const ProgramRoomKey&) = delete;
  ProgramRoomKey& operator=(const ProgramRoomKey&) = delete;

  // The key file was refused: the box has been shown and the program ends.
  bool refused() const { return refused_; }
  // The keyed room, or nothing in an open room.
  KeyedRoom* keyedRoom() { return room_ ? &*room_ : nullptr; }

 private:
  CngCrypto crypto_;
  std::optional<KeyedRoom> room_;
  bool refused_ = false;
};

}  // namespace zorvi
