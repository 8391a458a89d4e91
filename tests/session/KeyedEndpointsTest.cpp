// The endpoints in a keyed room, over loopback: machines with the room's key talk as before, and
// everything else that reaches a keyed endpoint (no key, another key, altered, cut, replayed or
// reflected bytes) ends the connection or is ignored with nothing handed to the sessions.

#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "LanTestPeers.h"
#include "LanTestRecorders.h"
#include "TamperingRelay.h"
#include "platform/Log.h"
#include "platform/PumpedGuiQueue.h"
#include "protocol/MessageCodec.h"
#include "protocol/MessageKinds.h"
#include "protocol/Payloads.h"
#include "roomkey/KeyedHandshake.h"
#include "roomkey/RoomKey.h"
#include "roomkey/SealedDatagram.h"
#include "session/KeyedRoom.h"
#include "session/LanClient.h"
#include "session/LanDatagram.h"
#include "session/LanServer.h"
#include "session/NetworkService.h"
#include "session/RefusalLog.h"
#include "session/StreamConnection.h"
#include "tests/roomkey/CryptoUnderTest.h"
#include "tests/session/RecordingLogSink.h"

namespace zorvi {
namespace {

using lantest::RecordingClientEvents;
using lantest::RecordingDatagramEvents;
using lantest::RecordingServerEvents;
using lantest::TamperingRelay;
using lantest::TamperPlan;
using lantest::TestPeer;

// An upper bound on each wait; a passing test goes on as soon as the condition it waits for holds.
constexpr std::chrono::milliseconds EVENT_WAIT{10000};
constexpr std::uint32_t TEST_ITERATIONS = 1000;  // the derivation's cost is not what is tested here
constexpr char ROOM_PASSPHRASE[] = "lab 3, second floor, bench B";
constexpr char OTHER_PASSPHRASE[] = "lab 4, third floor, bench A";
// The first text each connecting machine sends; its length fixes where the greeting frame ends.
const std::string GREETING = "127.0.0.1";
// Where the first frame starts in the connecting side's stream, and the greeting's whole frame.
constexpr std::size_t FIRST_FRAME = HELLO_BYTES + PROOF_BYTES;
// A frame is its length field, the padded greeting and the GCM tag, so the offsets below this end
// cover the hello, the proof and the whole first frame the connecting side sends.
const std::size_t GREETING_FRAME_END = FIRST_FRAME + FRAME_LENGTH_BYTES + paddedSize(GREETING.size()) + GCM_TAG_BYTES;

// The same passphrase gives equal keys, which is how room and sameRoom match; value() assumes the
// derivation succeeds.
RoomKey keyOf(Crypto& crypto, std::string_view passphrase) {
  return deriveRoomKey(crypto, passphrase, TEST_ITERATIONS).value();
}

// A machine that answers a scan: its own network thread, keyed or not, and its client endpoint.
struct ConnectingMachine {
  // Members are built in the order they are declared, so network and events exist before client
  // uses them, and client is destroyed first.
  ConnectingMachine(GuiThread& gui, KeyedRoom* room) : network(room), client(network, gui, events) {}
  NetworkService network;
  RecordingClientEvents events;
  LanClient client;
};

class KeyedEndpointsTest : public ::testing::Test {
 protected:
  // Port 0 lets the system choose the port; server.port() reads it back.
  void SetUp() override { ASSERT_TRUE(server.open(0)); }

  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, EVENT_WAIT); }

  // A null room gives a machine without any key, one that talks in the clear.
  std::unique_ptr<ConnectingMachine> machine(KeyedRoom* keyedRoom) {
    return std::make_unique<ConnectingMachine>(gui, keyedRoom);
  }

  // Connects and, once connected, greets and sends an operator text; then waits until the
  // connection has ended either way. (A frame length altered within bounds is only found out once
  // enough bytes follow it to fill the frame it announces; the text is longer than that.)
  void greetAndWaitForTheEnd(ConnectingMachine& connecting, std::uint16_t port) {
    connecting.client.connect("127.0.0.1", port);
    ASSERT_TRUE(pumpUntil([&] { return !connecting.events.connectResults.empty(); }));
    // If the connect fails nothing is sent, and no close is waited for, because no connection ever
    // came up.
    if (connecting.events.connectResults.back()) {
      connecting.client.send(GREETING);
      connecting.client.send(MessageCodec::wrap(operatorTextBody(std::string(400, 'o'))));
      ASSERT_TRUE(pumpUntil([&] { return connecting.events.closes > 0; })) << "the connection stayed open";
    }
  }

