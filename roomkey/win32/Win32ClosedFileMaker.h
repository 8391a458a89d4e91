#pragma once
// The new room key's file on Windows: CreateFileW with CREATE_NEW and a protected access list
// given at creation (full access for Administrators, SYSTEM and the user who makes it, nothing
// inherited, nobody else), so that no other user can open it at any moment, and it never replaces
// a file.

#include <string>

#include "roomkey/NewRoomKey.h"

namespace zorvi {

class Win32ClosedFileMaker final : public ClosedFileMaker<std::wstring> {
 public:
  MadeFile makeClosed(const std::wstring& path, std::string_view bytes) override;
};

}  // namespace zorvi
