// Start-up cost of a keyed program on Windows: PBKDF2-HMAC-SHA256 at the product's iteration
// count through CNG, the median of five derivations in milliseconds (with the fastest and the
// slowest), as the benchmark of the OpenSSL build prints its own.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "roomkey/RoomKey.h"
#include "roomkey/win32/CngCrypto.h"

namespace {

constexpr int RUNS = 5;

}  // namespace

int main() {
  zorvi::CngCrypto crypto;
  std::vector<double> milliseconds;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const std::string key = crypto.pbkdf2HmacSha256("correct horse battery staple", zorvi::ROOM_KEY_SALT,
                                                    zorvi::ROOM_KEY_ITERATIONS, zorvi::AES256_KEY_BYTES);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (key.size() != zorvi::AES256_KEY_BYTES) {
      std::fprintf(stderr, "BCryptDeriveKeyPBKDF2 failed\n");
      return 1;
    }
    milliseconds.push_back(elapsed.count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  std::printf("CNG PBKDF2-HMAC-SHA256, %u iterations, %u bytes: median %.1f ms of %d (fastest %.1f, slowest %.1f)\n",
              static_cast<unsigned>(zorvi::ROOM_KEY_ITERATIONS), static_cast<unsigned>(zorvi::AES256_KEY_BYTES),
              milliseconds[RUNS / 2], RUNS, milliseconds.front(), milliseconds.back());
  return 0;
}
