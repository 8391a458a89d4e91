#pragma once
// Failed Windows calls, in the diagnostic log: the call's name, the error code and the system's
// own text for it, recorded under the source "windows".

#include <windows.h>

#include <string>
#include <string_view>

namespace zorvi {

// "CreateFileW failed: 5 (Access is denied.)", in GBK.
std::string describeFailure(std::string_view call, DWORD error);

// Records GetLastError() of the call that just failed; returns nothing, changes no error state.
void logLastError(std::string_view call);

// Records `error` as returned by a call that reports its own failure (the registry's, COM's).
void logFailure(std::string_view call, DWORD error);

// Owns what a call made and logs its failure when it made nothing: `made` is the result of the call
// `call` names (e.g. ownedOrLogged<UniqueHandle>("CreateFileW", CreateFileW(...))). Either way the
// owner of the result comes back, to be tested as before. A name built at run time (one with a path
// in it) is built before the call, so that nothing runs between the call and the reading of
// GetLastError().
template <class Owner>
Owner ownedOrLogged(std::string_view call, typename Owner::Value made) {
  Owner owned(made);
  if (!owned) {
    logLastError(call);
  }
  return owned;
}

}  // namespace zorvi
