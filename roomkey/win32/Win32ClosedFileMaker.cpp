#include "roomkey/win32/Win32ClosedFileMaker.h"

#include <windows.h>

#include <sddl.h>

#include <optional>
#include <vector>

#include "platform/win32/LastError.h"
#include "platform/win32/Ownership.h"

namespace zorvi {
namespace {

// The running user's SID in its string form ("S-1-5-21-..."), or nothing when the system will not
// say (logged).
std::optional<std::wstring> currentUserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    logLastError("OpenProcessToken");
    return std::nullopt;
  }
  const UniqueHandle ownedToken(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    logLastError("GetTokenInformation");
    return std::nullopt;
  }
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    logLastError("ConvertSidToStringSidW");
    return std::nullopt;
  }
  const UniqueLocalMemory ownedText(text);
  return std::wstring(text);
}

// "D:P": a protected list, so nothing of the folder's is inherited; FA: full access. BA is
// Administrators and SY SYSTEM by their well-known SIDs, the same on a Windows of any language.
UniqueLocalMemory closedSecurityDescriptor() {
  const std::optional<std::wstring> user = currentUserSid();
  if (!user) {
    return UniqueLocalMemory();
  }
  const std::wstring sddl = L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;" + *user + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    logLastError("ConvertStringSecurityDescriptorToSecurityDescriptorW");
    return UniqueLocalMemory();
  }
  return UniqueLocalMemory(descriptor);
}

bool writeAll(HANDLE file, std::string_view bytes) {
  DWORD wrote = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size() &&
         FlushFileBuffers(file);
}

}  // namespace

MadeFile Win32ClosedFileMaker::makeClosed(const std::wstring& path, std::string_view bytes) {
  const UniqueLocalMemory descriptor = closedSecurityDescriptor();
  if (!descriptor) {
    return {MadeFile::Failure::Creating, std::to_string(GetLastError())};
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      return {MadeFile::Failure::Exists, {}};
    }
    logFailure("CreateFileW", error);
    return {MadeFile::Failure::Creating, std::to_string(error)};
  }
  if (!writeAll(file.get(), bytes)) {
    const DWORD error = GetLastError();
    logFailure("WriteFile", error);
    file = UniqueHandle();
    DeleteFileW(path.c_str());
    return {MadeFile::Failure::Writing, std::to_string(error)};
  }
  return {};
}

}  // namespace zorvi
