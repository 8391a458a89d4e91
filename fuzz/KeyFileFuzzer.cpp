// The room key file reader over arbitrary file contents: what an administrator's editor, a wrong
// encoding or a damaged copy may put in ZorviSync.key.
//
// Input: the file's bytes as they are.
//
// What must hold: nothing crashes; every reading is either refused with a reason and no material,
// or gives material that is usable as its form says: a generated key of exactly 32 bytes that
// reads back the same from its own text form, or a passphrase of the file's first line with no
// NUL, line end or surrounding blank, and a room name that is one line too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "roomkey/GeneratedKey.h"
#include "roomkey/KeyFile.h"

namespace {

using namespace zorvi;
using zorvi::fuzz::require;

bool isOneTrimmedLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
         (text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const KeyFileReading reading = readKeyFile(content);
  if (!reading.problem.empty()) {
    require(reading.material.secret.empty() && reading.material.roomName.empty(), "a refusal carries no material");
    return 0;
  }
  const KeyMaterial& material = reading.material;
  if (material.form == KeyMaterial::Form::Generated) {
    require(material.secret.size() == GENERATED_KEY_BYTES, "a generated key is 32 bytes");
    require(material.roomName.empty(), "a generated key names no room");
    const KeyFileReading again = readKeyFile(generatedKeyText(material.secret));
    require(again.problem.empty() && again.material.secret == material.secret, "a generated key reads back");
    return 0;
  }
  require(material.secret.size() >= PASSPHRASE_MIN_CHARACTERS, "a passphrase has at least 16 bytes");
  require(isOneTrimmedLine(material.secret), "a passphrase is one line without surrounding blanks");
  require(isOneTrimmedLine(material.roomName), "a room name is one line without surrounding blanks");
  require(content.find(material.secret) != std::string_view::npos, "a passphrase is the file's own bytes");
  require(content.find('\0') == std::string_view::npos, "a file with a NUL byte is refused");
  return 0;
}
