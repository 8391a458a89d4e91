#include "session/RoomKeyStart.h"

#include <utility>

#include "platform/Log.h"

namespace zorvi {

template <typename Path>
RoomKeyStart<Path>::RoomKeyStart(Crypto& crypto, const std::optional<RoomKeyFile<Path>>& file,
                                 KeyFileRefusal<Path>& refusal, std::string_view programNoun) {
  if (!file) {
    logEvent("room key", "no key file: an open room");
    return;
  }
  const std::string name = refusal.logName(file->path);
  std::string_view reason = file->reading.problem;
  if (reason.empty()) {
    if (std::optional<RoomKey> key = deriveLoggedRoomKey(crypto, file->reading.material, name)) {
      room_.emplace(crypto, std::move(*key));
      return;
    }
    reason = TEXT_KEY_NOT_DERIVED;
  }
  logEvent("room key", "the key file " + name + " cannot be used: " + std::string(reason) + "; the " +
                           std::string(programNoun) + " does not start");
  refusal.tell(file->path, reason);
  refused_ = true;
}

template class RoomKeyStart<std::wstring>;
template class RoomKeyStart<std::string>;

}  // namespace zorvi
