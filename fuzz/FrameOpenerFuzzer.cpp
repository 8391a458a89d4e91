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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// stream's bytes: each frame came from a sealer holding the key. A frame's length in clear gives its
// padded size only, so every text length that pads to it is tried, each by a sealer of its own that
// has sealed as many frames as came before (the one that matches is the only one that can).
bool sealedUnderTheKey(std::string_view stream, std::string_view text) {
  if (text.empty()) {
    return true;
  }
  std::vector<FrameSealer> sealers;
  sealers.reserve(FRAME_PADDING);
  for (std::size_t index = 0; index < FRAME_PADDING; ++index) {
    sealers.emplace_back(crypto, FUZZ_FRAME_KEY);
  }
  while (!text.empty()) {
    if (stream.size() < FRAME_LENGTH_BYTES) {
      return false;
    }
    const std::size_t padded = lengthAt(stream);
    if (padded < FRAME_PADDING || padded > MAX_FRAME_PLAINTEXT || padded % FRAME_PADDING != 0) {
      return false;
    }
    // The text lengths that pad to it: FRAME_PADDING of them at most.
    const std::size_t smaller = padded - FRAME_PADDING;  // the padded size below
    const std::size_t shortest = smaller > FRAME_TEXT_LENGTH_BYTES ? smaller - FRAME_TEXT_LENGTH_BYTES + 1 : 1;
    const std::size_t longest = std::min(padded - FRAME_TEXT_LENGTH_BYTES, text.size());
    if (shortest > longest) {
      return false;
    }
    std::optional<std::size_t> matching;
    for (std::size_t index = 0; index < sealers.size(); ++index) {
      // Every sealer seals one frame here, so that all stay at the same count.
      const std::size_t length = std::min(shortest + index, longest);
      const std::string frame = sealers[index].seal(text.substr(0, length));
      if (!matching && !frame.empty() && stream.substr(0, frame.size()) == frame) {
        matching = length;
      }
    }
    if (!matching) {
      return false;
    }
    stream.remove_prefix(FRAME_LENGTH_BYTES + padded + GCM_TAG_BYTES);
    text.remove_prefix(*matching);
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
