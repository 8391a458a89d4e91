#pragma once
// Failed POSIX calls, in the diagnostic log, as win32/LastError.h records Windows ones: the call's
// name, the error number and the C library's text for it, recorded under the source "system".

#include <string>
#include <string_view>

#include "platform/LoggedCall.h"

namespace zorvi {

// The untranslated text for an error number ("No such file or directory"), whatever the locale:
// plain ASCII, so it reads the same in the GBK log on every machine.
std::string errorText(int error);

// "open failed: 2 (No such file or directory)".
std::string describeFailure(std::string_view call, int error);

// Records `error` as returned by a call that reports its own failure (posix_spawn).
void logFailure(std::string_view call, int error);

}  // namespace zorvi