  // Log entries start with their kind, for example "entered " or "left ".
  std::vector<std::string> serverEntries(std::string_view kind) const {
    std::vector<std::string> entries;
    std::copy_if(serverEvents.log.begin(), serverEvents.log.end(), std::back_inserter(entries),
                 [&](const std::string& entry) { return entry.starts_with(kind); });
    return entries;
  }

  // The server's events are balanced and nothing reached its handlers.
  void expectNothingDelivered() {
    EXPECT_TRUE(serverEvents.received.empty());
    // When nothing entered, both counts are zero and this holds at once.
    EXPECT_TRUE(pumpUntil([&] { return serverEntries("left ").size() == serverEntries("entered ").size(); }));
  }

  // room, sameRoom and otherRoom each keep their own refusal counts, so the server's refusals can
  // be told apart from the connecting machines'.
  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
  KeyedRoom room{*crypto, keyOf(*crypto, ROOM_PASSPHRASE)};  // the server's
  KeyedRoom sameRoom{*crypto, keyOf(*crypto, ROOM_PASSPHRASE)};  // the connecting machines' own count
  KeyedRoom otherRoom{*crypto, keyOf(*crypto, OTHER_PASSPHRASE)};
  PumpedGuiQueue gui;
  // Keyed with room, so every endpoint on this network thread uses the room's key.
  NetworkService serverNetwork{&room};
  RecordingServerEvents serverEvents;
  // Declared last, so it is destroyed before the network and recorder it uses.
  LanServer server{serverNetwork, gui, serverEvents};
};

TEST_F(KeyedEndpointsTest, MachinesWithTheRoomKeyCarryEveryMessageKindBothWaysAndNoneInClear) {
  // An empty plan relays every byte unaltered while recording what the connecting side sent.
  TamperingRelay wire(server.port(), TamperPlan{});
  auto connecting = machine(&sameRoom);
  connecting->client.connect("127.0.0.1", wire.port());
  ASSERT_TRUE(pumpUntil([&] { return serverEntries("entered ").size() == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return connecting->events.connectResults == std::vector<bool>{true}; }));
  const PeerAddress client = serverEvents.entered.front();

  const MachineProfile profile{"operator", "SN123", "Intel(R) Core(TM) i7", "8G + 8G", "Windows 10",
                               "NVIDIA GeForce RTX 3080", "Default System BIOS", "546.33", "94.02.42.00.0A"};
  // The greeting, then one frame each for input, profile and operator text, including non-ASCII
  // text.
  const std::string toController = GREETING + MessageCodec::wrap(inputBody({0.5f, 0.25f, "键盘 A键   按下"})) +
                                   MessageCodec::wrap(profileBody(joinProfile(profile))) + MessageCodec::wrap(operatorTextBody("你好"));
  // Sent raw rather than wrapped, and large enough to be carried in several frames.
  const std::string largeText(100000, 'x');  // several frames
  const std::string toMachine = MessageCodec::wrap(profileRequestBody()) + MessageCodec::wrap(inputBody({0.1f, 0.9f, "鼠标 左键按下"})) +
                                MessageCodec::wrap(operatorTextBody("服务器发送")) + largeText;
  // The greeting goes as its own piece and all the wrapped messages after it as a second piece.
  for (const std::string_view piece : {std::string_view(GREETING), std::string_view(toController).substr(GREETING.size())}) {
    ASSERT_TRUE(connecting->client.send(piece));
  }
  ASSERT_TRUE(server.send(client, toMachine));
  ASSERT_TRUE(pumpUntil([&] {
    return serverEvents.received[client].size() >= toController.size() &&
           connecting->events.received.size() >= toMachine.size();
  }));
  EXPECT_EQ(serverEvents.received[client], toController);
  EXPECT_EQ(connecting->events.received, toMachine);

  const std::string onTheWire = wire.sentByConnecting();
  // Each of these plaintexts, the greeting among them, must be absent from the bytes the relay
  // saw.
  for (const std::string& inClear : {std::string("键盘 A键   按下"), std::string("【[&zorvi"), profile.gpuName, GREETING}) {
    EXPECT_EQ(onTheWire.find(inClear), std::string::npos) << "in clear on the wire: " << inClear;
  }
  // Nothing in this exchange was refused by the server's room.
  EXPECT_EQ(room.refusedConnections(), 0u);
}

