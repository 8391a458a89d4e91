#pragma once
// CPU time as the kernel counts it, for the picture benchmarks' figures: this process (every
// thread), the calling thread, and a child process (the private X server, whose share of a grab
// is not the grabbing thread's).

#include <optional>
#include <string_view>

namespace zorvi::bench {

// User and system time of every thread of this process so far, in seconds.
double processCpuSeconds();
// User and system time of the calling thread so far, in seconds.
double threadCpuSeconds();
// User and system time so far of this process's child whose command is `command` ("Xvfb"), in
// seconds, at the kernel's clock tick (10 ms); nothing when there is no such child.
std::optional<double> childCpuSeconds(std::string_view command);

}  // namespace zorvi::bench
