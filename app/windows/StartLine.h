#pragma once
// The first line of every run in the diagnostic log: which program runs, on which Windows, with
// which addresses and whether its room is keyed, so that a log sent in by a lab tells its setting.

#include <string>

namespace zorvi {

void logProgramStart(const std::wstring& logPath);

}  // namespace zorvi
