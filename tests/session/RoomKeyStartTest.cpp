// The room a run starts with, over a recording refusal and log: no key file is an open room; an
// unusable file, or a key the platform fails to derive, is logged and told and the program does
// not start; a usable file gives the room the key its passphrase derives.

#include "session/RoomKeyStart.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "roomkey/RoomKey.h"
#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

constexpr std::string_view PASSPHRASE = "bench B, lab 3, second floor";
const std::string KEY_FILE = "/opt/zorvi/ZorviSync.key";

class RecordingRefusal final : public KeyFileRefusal<std::string> {
 public:
  std::string logName(const std::string& path) override { return "<" + path + ">"; }
  void tell(const std::string& path, std::string_view reason) override {
    told.push_back(path + " | " + std::string(reason));
  }

  std::vector<std::string> told;
};

class RoomKeyStartTest : public testing::Test {
 protected:
  RoomKeyStartTest() { installDiagnosticLog(&log); }
  ~RoomKeyStartTest() override { installDiagnosticLog(nullptr); }

  struct RecordingLog final : LogSink {
    void record(std::string_view source, std::string_view text) override {
      lines.push_back(std::string(source) + ": " + std::string(text));
    }
    std::vector<std::string> lines;
  };

  RecordingLog log;
  RecordingRefusal refusal;
};

TEST_F(RoomKeyStartTest, WithoutAKeyFileTheRoomIsOpen) {
  OpenSslCrypto crypto;
  RoomKeyStart<std::string> start(crypto, std::nullopt, refusal, "agent");
  EXPECT_FALSE(start.refused());
  EXPECT_EQ(start.keyedRoom(), nullptr);
  EXPECT_EQ(log.lines, std::vector<std::string>{"room key: no key file: an open room"});
  EXPECT_TRUE(refusal.told.empty());
}

TEST_F(RoomKeyStartTest, AFileThatCannotBeUsedIsLoggedAndToldAndTheProgramDoesNotStart) {
  struct Case {
    const char* name;
    KeyFileReading reading;
    std::string_view programNoun;
    std::string reason;
  };
  const Case cases[] = {
      {"unusable", {{}, "文件是空的"}, "agent", "文件是空的"},
      {"key not derived", {{KeyMaterial::Form::Passphrase, std::string(PASSPHRASE), {}}, ""}, "program",
       std::string(TEXT_KEY_NOT_DERIVED)},
  };
  test::BrokenCrypto crypto(test::BrokenPrimitive::Pbkdf2);  // no passphrase gives a key
  for (const Case& entry : cases) {
    log.lines.clear();
    refusal.told.clear();
    RoomKeyStart<std::string> start(crypto, RoomKeyFile<std::string>{KEY_FILE, entry.reading}, refusal,
                                    entry.programNoun);
    EXPECT_TRUE(start.refused()) << entry.name;
    EXPECT_EQ(start.keyedRoom(), nullptr) << entry.name;
    EXPECT_EQ(log.lines, std::vector<std::string>{"room key: the key file <" + KEY_FILE + "> cannot be used: " +
                                                  entry.reason + "; the " + std::string(entry.programNoun) +
                                                  " does not start"})
        << entry.name;
    EXPECT_EQ(refusal.told, std::vector<std::string>{KEY_FILE + " | " + entry.reason}) << entry.name;
  }
}

TEST_F(RoomKeyStartTest, AUsableFileGivesTheRoomItsMaterialsKey) {
  struct Case {
    const char* name;
    KeyMaterial material;
    std::string_view form;
  };
  const Case cases[] = {
      {"a passphrase naming its room", {KeyMaterial::Form::Passphrase, std::string(PASSPHRASE), "lab 3"},
       " from a passphrase)"},
      {"a generated key", {KeyMaterial::Form::Generated, std::string(32, '\x5A'), {}}, " from a generated key)"},
  };
  OpenSslCrypto crypto;
  for (const Case& entry : cases) {
    log.lines.clear();
    RoomKeyStart<std::string> start(crypto, RoomKeyFile<std::string>{KEY_FILE, {entry.material, ""}}, refusal,
                                    "agent");
    EXPECT_FALSE(start.refused()) << entry.name;
    ASSERT_NE(start.keyedRoom(), nullptr) << entry.name;
    const std::optional<RoomKey> expected = deriveRoomKey(crypto, entry.material);
    ASSERT_TRUE(expected.has_value()) << entry.name;
    EXPECT_EQ(start.keyedRoom()->key().datagramKey, expected->datagramKey) << entry.name;
    EXPECT_EQ(start.keyedRoom()->key().connectionKey, expected->connectionKey) << entry.name;
    EXPECT_EQ(&start.keyedRoom()->crypto(), &crypto) << entry.name;
    ASSERT_EQ(log.lines.size(), 1u) << entry.name;
    EXPECT_TRUE(log.lines[0].starts_with("room key: a keyed room (key file <" + KEY_FILE + ">, derived in "))
        << log.lines[0];
    EXPECT_TRUE(log.lines[0].ends_with(entry.form)) << log.lines[0];
  }
  EXPECT_TRUE(refusal.told.empty());
}

}  // namespace
}  // namespace zorvi
