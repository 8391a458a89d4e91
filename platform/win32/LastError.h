#pragma once
// Failed Windows calls, in the diagnostic log: the call's name, the error code and the system's
// own text for it, recorded under the source "windows".

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/LoggedCall.h"

namespace zorvi {

// The system's own text for `error` ("Access is denied."), in GBK; empty when it has none.
std::string systemErrorText(DWORD error);

// "CreateFileW failed: 5 (Access is denied.)", in GBK.
std::string describeFailure(std::string_view call, DWORD error);

// Records `error` as returned by a call that reports its own failure (the registry's; an HRESULT
// reads better through logComFailure).
void logFailure(std::string_view call, DWORD error);

// "CreateDecoderFromStream failed: 0x88982F50", with the system's text when it has one: an HRESULT
// as COM calls return it, in the hexadecimal form their documentation lists.
std::string describeComFailure(std::string_view call, HRESULT result);

// Records the HRESULT a COM call returned.
void logComFailure(std::string_view call, HRESULT result);

}  // namespace zorvi
