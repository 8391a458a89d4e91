// The room view's picture channel end to end over loopback, with the real endpoints on both sides
// (open and keyed rooms): a machine's screen reaches the controller's view scaled, follows its
// changes, is taken only while asked, keeps the newest, and a controller survives a machine that
// sends too much, sends garbage or never answers. Collected screenshots are written one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PixelFixtures.h"
#include "ScriptedScreen.h"
#include "pictures/PictureSource.h"
#include "pictures/RoomPictures.h"
#include "platform/Log.h"
#include "platform/PumpedGuiQueue.h"
#include "roomkey/RoomKey.h"
#include "session/KeyedRoom.h"
#include "session/NetworkService.h"
#include "tests/roomkey/CryptoUnderTest.h"
#include "tests/session/LanTestRecorders.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;
using picturetest::Colour;
using picturetest::colourAt;
using picturetest::MemoryFiles;
using picturetest::PassThroughDecoder;
using picturetest::PassThroughEncoder;
using picturetest::ScriptedScreen;
using picturetest::ScriptedTools;

// Upper bound on each pumpUntil; the fixed-length pumpFor waits below are separate and shorter.
constexpr std::chrono::milliseconds EVENT_WAIT{10000};
// Every endpoint runs over loopback, so each machine, the hostile client and the outsiders all
// reach the controller from this one address, and every state check looks it up.
const std::string MACHINE = "127.0.0.1";
constexpr Colour GREY{100, 100, 100};
// Colour's fields run blue, green, red, so RED sets only the last byte and BLUE only the first.
constexpr Colour RED{0, 0, 255};
constexpr Colour GREEN{0, 255, 0};
constexpr Colour BLUE{255, 0, 0};

