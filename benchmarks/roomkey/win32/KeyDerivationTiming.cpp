// Start-up cost of a keyed program on Windows: PBKDF2-HMAC-SHA256 at the product's iteration
// count through CNG, the median of five derivations in milliseconds (with the fastest and the
// slowest), as the benchmark of the OpenSSL build prints its own. The thread's CPU time is printed
// beside the elapsed time, since a busy shared machine stretches only the latter.

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "roomkey/RoomKey.h"
#include "roomkey/win32/CngCrypto.h"

namespace {

constexpr int RUNS = 5;

double threadCpuMilliseconds() {
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
    return 0.0;
  }
  const auto hundredNanoseconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  return (hundredNanoseconds(kernel) + hundredNanoseconds(user)) / 10000.0;
}

void printFigures(const char* what, std::vector<double> milliseconds) {
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("  %s: median %.1f ms of %d (fastest %.1f, slowest %.1f)\n", what, milliseconds[RUNS / 2], RUNS,
              milliseconds.front(), milliseconds.back());
}

}  // namespace

int main() {
  zorvi::CngCrypto crypto;
  std::vector<double> elapsedMilliseconds;
  std::vector<double> cpuMilliseconds;
  for (int run = 0; run < RUNS; ++run) {
    const double cpuStart = threadCpuMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    const std::string key = crypto.pbkdf2HmacSha256("correct horse battery staple", zorvi::roomKeySalt("lab 3"),
                                                    zorvi::ROOM_KEY_ITERATIONS, zorvi::AES256_KEY_BYTES);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double cpu = threadCpuMilliseconds() - cpuStart;
    if (key.size() != zorvi::AES256_KEY_BYTES) {
      std::fprintf(stderr, "BCryptDeriveKeyPBKDF2 failed\n");
      return 1;
    }
    elapsedMilliseconds.push_back(elapsed.count());
    cpuMilliseconds.push_back(cpu);
  }
  std::printf("CNG PBKDF2-HMAC-SHA256, %u iterations, %u bytes:\n", static_cast<unsigned>(zorvi::ROOM_KEY_ITERATIONS),
              static_cast<unsigned>(zorvi::AES256_KEY_BYTES));
  printFigures("elapsed", elapsedMilliseconds);
  printFigures("thread CPU", cpuMilliseconds);
  return 0;
}
