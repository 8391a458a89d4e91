#pragma once
// The folder of the running program, where files that travel with it are looked for (the log when
// the standard folder cannot be written, the room key file).

#include <string>

namespace zorvi {

// With its trailing backslash; empty when the system cannot say.
std::wstring executableFolder();

}  // namespace zorvi
