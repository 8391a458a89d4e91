#pragma once
// The result of opening one way of replaying input: the injection, or nothing, and a line for the
// log saying what was opened or why it could not be.

#include <memory>
#include <string>

namespace zorvi {

template <class Injection>
struct OpenedInjection {
  std::unique_ptr<Injection> injection;  // null when it could not be opened
  std::string description;               // GBK
};

}  // namespace zorvi
