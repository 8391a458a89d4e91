/*
 * Parses the new-room-key option through `lastOptionValue` and writes a new generated key.
 * `writeNewRoomKey` draws GENERATED_KEY_BYTES random bytes, turns them into text with
 * `generatedKeyText`, and hands that text to the system's ClosedFileMaker. It maps each MadeFile
 * failure to a GBK message, and an empty result means the file was written.
 */
#include "roomkey/NewRoomKey.h"

#include "roomkey/GeneratedKey.h"
#include "roomkey/LastOption.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_NO_RANDOM = "系统未能生成随机数";
constexpr std::string_view TEXT_EXISTS = "文件已经存在，不会覆盖";
constexpr std::string_view TEXT_CANNOT_CREATE = "无法创建（系统错误 ";
constexpr std::string_view TEXT_CANNOT_WRITE = "无法写入（系统错误 ";
constexpr std::string_view TEXT_ERROR_TAIL = "）";

}  // namespace

std::optional<std::wstring> newRoomKeyOption(const std::vector<std::wstring>& arguments) {
  return lastOptionValue(arguments, NEW_ROOM_KEY_OPTION);
}

std::optional<std::string> newRoomKeyOption(const std::vector<std::string>& arguments) {
  return lastOptionValue(arguments, NEW_ROOM_KEY_OPTION_NARROW);
}

template <typename Path>
std::string writeNewRoomKey(Crypto& crypto, ClosedFileMaker<Path>& files, const Path& path) {
  const std::string key = crypto.randomBytes(GENERATED_KEY_BYTES);
  // A short result means the generator failed; no file is made.
  if (key.size() != GENERATED_KEY_BYTES) {
    return std::string(TEXT_NO_RANDOM);
  }
  const MadeFile made = files.makeClosed(path, generatedKeyText(key));
  switch (made.failure) {
    case MadeFile::Failure::None:
      return {};
    case MadeFile::Failure::Exists:
      return std::string(TEXT_EXISTS);
    case MadeFile::Failure::Creating:
      // The system error goes between the message head and its closing bracket; systemError "5"
      // gives head, "5", tail.
      return std::string(TEXT_CANNOT_CREATE) + made.systemError + std::string(TEXT_ERROR_TAIL);
    case MadeFile::Failure::Writing:
      return std::string(TEXT_CANNOT_WRITE) + made.systemError + std::string(TEXT_ERROR_TAIL);
  }
  // Reached only by a Failure value outside the four cases above; it is reported as a write
  // failure.
  return std::string(TEXT_CANNOT_WRITE) + made.systemError + std::string(TEXT_ERROR_TAIL);
}

// The template body is in this file, so only these two path types can be linked.
template std::string writeNewRoomKey(Crypto&, ClosedFileMaker<std::wstring>&, const std::wstring&);
template std::string writeNewRoomKey(Crypto&, ClosedFileMaker<std::string>&, const std::string&);

}  // namespace zorvi