// Every line logged, from any thread (the network thread logs too).
class SharedLog final : public LogSink {
 public:
  // Installs itself as the diagnostic sink for the fixture's whole life and removes itself on
  // destruction; as the fixture's first member it is destroyed last, after the controller and its
  // network thread.
  SharedLog() { installDiagnosticLog(this); }
  ~SharedLog() override { installDiagnosticLog(nullptr); }
  void record(std::string_view source, std::string_view text) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::string(source) + ": " + std::string(text));
  }
  // Substring search over every recorded line, under the same lock the writers take.
  bool has(std::string_view part) {
    const std::lock_guard lock(mutex_);
    for (const std::string& line : lines_) {
      if (line.find(part) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// One call of showPicture; only the centre pixel's colour is kept, which is enough because
// ScriptedScreen only ever paints one solid colour.
struct Shown {
  std::string address;
  PicturePurpose purpose;
  int width;
  int height;
  Colour centre;
};

class RecordingView final : public RoomPicturesView {
 public:
  void showPicture(const std::string& address, PicturePurpose purpose, const PixelImage& picture) override {
    shown.push_back({address, purpose, picture.width, picture.height,
                     colourAt(picture, picture.width / 2, picture.height / 2)});
  }
  // Each progress call is appended as (done, total), so a test can check the first and the last.
  void collectionProgress(std::size_t done, std::size_t total) override { progress.emplace_back(done, total); }
  // Keeps the result; stays empty until a collection finishes, and a given-up one is expected to
  // leave it empty.
  void collectionFinished(const CollectionResult& result) override { finished = result; }

  std::vector<Shown> shown;
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  std::optional<CollectionResult> finished;
};

RoomKey keyOf(Crypto& crypto, std::string_view passphrase) { return deriveRoomKey(crypto, passphrase, 1000).value(); }

// One controlled machine: its own network thread (keyed or not) and its picture source.
struct Machine {
  // Members are built in declaration order, so screen exists before source's tool factory, which
  // captures this and hands screen to ScriptedTools; the source is pointed at the controller
  // room's port.
  Machine(GuiThread& gui, KeyedRoom* room, std::uint16_t port, Colour colour)
      : screen(640, 360, colour),
        network(room),
        source(network, gui, [this] { return std::make_unique<ScriptedTools>(screen); }, port) {}
  ScriptedScreen screen;
  NetworkService network;
  PictureSource source;
};

// Members are destroyed in reverse order: room goes before the controllerNetwork, view, files and
// gui it was built with, and log outlives them all.
class PictureChannelTest : public testing::Test {
 protected:
  // A KeyedRoom makes the controller's network thread keyed and nullptr leaves it open; open()
  // must succeed before connectMachine reads room->port().
  void start(KeyedRoom* controllerRoom = nullptr) {
    controllerNetwork.emplace(controllerRoom);
    room.emplace(*controllerNetwork, gui, [] { return std::make_unique<PassThroughDecoder>(); }, files, view, 0);
    ASSERT_TRUE(room->open());
  }

  std::unique_ptr<Machine> connectMachine(KeyedRoom* machineRoom = nullptr, Colour colour = GREY) {
    auto machine = std::make_unique<Machine>(gui, machineRoom, room->port(), colour);
    // Tells the source which controller address to serve; every controller here is at the loopback
    // address.
    machine->source.controllerConnected(MACHINE);
    return machine;
  }

  // Runs the GUI queue until done returns true or EVENT_WAIT passes, returning whether done was
  // reached.
  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, EVENT_WAIT); }
  // The predicate is never true, so the queue runs for the whole time; used to show that something
  // does not happen.
  void pumpFor(std::chrono::milliseconds time) { gui.runUntil([] { return false; }, time); }

  // True once the latest picture shown has this centre colour; earlier pictures of other colours
  // do not count.
  bool shownColour(Colour colour) {
    return pumpUntil([&] { return !view.shown.empty() && view.shown.back().centre == colour; });
  }

  SharedLog log;
  PumpedGuiQueue gui;
  MemoryFiles files;
  RecordingView view;
  std::optional<NetworkService> controllerNetwork;
  std::optional<RoomPictures> room;
};

TEST_F(PictureChannelTest, TheWallShowsTheMachinesScreenScaledAndFollowsItsChanges) {
  start();
  const auto machine = connectMachine();
  // Connected but with no wall open, the controller is expected to report Waiting rather than
  // Live.
  EXPECT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));

  // 640x360 fitted into 160x120 keeps the screen's shape: the scale is 160/640 = 1/4, so the
  // height is 360/4 = 90 and 30 rows of the box go unused.
  room->showWall(FittedSize{160, 120});
  ASSERT_TRUE(shownColour(GREY));
  EXPECT_EQ(view.shown.back().address, MACHINE);
  EXPECT_EQ(view.shown.back().purpose, PicturePurpose::Wall);
  EXPECT_EQ(view.shown.back().width, 160);
  EXPECT_EQ(view.shown.back().height, 90);
  EXPECT_EQ(room->state(MACHINE, PictureClock::now()), PictureState::Live);

  machine->screen.fill(RED);
  ASSERT_TRUE(shownColour(RED));

  // An unchanged screen is answered without a picture, and the machine stays live.
  const std::size_t pictures = view.shown.size();
  // Long enough for further requests to be answered as unchanged; the picture count must not move
  // and the state stays Live.
  pumpFor(1500ms);
  EXPECT_EQ(view.shown.size(), pictures);
  EXPECT_EQ(room->state(MACHINE, PictureClock::now()), PictureState::Live);
  // A moment past PICTURE_STALE_AFTER with no newer picture reads as Stale; an address that never
  // connected reads NoPictures.
  EXPECT_EQ(room->state(MACHINE, PictureClock::now() + PICTURE_STALE_AFTER + 1s), PictureState::Stale);
  EXPECT_EQ(room->state("10.1.2.3", PictureClock::now()), PictureState::NoPictures);
}

TEST_F(PictureChannelTest, TheEnlargedViewRunsBesideTheWallAtItsOwnSize) {
  start();
  const auto machine = connectMachine();
  room->showWall(FittedSize{160, 120});
  // No size is given for the enlarged view; its picture is expected at the screen's own 640x360.
  room->enlarge(MACHINE);
  ASSERT_TRUE(pumpUntil([&] {
    return std::any_of(view.shown.begin(), view.shown.end(),
                       [](const Shown& shown) { return shown.purpose == PicturePurpose::Enlarged; });
  }));
  const auto enlarged = std::find_if(view.shown.begin(), view.shown.end(),
                                     [](const Shown& shown) { return shown.purpose == PicturePurpose::Enlarged; });
  EXPECT_EQ(enlarged->width, 640) << "never larger than the screen";
  EXPECT_EQ(enlarged->height, 360);

  // An empty address closes the enlarged view; after the next change, and 800 ms more, only Wall
  // pictures are expected.
  room->enlarge("");
  machine->screen.fill(GREEN);
  ASSERT_TRUE(shownColour(GREEN));
  pumpFor(800ms);
  EXPECT_EQ(view.shown.back().purpose, PicturePurpose::Wall) << "the enlarged view is closed";
}

