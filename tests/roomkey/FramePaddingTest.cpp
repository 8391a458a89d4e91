// What a sniffer on a keyed connection sees of the operator's typing: the input events the
// controller sends, built by the protocol's own encoder and sealed by the real keyed stream, all
// put frames of one length on the wire, whatever the key, button or pointer position.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "input/KeyNameTable.h"
#include "protocol/MessageCodec.h"
#include "protocol/Payloads.h"
#include "roomkey/KeyedStream.h"
#include "roomkey/OwnNonces.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

const std::string CONNECTION_KEY(32, '\x5a');
const ConnectionEnds ENDS{0x7F000002, 0x7F000001};  // 127.0.0.2 connecting to 127.0.0.1, as both sides see it

// Both ends of one keyed connection, through their handshake.
struct ProvenConnection {
  ProvenConnection() {
    const std::string controllerHello = controller.hello();
    const std::string machineHello = machine.hello();
    const KeyedStream::Received atMachine = machine.receive(controllerHello);
    const KeyedStream::Received atController = controller.receive(machineHello + atMachine.reply);
    ready = machine.receive(atController.reply).becameReady && atController.becameReady;
  }

  OpenSslCrypto crypto;
  OwnNonces controllerProgram;  // two programs: each has its own handshake nonces
  OwnNonces machineProgram;
  KeyedStream controller{crypto, CONNECTION_KEY, ConnectionSide::Accepting, controllerProgram, ENDS};
  KeyedStream machine{crypto, CONNECTION_KEY, ConnectionSide::Connecting, machineProgram, ENDS};
  bool ready = false;
};

std::string keyText(std::uint32_t virtualKey, bool pressed = true) { return KeyNameTable::keyStateText(virtualKey, pressed); }

struct InputCase {
  const char* what;
  InputEvent event;
};

// Pointer fractions as short and as long as "%.6g" writes them, and some in between.
constexpr float LONGEST_FRACTION = -1.17549e-38f;  // "-1.17549e-38"

const std::vector<InputCase> INPUT_CASES = {
    {"letter", {0.5f, 0.5f, keyText('A')}},
    {"letter released", {0.5f, 0.5f, keyText('Q', false)}},
    {"digit", {0.5f, 0.5f, keyText('7')}},
    {"F1 to F9", {0.5f, 0.5f, keyText(116)}},
    {"F10 and up", {0.5f, 0.5f, keyText(123)}},
    {"Enter", {0.5f, 0.5f, keyText(13)}},
    {"Backspace", {0.5f, 0.5f, keyText(8)}},
    {"Space", {0.5f, 0.5f, keyText(32)}},
    {"punctuation", {0.5f, 0.5f, keyText(186)}},
    {"Ctrl", {0.5f, 0.5f, keyText(17)}},
    {"left Ctrl", {0.5f, 0.5f, keyText(162)}},
    {"Shift", {0.5f, 0.5f, keyText(16)}},
    {"left Shift", {0.5f, 0.5f, keyText(160)}},
    {"Caps Lock", {0.5f, 0.5f, keyText(20)}},
    {"the longest key name", {LONGEST_FRACTION, LONGEST_FRACTION, keyText(145, false)}},
    {"a key without a name", {0.5f, 0.5f, keyText(7)}},
    {"mouse move before any key", {0.0f, 0.0f, ""}},
    {"mouse move after a key", {0.999479f, 0.000925926f, keyText('A')}},
    {"mouse move off the display", {-0.0234375f, 1.52083f, std::string(TEXT_MOUSE_LEFT_UP)}},
    {"left button", {0.1f, 0.9f, std::string(TEXT_MOUSE_LEFT_DOWN)}},
    {"right button", {0.1f, 0.9f, std::string(TEXT_MOUSE_RIGHT_UP)}},
    {"middle button", {0.1f, 0.9f, std::string(TEXT_MOUSE_MIDDLE_DOWN)}},
    {"wheel (carries the last key state)", {0.75f, 0.125f, keyText(20, false)}},
};

TEST(FramePadding, EveryInputEventPutsTheSameNumberOfBytesOnTheWire) {
  ProvenConnection connection;
  ASSERT_TRUE(connection.ready);
  std::map<std::size_t, std::vector<std::string>> byWireLength;
  for (const InputCase& input : INPUT_CASES) {
    const std::string message = MessageCodec::wrap(inputBody(input.event));
    const std::string wire = connection.controller.seal(message);
    const KeyedStream::Received opened = connection.machine.receive(wire);
    ASSERT_FALSE(opened.failed) << input.what;
    EXPECT_EQ(opened.plaintext, message) << input.what;
    byWireLength[wire.size()].push_back(input.what + std::string(" (") + std::to_string(message.size()) + " bytes)");
  }
  std::string lengths;
  for (const auto& [length, whats] : byWireLength) {
    lengths += "\n  " + std::to_string(length) + " bytes:";
    for (const std::string& what : whats) {
      lengths += " " + what + ";";
    }
  }
  EXPECT_EQ(byWireLength.size(), 1u) << "input events of different wire lengths:" << lengths;
}

}  // namespace
}  // namespace zorvi
