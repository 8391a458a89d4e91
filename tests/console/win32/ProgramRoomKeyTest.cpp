// How the Windows program speaks of a refused key file: the log's GBK name for the path, and the
// error box the operator closes before the program ends.

#include "app/windows/ProgramRoomKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console/ConsoleFakes.h"

namespace zorvi {
namespace {

TEST(ProgramKeyFileRefusal, AnErrorBoxNamesTheFileAndTheReason) {
  test::Journal journal;
  test::RecordingMessageBoxes boxes(journal);
  ProgramKeyFileRefusal refusal(boxes);
  const std::wstring path = L"C:\\实验室\\ZorviSync.key";
  EXPECT_EQ(refusal.logName(path), "C:\\实验室\\ZorviSync.key");
  refusal.tell(path, "文件是空的");
  EXPECT_EQ(boxes.shown, (std::vector<test::ShownBox>{
                             {"房间密钥文件不能使用，程序不会启动。\n文件：C:\\实验室\\ZorviSync.key\n原因：文件是空的", "",
                              MessageIcon::Error}}));
}

}  // namespace
}  // namespace zorvi