TEST_F(PictureChannelTest, AMachineTakesNoPictureWhileNoneIsAskedFor) {
  start();
  const auto machine = connectMachine();
  // A second with the source connected but no wall open: the screen must not be grabbed even once.
  pumpFor(1000ms);
  EXPECT_EQ(machine->screen.grabs(), 0u) << "connected, but the wall is not open";

  room->showWall(FittedSize{160, 120});
  ASSERT_TRUE(shownColour(GREY));
  // nullopt closes the wall.
  room->showWall(std::nullopt);
  pumpFor(1000ms);  // the request already on its way is answered
  // Baseline taken once the last request is answered; 1.5 s more must add no grab.
  const std::size_t grabs = machine->screen.grabs();
  pumpFor(1500ms);
  EXPECT_EQ(machine->screen.grabs(), grabs);
}

TEST_F(PictureChannelTest, AControllerThatFallsBehindGetsTheNewestScreenNotABacklog) {
  start();
  const auto machine = connectMachine();
  room->showWall(FittedSize{160, 120});
  ASSERT_TRUE(shownColour(GREY));

  // The controller's GUI thread stops reading while the screen changes three times.
  for (const Colour colour : {RED, GREEN, BLUE}) {
    machine->screen.fill(colour);
    // Sleeping on the test thread, the one that pumps the GUI queue, holds back every controller
    // event for 1.8 s in all while the screen goes red, green, blue.
    std::this_thread::sleep_for(600ms);
  }
  const std::size_t before = view.shown.size();
  ASSERT_TRUE(shownColour(BLUE));
  // Counted from the moment pumping resumes.
  EXPECT_LE(view.shown.size() - before, 2u) << "at most the one answer in flight, then the newest";
  EXPECT_LE(machine->screen.grabs(), 4u) << "no picture taken for a controller that was not reading";
}

