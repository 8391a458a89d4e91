#pragma once
// Ownership of a file descriptor, in the kit's shape (platform/Owned.h): closed exactly once, when
// its owner goes. -1 (what open, pipe and socket return on failure) is owned as nothing.

#include <unistd.h>

#include "platform/Owned.h"

namespace zorvi {

struct FileDescriptor {
  using Value = int;
  static int none() { return -1; }
  static bool isValid(int descriptor) { return descriptor >= 0; }
  static void close(int descriptor) { ::close(descriptor); }
};
using UniqueFd = Owned<FileDescriptor>;

}  // namespace zorvi
