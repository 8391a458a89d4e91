#pragma once
// Failed POSIX calls, in the diagnostic log, as win32/LastError.h records Windows ones: the call's
// name, the error number and the C library's text for it, recorded under the source "system".

#include <string>
#include <string_view>

namespace zorvi {

// The untranslated text for an error number ("No such file or directory"), whatever the locale:
// plain ASCII, so it reads the same in the GBK log on every machine.
std::string errorText(int error);

// "open failed: 2 (No such file or directory)".
std::string describeFailure(std::string_view call, int error);

// Records errno of the call that just failed; errno is left as it was.
void logLastError(std::string_view call);

// Records `error` as returned by a call that reports its own failure (posix_spawn).
void logFailure(std::string_view call, int error);

// Owns what a call made and logs its failure when it made nothing: `made` is the result of the call
// `call` names (e.g. ownedOrLogged<UniqueFd>("open", ::open(...))). Either way the owner of the
// result comes back, to be tested as before. A name built at run time (one with a path in it) is
// built before the call, so that nothing runs between the call and the reading of errno.
template <class Owner>
Owner ownedOrLogged(std::string_view call, typename Owner::Value made) {
  Owner owned(made);
  if (!owned) {
    logLastError(call);
  }
  return owned;
}

}  // namespace zorvi
