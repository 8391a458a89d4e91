// How the Linux agent speaks of a refused key file: the log's GBK name for the UTF-8 path, and one
// line on standard error with the path as Linux names it.

#include "app/agent/AgentRoomKey.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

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

}  // namespace
}  // namespace zorvi
