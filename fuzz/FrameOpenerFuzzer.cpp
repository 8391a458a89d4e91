// The frame opener of a keyed connection over arbitrary bytes, cut where the input chooses. The key
// is fixed, so the seeds hold genuine frames and the fuzzer starts from streams that open.
//
// Input: a cut seed byte, a largest-cut byte, then the bytes as they arrive.
//
// What must hold: nothing crashes or grows without bound; the outcome does not depend on the cuts
// (the same failure, or the same text); and every byte handed on is the text of a frame that the
// sealer under this key writes at that position of the stream, so nothing forged comes out.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "roomkey/Frames.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace {

using namespace zorvi;
using zorvi::fuzz::require;

// The seeds in corpus/fuzz_frame_opener are sealed under this key.
const std::string FUZZ_FRAME_KEY = "zorvi fuzz frame key, 32 bytes!!";

OpenSslCrypto crypto;

struct Outcome {
  std::string text;
  bool failed = false;
};

Outcome openInCuts(std::string_view stream, zorvi::fuzz::CutLengths cuts) {
  FrameOpener opener(crypto, FUZZ_FRAME_KEY);
  Outcome outcome;
  while (!stream.empty() && !outcome.failed) {
    const std::size_t length = std::min(cuts.next(), stream.size());
    const FrameOpener::Opened opened = opener.receive(stream.substr(0, length));
    require(!opened.failed || opened.plaintext.empty(), "a failed read hands nothing on");
    require(opened.failed == !opener.failure().empty(), "a failure has its reason");
    outcome.text += opened.plaintext;
    outcome.failed = opened.failed;
    stream.remove_prefix(length);
  }
  return outcome;
}

Outcome openWhole(std::string_view stream) {
  FrameOpener opener(crypto, FUZZ_FRAME_KEY);
  const FrameOpener::Opened opened = opener.receive(stream);
  return {opened.plaintext, opened.failed};
}

std::size_t lengthAt(std::string_view stream) {
  std::size_t length = 0;
  for (std::size_t index = 0; index < FRAME_LENGTH_BYTES; ++index) {
    length = length << 8 | static_cast<unsigned char>(stream[index]);
  }
  return length;
}

// Re-seals the text handed on, frame by frame as the stream's lengths cut it, and finds exactly the
// stream's bytes: each frame came from a sealer holding the key.
bool sealedUnderTheKey(std::string_view stream, std::string_view text) {
  FrameSealer sealer(crypto, FUZZ_FRAME_KEY);
  while (!text.empty()) {
    if (stream.size() < FRAME_LENGTH_BYTES) {
      return false;
    }
    const std::size_t length = lengthAt(stream);
    if (length == 0 || length > text.size()) {
      return false;
    }
    const std::string frame = sealer.seal(text.substr(0, length));
    if (frame.empty() || stream.substr(0, frame.size()) != frame) {
      return false;
    }
    stream.remove_prefix(frame.size());
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvi::fuzz::FuzzBytes input(data, size);
  const std::uint8_t cutSeed = input.takeByte();
  const std::size_t largestCut = 1 + static_cast<std::size_t>(input.takeByte()) * 97;
  const std::string_view stream = input.takeRest();

  const Outcome cut = openInCuts(stream, zorvi::fuzz::CutLengths(cutSeed, largestCut));
  const Outcome whole = openWhole(stream);
  require(cut.failed == whole.failed, "where the reads are cut does not decide whether the stream fails");
  require(whole.failed || cut.text == whole.text, "where the reads are cut does not change the text");
  require(sealedUnderTheKey(stream, cut.text), "every text handed on was sealed under the key, in order");
  return 0;
}