TEST_F(KeyedEndpointsTest, AMachineWithAnotherKeyOrNoneIsRefusedWithNothingDelivered) {
  auto otherKey = machine(&otherRoom);
  // otherRoom counts the refusal on the connecting side, so at least one is expected there.
  greetAndWaitForTheEnd(*otherKey, server.port());
  EXPECT_EQ(otherKey->events.connectResults, std::vector<bool>{false});
  EXPECT_GE(otherRoom.refusedConnections(), 1u);

  auto unkeyed = machine(nullptr);
  greetAndWaitForTheEnd(*unkeyed, server.port());
  EXPECT_EQ(unkeyed->events.connectResults, std::vector<bool>{true});  // TCP only: then the keyed side closes
  EXPECT_TRUE(unkeyed->events.received.starts_with(HANDSHAKE_MAGIC));
  // Exactly one hello reached the machine without a key: the server sent it no proof and no frame.
  EXPECT_EQ(unkeyed->events.received.size(), HELLO_BYTES) << "a proof or a frame went to a machine without the key";

  EXPECT_TRUE(serverEntries("entered ").empty());
  expectNothingDelivered();
  // One refusal for each of the two machines.
  EXPECT_EQ(room.refusedConnections(), 2u);
}

TEST_F(KeyedEndpointsTest, AKeyedMachineDoesNotConnectToAnOpenOne) {
  // A NetworkService without a room is an open endpoint.
  NetworkService openNetwork;
  RecordingServerEvents openEvents;
  LanServer openServer{openNetwork, gui, openEvents};
  ASSERT_TRUE(openServer.open(0));
  auto keyed = machine(&sameRoom);
  keyed->client.connect("127.0.0.1", openServer.port());
  ASSERT_TRUE(pumpUntil([&] { return !keyed->events.connectResults.empty(); }));
  EXPECT_EQ(keyed->events.connectResults, std::vector<bool>{false});
  // After the failed handshake there is no connection to send on, so send reports false.
  EXPECT_FALSE(keyed->client.send(GREETING));
  ASSERT_TRUE(pumpUntil([&] { return openEvents.log.size() >= 3; }));  // entered, its hello, left
  for (const auto& [client, bytes] : openEvents.received) {
    // Every open client got exactly a hello's worth of bytes, so no proof or frame reached the
    // open server.
    EXPECT_EQ(bytes.size(), HELLO_BYTES) << "only the hello reached the open machine";
  }
}

TEST_F(KeyedEndpointsTest, EveryAlteredByteOfTheHandshakeOrAFrameEndsTheConnectionWithNothingDelivered) {
  // Each offset gets its own relay and machine; refusedBefore lets each pass check for exactly one
  // new refusal.
  for (std::size_t offset = 0; offset < GREETING_FRAME_END; ++offset) {
    SCOPED_TRACE("bit flipped in byte " + std::to_string(offset));
    const std::uint64_t refusedBefore = room.refusedConnections();
    TamperPlan flip;
    flip.flipBitAt = offset;
    TamperingRelay wire(server.port(), flip);
    auto connecting = machine(&sameRoom);
    greetAndWaitForTheEnd(*connecting, wire.port());
    // serverEvents is never reset in this loop, so a delivery at any offset also fails every later
    // pass.
    expectNothingDelivered();
    EXPECT_TRUE(pumpUntil([&] { return room.refusedConnections() == refusedBefore + 1; }));
  }
}

// Each builder below sets one field of an otherwise empty TamperPlan.
TamperPlan cutAfter(std::size_t offset) {
  TamperPlan plan;
  plan.cutAfter = offset;
  return plan;
}

TamperPlan repeated(std::size_t begin, std::size_t end) {
  TamperPlan plan;
  plan.repeat = std::pair{begin, end};
  return plan;
}

TamperPlan overwritten(std::size_t offset, std::string bytes) {
  TamperPlan plan;
  plan.overwrite = std::pair{offset, std::move(bytes)};
  return plan;
}

