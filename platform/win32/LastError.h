#pragma once
// Failed Windows calls, in the diagnostic log: the call's name, the error code and the system's
// own text for it.

#include <windows.h>

#include <string>
#include <string_view>

namespace zorvi {

// "CreateFileW failed: 5 (Access is denied.)", in GBK.
std::string describeFailure(std::string_view call, DWORD error);

// Records GetLastError() of the call that just failed; returns nothing, changes no error state.
void logLastError(std::string_view call);

}  // namespace zorvi
