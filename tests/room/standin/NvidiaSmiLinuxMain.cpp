// A stand-in for NVIDIA's nvidia-smi on the room's Linux machine, which has no NVIDIA card.
// "nvidia-smi -q" prints the query report with this machine's card, driver and VBIOS, read from
// nvidia-smi.txt beside the executable (lines "product=...", "driver=...", "vbios=..."; other
// lines are ignored, a missing value prints "N/A"), with LF line ends as the Linux tool prints
// them. Without that file it answers as the real tool does where the driver is missing.
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "NvidiaReport.h"

namespace {

constexpr int EXIT_NO_DRIVER = 9;  // what the real tool returns when the driver does not answer
constexpr int EXIT_BAD_ARGUMENTS = 2;

std::string executableFolder() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return "./";
  }
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

std::optional<zorvi::room::GpuValues> readValues(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  return zorvi::room::readGpuValues(file);
}

// The shared report is written with the Windows tool's CR LF.
std::string withLinuxLineEnds(std::string_view text) {
  std::string lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) {
      lines += text[at];
    }
  }
  return lines;
}

std::string nowAsTheToolShowsIt() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64] = {};
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

void writeOut(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != "-q") {
    writeOut("Invalid combination of input arguments. Please run 'nvidia-smi -h' for help.\n");
    return EXIT_BAD_ARGUMENTS;
  }
  const auto values = readValues(executableFolder() + "nvidia-smi.txt");
  if (!values) {
    writeOut(withLinuxLineEnds(zorvi::room::nvidiaDriverFailure()));
    return EXIT_NO_DRIVER;
  }
  writeOut(withLinuxLineEnds(zorvi::room::nvidiaQueryReport(*values, nowAsTheToolShowsIt())));
  return 0;
}
