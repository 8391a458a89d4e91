#pragma once
// The one way a failed OS call reaches the log, for every OS: logLastError records the error the
// call that just failed left (GetLastError() on Windows, errno on POSIX) with the system's text;
// ownedOrLogged owns what a call made and logs when it made nothing. Each OS defines logLastError
// in its LastError.cpp (platform/win32, platform/posix), beside its describeFailure and logFailure.

#include <string_view>

namespace zorvi {

// Records the error state of the call that just failed; the error state is left as it was.
void logLastError(std::string_view call);

// Owns what a call made and logs its failure when it made nothing: `made` is the result of the call
// `call` names (e.g. ownedOrLogged<UniqueHandle>("CreateFileW", CreateFileW(...))). Either way the
// owner of the result comes back, to be tested as before. A name built at run time (one with a path
// in it) is built before the call, so that nothing runs between the call and the reading of the
// error.
template <class Owner>
Owner ownedOrLogged(std::string_view call, typename Owner::Value made) {
  Owner owned(made);
  if (!owned) {
    logLastError(call);
  }
  return owned;
}

}  // namespace zorvi