struct TamperCase {
  const char* name;
  TamperPlan plan;
  // What the server's handlers may get before the connection ends: frames read in one block with
  // a failing one are dropped with it, so an authentic frame before it may or may not arrive.
  std::set<std::string> deliveries;
  bool refused;  // counted as refused by the room key
};

TEST_F(KeyedEndpointsTest, CutReplayedAndOversizedFramesEndTheConnection) {
  // A cut only ends the stream and is not counted as refused; a repeated frame may let the genuine
  // greeting through before its copy fails; an all-0xff or all-zero length field is refused.
  const std::vector<TamperCase> cases = {
      {"a frame cut short by the connection's end", cutAfter(FIRST_FRAME + 10), {""}, false},
      {"a frame sent twice", repeated(FIRST_FRAME, GREETING_FRAME_END), {"", GREETING}, true},
      {"a length beyond the largest frame", overwritten(FIRST_FRAME, std::string(4, '\xff')), {""}, true},
      {"a zero length", overwritten(FIRST_FRAME, std::string(4, '\0')), {""}, true},
  };
  for (const TamperCase& tamper : cases) {
    SCOPED_TRACE(tamper.name);
    // A fresh recorder for each case, so the deliveries and the "left " entry belong to this case
    // alone.
    serverEvents = RecordingServerEvents();
    const std::uint64_t refusedBefore = room.refusedConnections();
    TamperingRelay wire(server.port(), tamper.plan);
    auto connecting = machine(&sameRoom);
    greetAndWaitForTheEnd(*connecting, wire.port());
    ASSERT_TRUE(pumpUntil([&] { return !serverEntries("left ").empty(); }));
    std::string delivered;
    // All clients' received bytes are joined, since the case only says what may be delivered in
    // total.
    for (const auto& [client, bytes] : serverEvents.received) {
      delivered += bytes;
    }
    EXPECT_TRUE(tamper.deliveries.contains(delivered)) << "delivered: " << delivered;
    // Only the cases marked as refused add exactly one to the room's count.
    EXPECT_EQ(room.refusedConnections(), refusedBefore + (tamper.refused ? 1 : 0));
  }
}

TEST_F(KeyedEndpointsTest, AReplayedWholeSessionIsRefused) {
  std::string recorded;
  {
    TamperingRelay wire(server.port(), TamperPlan{});
    auto connecting = machine(&sameRoom);
    connecting->client.connect("127.0.0.1", wire.port());
    ASSERT_TRUE(pumpUntil([&] { return !connecting->events.connectResults.empty(); }));
    ASSERT_TRUE(connecting->client.send(GREETING));
    ASSERT_TRUE(pumpUntil([&] { return !serverEvents.received.empty(); }));
    // The recording holds what the connecting side had sent up to the moment the server received
    // the greeting.
    recorded = wire.sentByConnecting();
  }
  serverEvents = RecordingServerEvents();
  // A raw peer with no key at all writes the whole recording at once.
  TestPeer replaying = TestPeer::connectTo(server.port());
  replaying.write(recorded);
  // A value from readUntilClosed means the server closed the connection.
  EXPECT_TRUE(replaying.readUntilClosed().has_value());
  EXPECT_TRUE(serverEntries("entered ").empty());
  EXPECT_TRUE(serverEvents.received.empty());
}

TEST_F(KeyedEndpointsTest, AHelloOrProofReflectedBackIsRefused) {
  TestPeer mirror = TestPeer::connectTo(server.port());
  const std::string serverHello = mirror.readExactly(HELLO_BYTES);
  ASSERT_EQ(serverHello.size(), HELLO_BYTES);
  // The server's own hello, sent back as if it were the peer's hello.
  mirror.write(serverHello);
  EXPECT_TRUE(mirror.readUntilClosed().has_value());

  TestPeer reflector = TestPeer::connectTo(server.port());
  ASSERT_EQ(reflector.readExactly(HELLO_BYTES).size(), HELLO_BYTES);
  // The peer's own hello, a correct magic and a fixed nonce, so the server answers with its proof.
  reflector.write(std::string(HANDSHAKE_MAGIC) + std::string(HANDSHAKE_NONCE_BYTES, 'r'));
  const std::string serverProof = reflector.readExactly(PROOF_BYTES);
  ASSERT_EQ(serverProof.size(), PROOF_BYTES);
  // That proof is returned as if it were the peer's own proof.
  reflector.write(serverProof);
  EXPECT_TRUE(reflector.readUntilClosed().has_value());

  EXPECT_TRUE(serverEntries("entered ").empty());
  EXPECT_TRUE(serverEvents.received.empty());
  // One refusal for the mirror and one for the reflector.
  EXPECT_EQ(room.refusedConnections(), 2u);
}

