// How the Linux agent speaks of a refused key file: the log's GBK name for the UTF-8 path, and one
// line on standard error with the path as Linux names it. Its new-room-key option on real files.

#include "app/agent/AgentRoomKey.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

TEST(AgentKeyFileRefusal, OneLineNamesTheFileAndTheReasonInUtf8) {
  std::ostringstream errors;
  AgentKeyFileRefusal refusal(errors);
  const std::string path = reinterpret_cast<const char*>(u8"/home/lab/密钥 3.key");
  EXPECT_EQ(refusal.logName(path), "/home/lab/密钥 3.key");
  refusal.tell(path, "文件是空的");
  EXPECT_EQ(errors.str(), "zorvi-agent: the room key file " + path + " cannot be used: " +
                              reinterpret_cast<const char*>(u8"文件是空的") + "; the agent does not start\n");
}

TEST(AgentNewRoomKey, WritesTheKeyOnceAndSaysSoThenRefusesTheSamePath) {
  char pattern[] = "/tmp/zorvi-agent-key-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/ZorviSync.key";
  OpenSslCrypto crypto;
  std::ostringstream output;
  std::ostringstream errors;
  EXPECT_EQ(writeAgentNewRoomKey(crypto, path, output, errors), 0);
  EXPECT_EQ(output.str(), "zorvi-agent: wrote a new room key to " + path +
                              " (readable by its owner only); copy it as ZorviSync.key to every machine of the room\n");
  EXPECT_EQ(errors.str(), "");
  // The agent's own start takes the file it wrote.
  const std::optional<RoomKeyFile<std::string>> found = findAgentKeyFile({"--room-key-file=" + path});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->reading.problem, "");
  EXPECT_EQ(found->reading.material.form, KeyMaterial::Form::Generated);

  output.str("");
  EXPECT_EQ(writeAgentNewRoomKey(crypto, path, output, errors), 1);
  EXPECT_EQ(output.str(), "");
  EXPECT_EQ(errors.str(), "zorvi-agent: no new room key written to " + path + ": " +
                              reinterpret_cast<const char*>(u8"文件已经存在，不会覆盖") + "\n");
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace zorvi
