#pragma once
// The folder of the running binary (UTF-8, without a trailing "/"), empty when it cannot be read.

#include <string>

namespace zorvi {

std::string executableFolder();

}  // namespace zorvi