TEST_F(PictureChannelTest, ABrokenMachineIsDroppedOrIgnoredAndTheOthersGoOn) {
  start();
  lantest::RecordingClientEvents hostileEvents;
  NetworkService hostileNetwork;
  // A bare LanClient plays the machine's side by hand: it sends the greeting and then whatever
  // bytes the test chooses.
  LanClient hostile(hostileNetwork, gui, hostileEvents);
  hostile.connect(MACHINE, room->port());
  ASSERT_TRUE(pumpUntil([&] { return !hostileEvents.connectResults.empty(); }));
  hostile.send(PICTURE_GREETING);
  // The wall's request goes to the hostile client, the only machine connected.
  room->showWall(FittedSize{160, 120});

  // Reads the controller's requests as they come.
  PictureMessageReader requests(64);
  std::size_t read = 0;
  // Parses only the bytes received since the last call, remembered in read; keeps the last request
  // of a batch, and std::get throws if the controller sent anything but a request.
  const auto nextRequest = [&]() -> std::optional<PictureRequest> {
    std::optional<PictureRequest> request;
    pumpUntil([&] {
      for (PictureMessage& message : requests.take(std::string_view(hostileEvents.received).substr(read))) {
        request = std::get<PictureRequest>(message);
      }
      read = hostileEvents.received.size();
      return request.has_value();
    });
    return request;
  };
  const std::optional<PictureRequest> first = nextRequest();
  ASSERT_TRUE(first);

  PictureAnswer answer;
  answer.id = first->id;
  answer.format = PictureFormat::Jpeg;
  answer.width = 16;
  answer.height = 9;
  answer.screenWidth = 16;
  answer.screenHeight = 9;
  // Oversized: announced and sent whole, skipped as it passes.
  answer.encoded = std::string(LIVE_PICTURE_LIMIT, 'x');
  const std::string oversized = encodePictureMessage(answer);
  // Sent from a thread of its own while this one, the controller's GUI thread, keeps reading.
  std::atomic<bool> sentWhole{false};
  std::thread sender([&] {
    bool whole = true;
    // Sends 1 MiB slices; the loop stops at the first failed send, and sentWhole ends true only if
    // every slice went.
    for (std::size_t offset = 0; offset < oversized.size() && whole; offset += 1 << 20) {
      whole = hostile.send(std::string_view(oversized).substr(offset, 1 << 20), 10);
    }
    sentWhole = whole;
  });
  // The GUI thread keeps pumping so the controller drains the stream while the sender writes.
  pumpUntil([&] { return sentWhole.load(); });
  sender.join();
  ASSERT_TRUE(sentWhole);
  // Malformed, then a picture that does not decode: the request is answered, nothing is shown.
  hostile.send(std::string("\x01\x00\x00\x00\x09", 5));
  // The first request's id and header fields are kept; only the payload changes, and the decoder
  // rejects it.
  answer.encoded = "not a picture";
  hostile.send(encodePictureMessage(answer));
  // The undecodable answer is sent last, so waiting on its log line also gives the earlier
  // messages time to be read; both lines must be there.
  ASSERT_TRUE(pumpUntil([&] { return log.has("did not decode"); }));
  EXPECT_TRUE(log.has("oversized or malformed"));

  // The controller asks again, and a good answer is shown.
  const std::optional<PictureRequest> second = nextRequest();
  ASSERT_TRUE(second);
  EXPECT_NE(second->id, first->id);
  answer.id = second->id;
  // A pass-through payload of 16x9 blue pixels that matches the announced width and height.
  answer.encoded = PassThroughEncoder().encode(picturetest::solidImage(16, 9, BLUE), ImageFormat::Jpeg, 70);
  hostile.send(encodePictureMessage(answer));
  ASSERT_TRUE(shownColour(BLUE));
  // Exactly one picture, the blue one.
  EXPECT_TRUE(view.shown.size() == 1) << "nothing of the broken messages was shown";

  // A connection that is not the channel at all is closed.
  lantest::RecordingClientEvents strangerEvents;
  LanClient stranger(hostileNetwork, gui, strangerEvents);
  stranger.connect(MACHINE, room->port());
  ASSERT_TRUE(pumpUntil([&] { return !strangerEvents.connectResults.empty(); }));
  // Text that is not the channel's greeting; this connection is expected to be closed, while the
  // hostile one that greeted stayed open.
  stranger.send("GET / HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(pumpUntil([&] { return strangerEvents.closes > 0; }));
}

TEST_F(PictureChannelTest, CollectionWritesEachScreenWholeAndNamesWhoSentNothing) {
  start();
  const auto machine = connectMachine(nullptr, RED);
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));

  // Two addresses, one of which never connected; '\\' joins folder and file name, as the expected
  // path shows.
  ASSERT_TRUE(room->collect("C:\\shots\\20261213-190000",
                            {{MACHINE, "127.0.0.1 tester.png"}, {"10.99.0.1", "10.99.0.1 absent.png"}}, '\\'));
  // Refused while the first collection is still running, even with nothing to collect.
  EXPECT_FALSE(room->collect("C:\\shots\\again", {}, '\\')) << "one collection at a time";
  ASSERT_TRUE(pumpUntil([&] { return view.finished.has_value(); }));

  EXPECT_EQ(files.folders, std::vector<std::string>{"C:\\shots\\20261213-190000"});
  const auto written = files.copyOfFiles();
  ASSERT_EQ(written.size(), 1u);
  const auto& [path, bytes] = *written.begin();
  EXPECT_EQ(path, "C:\\shots\\20261213-190000\\127.0.0.1 tester.png");
  // The limit of 1<<30 pixels is far above 640x360, so only a payload of the wrong size would make
  // this fail.
  const std::optional<PixelImage> image = PassThroughDecoder().decode(bytes, 1 << 30);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 640) << "full resolution";
  EXPECT_EQ(image->height, 360);
  // The collected file is tagged PNG and holds the full 640x360 screen, not a wall-sized picture.
  EXPECT_TRUE(bytes.starts_with(picturetest::PNG_TAG));
  EXPECT_EQ(colourAt(*image, 5, 5), RED);

  EXPECT_EQ(view.finished->saved, 1u);
  EXPECT_EQ(view.finished->notSaved, std::vector<std::string>{"10.99.0.1"});
  // Progress starts at 0 of 2 and ends at 2 of 2, the absent machine counted as done too.
  EXPECT_EQ(view.progress.front(), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ(view.progress.back(), (std::pair<std::size_t, std::size_t>{2, 2}));
}

TEST_F(PictureChannelTest, AMachineThatDoesNotAnswerInTimeIsNamedAndTheCollectionEnds) {
  start();
  const auto machine = connectMachine();
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));
  ASSERT_TRUE(room->collect("shots", {{MACHINE, "late.png"}}, '/'));
  // A tick with a time past COLLECT_ANSWER_BOUND ends the collection at once: finished is checked
  // without pumping.
  room->tick(PictureClock::now() + COLLECT_ANSWER_BOUND + 1s);
  ASSERT_TRUE(view.finished.has_value());
  EXPECT_EQ(view.finished->saved, 0u);
  EXPECT_EQ(view.finished->notSaved, std::vector<std::string>{MACHINE});
  // Gives the machine's answer time to arrive after the collection has ended.
  pumpFor(500ms);
  EXPECT_TRUE(files.copyOfFiles().empty()) << "a late answer is not written";
}