TEST_F(KeyedEndpointsTest, AConnectionSplicedOntoAnotherAddressIsRefused) {
  TamperPlan splice;
  splice.listenAt = asio::ip::make_address_v4("127.0.0.2");  // the machine connects there; the server sees 127.0.0.1
  TamperingRelay wire(server.port(), splice);
  auto connecting = machine(&sameRoom);
  connecting->client.connect("127.0.0.2", wire.port());
  ASSERT_TRUE(pumpUntil([&] { return !connecting->events.connectResults.empty(); }));
  // The connecting side fails the handshake too, so it reports no connection.
  EXPECT_EQ(connecting->events.connectResults, std::vector<bool>{false});
  EXPECT_TRUE(pumpUntil([&] { return room.refusedConnections() == 1; }));
  EXPECT_TRUE(serverEntries("entered ").empty());
  EXPECT_TRUE(serverEvents.received.empty());
}

TEST_F(KeyedEndpointsTest, AConnectionToThisProgramItselfIsRefused) {
  RecordingClientEvents selfEvents;
  LanClient self(serverNetwork, gui, selfEvents);  // the server's own network thread and room
  self.connect("127.0.0.1", server.port());
  ASSERT_TRUE(pumpUntil([&] { return !selfEvents.connectResults.empty(); }));
  EXPECT_EQ(selfEvents.connectResults, std::vector<bool>{false});
  EXPECT_FALSE(self.send(GREETING));
  EXPECT_TRUE(pumpUntil([&] { return room.refusedConnections() == 2; })) << "both ends are refused";
  EXPECT_TRUE(serverEntries("entered ").empty());
  EXPECT_TRUE(serverEvents.received.empty());
}

// The connecting machine keeps its first connection while it tries a second and third target.
TEST_F(KeyedEndpointsTest, AConnectionUpStaysUntilTheNextOneHasProvedTheKey) {
  auto connecting = machine(&sameRoom);
  connecting->client.connect("127.0.0.1", server.port());
  ASSERT_TRUE(pumpUntil([&] { return connecting->events.connectResults == std::vector<bool>{true}; }));
  ASSERT_TRUE(pumpUntil([&] { return serverEntries("entered ").size() == 1; }));
  const PeerAddress first = serverEvents.entered.front();
  // Sends on the current connection and waits until the first server's received bytes end with
  // that text.
  const auto reachesFirst = [&](const std::string& text) {
    return connecting->client.send(text) &&
           pumpUntil([&] { return serverEvents.received[first].ends_with(text); });
  };

  // A next connection whose peer never proves the key: the one up carries on meanwhile and after.
  lantest::TestListener unproven;
  connecting->client.connect("127.0.0.1", unproven.port());
  std::optional<TestPeer> accepted = unproven.accept();
  ASSERT_TRUE(accepted.has_value());
  // Reading the hello shows the new connection is still in its handshake, while the first one is
  // still up.
  ASSERT_EQ(accepted->readExactly(HELLO_BYTES).size(), HELLO_BYTES) << "the next connection is in its handshake";
  EXPECT_TRUE(reachesFirst("while the next one is made"));
  // Closing before any proof makes this connect fail, the second connect result.
  accepted->close();
  ASSERT_TRUE(pumpUntil([&] { return connecting->events.connectResults.size() == 2; }));
  EXPECT_FALSE(connecting->events.connectResults.back());
  EXPECT_TRUE(reachesFirst("after it failed"));

  // A next connection that proves the key takes over; the one up is closed then, without an event.
  RecordingServerEvents nextEvents;
  // Shares serverNetwork and room, so it holds the same key and the handshake succeeds.
  LanServer next(serverNetwork, gui, nextEvents);
  ASSERT_TRUE(next.open(0));
  connecting->client.connect("127.0.0.1", next.port());
  ASSERT_TRUE(pumpUntil([&] { return connecting->events.connectResults.size() == 3; }));
  EXPECT_TRUE(connecting->events.connectResults.back());
  // The first server sees its client leave once the next connection has taken over.
  ASSERT_TRUE(pumpUntil([&] { return serverEntries("left ").size() == 1 && nextEvents.entered.size() == 1; }));
  ASSERT_TRUE(connecting->client.send("to the next one"));
  ASSERT_TRUE(pumpUntil([&] { return nextEvents.received[nextEvents.entered.front()] == "to the next one"; }));
  // The first connection got both texts and nothing sent after the takeover.
  EXPECT_EQ(serverEvents.received[first], "while the next one is madeafter it failed");
  EXPECT_EQ(connecting->events.closes, 0);
}

