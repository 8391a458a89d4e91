/*
 * Opens a GBK path, converted to a wide path, with the disposition the caller picks. write() sends
 * whole spans in chunks WriteFile can count, and discard() closes and deletes a file whose write
 * failed.
 */
#include "console/win32/FileWriting.h"

#include <algorithm>

#include "platform/win32/LastError.h"
#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

// At most 1 GiB per call: for example, a 3 GiB span goes out as three WriteFile calls.
constexpr std::size_t MAX_WRITE_CHUNK = 1u << 30;  // WriteFile counts in 32 bits

}  // namespace

NewFile::NewFile(const std::string& path, FileCreation creation) : path_(wideFromGbk(path)) {
  const DWORD disposition = creation == FileCreation::ReplaceExisting ? CREATE_ALWAYS : CREATE_NEW;
  const std::string call = "CreateFileW(" + path + ")";
  handle_ = ownedOrLogged<UniqueHandle>(call, CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

bool NewFile::write(std::span<const std::uint8_t> bytes) {
  if (!isOpen()) {
    return false;
  }
  while (!bytes.empty()) {
    const auto chunk = static_cast<DWORD>(std::min(bytes.size(), MAX_WRITE_CHUNK));
    DWORD written = 0;
    if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, nullptr)) {
      logLastError("WriteFile");
      return false;
    }
    // A call that succeeds but writes nothing ends the loop instead of retrying forever.
    if (written == 0) {
      return false;
    }
    bytes = bytes.subspan(written);
  }
  return true;
}

void NewFile::discard() {
  if (isOpen()) {
    // Closed first: the file was opened without sharing, so DeleteFileW would fail while the
    // handle is open.
    handle_.reset();
    if (!DeleteFileW(path_.c_str())) {
      logLastError("DeleteFileW");
    }
  }
}

}  // namespace zorvi
