// The controller's reader of picture messages over arbitrary bytes from a machine. However TCP
// cuts them, the same messages come out with the same counts of dropped ones; what is held never
// exceeds the limit; and every message read is written back to bytes that read as the same message.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "pictures/PictureMessages.h"

namespace {

using zorvi::PictureMessage;
using zorvi::PictureMessageReader;
using zorvi::fuzz::require;

constexpr std::size_t LENGTH_BYTES = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvi::fuzz::FuzzBytes input(data, size);
  const std::uint8_t cutSeed = input.takeByte();
  const std::size_t largestCut = 1 + input.takeByte() % 64;
  const std::size_t limit = 1 + input.takeByte() * 16;
  const bool greet = input.takeByte() % 4 != 0;  // mostly past the greeting, to reach the messages
  std::string stream = greet ? std::string(zorvi::PICTURE_GREETING) : std::string();
  stream += input.takeRest();

  PictureMessageReader whole(limit);
  const std::vector<PictureMessage> fromWhole = whole.take(stream);

  PictureMessageReader cut(limit);
  std::vector<PictureMessage> fromCuts;
  zorvi::fuzz::CutLengths cuts(cutSeed, largestCut);
  for (std::string_view rest = stream; !rest.empty();) {
    const std::size_t length = std::min(cuts.next(), rest.size());
    for (PictureMessage& message : cut.take(rest.substr(0, length))) {
      fromCuts.push_back(std::move(message));
    }
    rest.remove_prefix(length);
    require(cut.pendingBytes() <= std::max(limit, LENGTH_BYTES), "the reader holds more than its limit");
  }
  require(fromCuts == fromWhole, "the cuts of the reads change the messages");
  require(cut.oversized() == whole.oversized() && cut.malformed() == whole.malformed(),
          "the cuts change what is counted as dropped");
  require(cut.refused() == whole.refused(), "the cuts change whether the connection is refused");

  for (const PictureMessage& message : fromWhole) {
    const std::string bytes = std::visit([](const auto& kind) { return zorvi::encodePictureMessage(kind); }, message);
    const auto again = zorvi::parsePictureMessage(std::string_view(bytes).substr(LENGTH_BYTES));
    require(again.has_value() && *again == message, "a message read does not survive being written again");
  }
  return 0;
}
