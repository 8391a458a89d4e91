#pragma once
// The room this run goes with, decided once at start from the key file found
// (roomkey/RoomKeyFile.h): none is an open room; a usable one gives a keyed room, its key derived
// now (under a second for a passphrase, at once for a generated key); one that cannot be used, or whose key the platform fails to
// derive, is logged and told to the operator in the program's own way (KeyFileRefusal), and the
// program must not start. The same for every program; `Path` is the system's path type.

#include <optional>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"
#include "roomkey/RoomKeyFile.h"
#include "session/KeyedRoom.h"

namespace zorvi {

// How a program speaks of a refused key file. Called on the starting thread.
template <typename Path>
class KeyFileRefusal {
 public:
  virtual ~KeyFileRefusal() = default;
  // The path as the log names it (GBK).
  virtual std::string logName(const Path& path) = 0;
  // Tells the operator that the file at `path` cannot be used because of `reason` (GBK), so the
  // program does not start; returns once told.
  virtual void tell(const Path& path, std::string_view reason) = 0;
};

// Defined for std::wstring and std::string paths.
template <typename Path>
class RoomKeyStart {
 public:
  // `crypto` must outlive this; `programNoun` ("program", "agent") names the program in the log.
  RoomKeyStart(Crypto& crypto, const std::optional<RoomKeyFile<Path>>& file, KeyFileRefusal<Path>& refusal,
               std::string_view programNoun);

  RoomKeyStart(const RoomKeyStart&) = delete;
  RoomKeyStart& operator=(const RoomKeyStart&) = delete;

  // The key file was refused: the operator has been told and the program ends.
  bool refused() const { return refused_; }
  // The keyed room, or nothing in an open room.
  KeyedRoom* keyedRoom() { return room_ ? &*room_ : nullptr; }

 private:
  std::optional<KeyedRoom> room_;
  bool refused_ = false;
};

}  // namespace zorvi
