// The two costs the room key adds, with OpenSSL: the key derivation every program keyed by a
// passphrase pays once at start (PBKDF2-HMAC-SHA256 at the product's iteration count, with a room's
// salt: also what each offline guess at a passphrase costs on one core), and sealing one frame of
// a typical input event (60 bytes of plaintext, its 4 length bytes as associated data, a counter
// nonce), which every event pays per receiver. The same derivation through Windows CNG under
// Wine is timed by win32/KeyDerivationTiming.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "roomkey/RoomKey.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

constexpr std::size_t EVENT_FRAME_PLAINTEXT = 60;

void deriveRoomKeyFromPassphrase(benchmark::State& state) {
  OpenSslCrypto crypto;
  for (auto _ : state) {
    const std::string key =
        crypto.pbkdf2HmacSha256("correct horse battery staple", roomKeySalt("lab 3"), ROOM_KEY_ITERATIONS,
                                AES256_KEY_BYTES);
    if (key.size() != AES256_KEY_BYTES) {
      state.SkipWithError("PBKDF2 failed");
      break;
    }
    benchmark::DoNotOptimize(key.data());
  }
}
BENCHMARK(deriveRoomKeyFromPassphrase)->Unit(benchmark::kMillisecond);

// 4 zero bytes, then the frame's number, big-endian, as Frames.h lays the nonce out.
std::string counterNonce(std::uint64_t count) {
  std::string nonce(GCM_NONCE_BYTES, '\0');
  for (std::size_t index = GCM_NONCE_BYTES; count != 0; count >>= 8) {
    nonce[--index] = static_cast<char>(count & 0xff);
  }
  return nonce;
}

void sealEventFrame(benchmark::State& state) {
  OpenSslCrypto crypto;
  const std::unique_ptr<AeadKey> key = crypto.aes256Gcm(crypto.randomBytes(AES256_KEY_BYTES));
  const std::string plaintext(EVENT_FRAME_PLAINTEXT, 'e');
  const std::string lengthBytes{'\0', '\0', '\0', static_cast<char>(EVENT_FRAME_PLAINTEXT)};
  std::uint64_t sent = 0;
  for (auto _ : state) {
    const std::string sealed = key->seal(counterNonce(sent++), lengthBytes, plaintext);
    if (sealed.size() != EVENT_FRAME_PLAINTEXT + GCM_TAG_BYTES) {
      state.SkipWithError("seal failed");
      break;
    }
    benchmark::DoNotOptimize(sealed.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(EVENT_FRAME_PLAINTEXT));
}
BENCHMARK(sealEventFrame);

}  // namespace
}  // namespace zorvi

BENCHMARK_MAIN();