TEST_F(PictureChannelTest, ACollectionGivenUpEndsSilentlyAndANewOneRuns) {
  start();
  const auto machine = connectMachine();
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));
  ASSERT_TRUE(room->collect("first", {{MACHINE, "a.png"}, {"10.99.0.1", "b.png"}}, '/'));
  // Given up before any answer has been pumped in.
  room->stopCollecting();
  EXPECT_FALSE(room->collecting());
  pumpFor(500ms);
  EXPECT_FALSE(view.finished.has_value()) << "a given-up collection tells the view nothing";

  // The machine's answer to the first collection's request may still arrive during this one; only
  // second/a.png may be written.
  ASSERT_TRUE(room->collect("second", {{MACHINE, "a.png"}}, '/'));
  ASSERT_TRUE(pumpUntil([&] { return view.finished.has_value(); }));
  EXPECT_EQ(view.finished->folder, "second");
  EXPECT_EQ(view.finished->saved, 1u);
  const auto written = files.copyOfFiles();
  ASSERT_EQ(written.size(), 1u) << "the answer to the given-up request is not written";
  EXPECT_EQ(written.begin()->first, "second/a.png");
}

TEST_F(PictureChannelTest, AMachineWhoseScreenCannotBeReadIsNotSaved) {
  start();
  const auto machine = connectMachine();
  // Every grab now returns nothing, which the machine is expected to report as having no screen.
  machine->screen.goDark(true);
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));
  ASSERT_TRUE(room->collect("shots", {{MACHINE, "dark.png"}}, '/'));
  ASSERT_TRUE(pumpUntil([&] { return view.finished.has_value(); }));
  EXPECT_EQ(view.finished->notSaved, std::vector<std::string>{MACHINE});
  EXPECT_EQ(room->state(MACHINE, PictureClock::now()), PictureState::NoPictures) << "it said it has no screen";

  // Readable again, the same machine goes back to Live, so NoPictures was not permanent.
  machine->screen.goDark(false);
  room->showWall(FittedSize{160, 120});
  ASSERT_TRUE(shownColour(GREY));
  EXPECT_EQ(room->state(MACHINE, PictureClock::now()), PictureState::Live);
}

TEST_F(PictureChannelTest, AMachineThatLeavesItsControllerClosesThePictureConnection) {
  start();
  const auto machine = connectMachine();
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::Waiting; }));
  // The source is told its controller is gone and is expected to close the picture connection, so
  // the controller falls back to NoPictures.
  machine->source.controllerLost();
  EXPECT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::NoPictures; }));
}

class KeyedPictureChannelTest : public PictureChannelTest {
 protected:
  // The controller's endpoints and network thread use `room_` (its handshakes' nonces among it):
  // they go before the rooms do, which as members of this class go before the base's.
  void TearDown() override {
    room.reset();
    controllerNetwork.reset();
  }

  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
  // sameRoom is derived from the same passphrase as room_, otherRoom from a different one;
  // sameRoom is the machine's side of the matching room.
  KeyedRoom room_{*crypto, keyOf(*crypto, "lab 3, second floor, bench B")};
  KeyedRoom sameRoom{*crypto, keyOf(*crypto, "lab 3, second floor, bench B")};
  KeyedRoom otherRoom{*crypto, keyOf(*crypto, "lab 4, third floor, bench A")};
};

TEST_F(KeyedPictureChannelTest, PicturesFlowOnlyBetweenHoldersOfTheSameKey) {
  start(&room_);
  const auto keyed = connectMachine(&sameRoom, GREEN);
  room->showWall(FittedSize{160, 120});
  ASSERT_TRUE(shownColour(GREEN));

  // The keyed machine leaves first, so any later picture at the shared loopback address could only
  // come from an outsider.
  keyed->source.controllerLost();
  ASSERT_TRUE(pumpUntil([&] { return room->state(MACHINE, PictureClock::now()) == PictureState::NoPictures; }));
  const std::size_t shown = view.shown.size();
  // One outsider with no key at all and one keyed to another room; each is destroyed at the end of
  // its pass.
  for (KeyedRoom* wrong : {static_cast<KeyedRoom*>(nullptr), &otherRoom}) {
    const auto outsider = connectMachine(wrong, RED);
    pumpFor(1500ms);
    // No picture connection may form: the state stays NoPictures and the outsider's screen is
    // never grabbed.
    EXPECT_EQ(room->state(MACHINE, PictureClock::now()), PictureState::NoPictures);
    EXPECT_EQ(outsider->screen.grabs(), 0u);
  }
  EXPECT_EQ(view.shown.size(), shown);
}

}  // namespace
}  // namespace zorvi
