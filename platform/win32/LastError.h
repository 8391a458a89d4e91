#pragma once
// Failed Windows calls, in the diagnostic log: the call's name, the error code and the system's
// own text for it, recorded under the source "windows".

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/LoggedCall.h"

namespace zorvi {

// "CreateFileW failed: 5 (Access is denied.)", in GBK.
std::string describeFailure(std::string_view call, DWORD error);

// Records `error` as returned by a call that reports its own failure (the registry's, COM's).
void logFailure(std::string_view call, DWORD error);

}  // namespace zorvi