TEST_F(KeyedEndpointsTest, APeerThatNeverProvesTheKeyIsClosedAfterTheHandshakeBound) {
  TestPeer silent = TestPeer::connectTo(server.port());
  EXPECT_EQ(silent.readExactly(HELLO_BYTES).size(), HELLO_BYTES);
  // Waiting three times the handshake bound leaves room for the server to close the silent peer.
  EXPECT_TRUE(silent.readUntilClosed(HANDSHAKE_BOUND * 3).has_value());
  EXPECT_TRUE(serverEntries("entered ").empty());
  // A peer that never proves the key is counted as refused once.
  EXPECT_EQ(room.refusedConnections(), 1u);
}

// Receiver and sender share one keyed network, so the sender's datagrams carry the room's tag,
// while sendRaw puts bytes on the wire exactly as given.
class KeyedDatagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(receiver.open(0));
    ASSERT_TRUE(sender.open(0));
  }

  void sendRaw(const std::string& bytes) {
    asio::io_context context;
    // A fresh socket on its own io_context, outside the keyed network, so nothing seals what it
    // sends.
    asio::ip::udp::socket socket(context, asio::ip::udp::v4());
    socket.send_to(asio::buffer(bytes), asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), receiver.port()));
  }

  // Refusals are counted on the network thread, with no event for the GUI thread to wake on.
  bool countedWithin(std::uint64_t refusals) {
    const auto deadline = std::chrono::steady_clock::now() + EVENT_WAIT;
    // Polls every 5 ms up to EVENT_WAIT; the final check needs an exact match, so counting more
    // refusals than expected also fails.
    while (room.refusedDatagrams() < refusals && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return room.refusedDatagrams() == refusals;
  }

  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
  KeyedRoom room{*crypto, keyOf(*crypto, ROOM_PASSPHRASE)};
  PumpedGuiQueue gui;
  NetworkService network{&room};
  RecordingDatagramEvents received;
  // Receives whatever comes back to the sender, which no test checks.
  RecordingDatagramEvents unused;
  LanDatagram receiver{network, gui, received};
  LanDatagram sender{network, gui, unused};
};

TEST_F(KeyedDatagramTest, OnlyDatagramsTaggedWithTheRoomKeyArriveAndEachOnlyOnce) {
  const std::string scan = "zorvi局域网扫描：127.0.0.1";
  const std::string sealedScan = DatagramSeal(*crypto, room.key().datagramKey).seal(scan);
  const std::string otherKeyScan = DatagramSeal(*crypto, keyOf(*crypto, OTHER_PASSPHRASE).datagramKey).seal(scan);
  ASSERT_TRUE(sender.send("127.0.0.1", receiver.port(), "zorvi断开服务器连接"));
  // Of the six sends, the three sent through the keyed sender or sealed for this room arrive once;
  // the untagged copy, the other room's copy and the replay are refused, giving 3 and 3.
  sendRaw(scan);               // no tag
  sendRaw(otherKeyScan);       // another room's tag
  sendRaw(sealedScan);
  sendRaw(sealedScan);         // replayed
  ASSERT_TRUE(sender.send("127.0.0.1", receiver.port(), "last"));
  ASSERT_TRUE(gui.runUntil([&] { return received.datagrams.size() >= 3; }, EVENT_WAIT));
  // Pumps for 200 ms more so that a datagram wrongly let through would still turn up before the
  // check.
  gui.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(received.datagrams, (std::vector<std::string>{"zorvi断开服务器连接", scan, "last"}));
  EXPECT_EQ(room.refusedDatagrams(), 3u);
}

TEST_F(KeyedDatagramTest, ADatagramNoNewerThanOneTakenFromItsSenderIsRefused) {
  const std::string scan = "zorvi局域网扫描：127.0.0.1";
  DatagramSeal controller(*crypto, room.key().datagramKey);
  const std::string older = controller.seal(scan);
  // Two seals from the same sender, with newer sealed second.
  const std::string newer = controller.seal(scan);
  sendRaw(newer);
  // Refused as not newer than a datagram already taken from this sender, even though its nonce was
  // never seen.
  sendRaw(older);  // a fresh nonce, but its sender has sent a newer datagram since
  ASSERT_TRUE(sender.send("127.0.0.1", receiver.port(), "last"));
  ASSERT_TRUE(gui.runUntil([&] { return received.datagrams.size() >= 2; }, EVENT_WAIT));
  gui.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(received.datagrams, (std::vector<std::string>{scan, "last"}));
  EXPECT_EQ(room.refusedDatagrams(), 1u);
}

TEST_F(KeyedDatagramTest, AnOversizedDatagramIsRefusedAndAnEndpointsOwnIsDroppedUncounted) {
  // The magic followed by the largest allowed body makes it too long, so it counts as one refusal.
  sendRaw(std::string(SEALED_DATAGRAM_MAGIC) + std::string(MAX_SEALED_DATAGRAM_BYTES, 'x'));
  // An endpoint's datagram to its own port is dropped without being counted.
  ASSERT_TRUE(receiver.send("127.0.0.1", receiver.port(), "its own"));
  ASSERT_TRUE(sender.send("127.0.0.1", receiver.port(), "last"));
  ASSERT_TRUE(gui.runUntil([&] { return !received.datagrams.empty(); }, EVENT_WAIT));
  gui.runUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(received.datagrams, std::vector<std::string>{"last"});
  EXPECT_EQ(room.refusedDatagrams(), 1u);
}

// A recorded scan replayed a thousand times: every copy is counted, the first few get a line each
// and the rest wait for the interval's summary, and the room's next scan still arrives.
TEST_F(KeyedDatagramTest, AFloodOfRepeatsIsCountedWithoutALineEach) {
  // The sink is removed again below, before any ASSERT can return from the test and leave the
  // logger pointing at this local.
  test::RecordingLogSink log;
  installDiagnosticLog(&log);
  const auto started = std::chrono::steady_clock::now();
  DatagramSeal controller(*crypto, room.key().datagramKey);
  const std::string recorded = controller.seal("zorvi局域网扫描：127.0.0.1");
  // The first copy is taken and delivered, so every copy after it is a repeat.
  sendRaw(recorded);
  constexpr std::uint64_t COPIES = 1000;
  constexpr std::uint64_t BATCH = 50;  // within the loopback socket's buffer, so that none is lost
  bool allCounted = true;
  // Each batch must be counted in full before the next is sent; the loop stops as soon as a batch
  // falls short.
  for (std::uint64_t sent = 0; sent < COPIES && allCounted; sent += BATCH) {
    for (std::uint64_t copy = 0; copy < BATCH; ++copy) {
      sendRaw(recorded);
    }
    allCounted = countedWithin(sent + BATCH);
  }
  const std::string next = controller.seal("zorvi局域网扫描：127.0.0.1");
  sendRaw(next);
  // The second datagram delivered is this newly sealed scan, arriving after the flood.
  const bool nextArrived = gui.runUntil([&] { return received.datagrams.size() == 2; }, EVENT_WAIT);
  installDiagnosticLog(nullptr);

  ASSERT_TRUE(allCounted) << room.refusedDatagrams() << " of " << COPIES << " counted";
  EXPECT_TRUE(nextArrived);
  const std::vector<std::string> lines = log.lines();
  // Only lines starting with the one-by-one refusal text are counted.
  const auto ignored = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("room key: ignored a datagram: it repeats a datagram already taken (from 127.0.0.1)") == 0;
  });
  EXPECT_EQ(static_cast<std::size_t>(ignored), REFUSALS_LOGGED_ONE_BY_ONE);
  // A summary for each interval the flood went on into (none where it took under 10 s).
  const auto intervals = static_cast<std::size_t>((std::chrono::steady_clock::now() - started) / REFUSAL_LOG_INTERVAL);
  EXPECT_LE(lines.size(), REFUSALS_LOGGED_ONE_BY_ONE + intervals) << "the last line: " << lines.back();
}

}  // namespace
}  // namespace zorvi
