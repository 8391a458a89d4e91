#include "diagnostics/win32/Win32LogOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "diagnostics/DiagnosticLog.h"

namespace zorvi {
namespace {

std::string fileBytes(const std::wstring& path) {
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class Win32LogOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    folder = std::wstring(temp) + L"zorvi-log-" + std::to_wstring(GetCurrentProcessId());
    DeleteFileW((folder + L"\\ZorviSync.log").c_str());
    DeleteFileW((folder + L"\\ZorviSync.1.log").c_str());
  }
  void TearDown() override {
    DeleteFileW((folder + L"\\ZorviSync.log").c_str());
    DeleteFileW((folder + L"\\ZorviSync.1.log").c_str());
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring folder;
};

TEST_F(Win32LogOutputTest, OpensInTheFirstFolderWhereTheFileCanBeWritten) {
  const std::wstring unwritable = L"C:\\zorvi-missing-parent\\and-child";
  auto output = Win32LogOutput::openInFirstWritable({unwritable, folder});
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->path(), folder + L"\\ZorviSync.log");
  EXPECT_EQ(Win32LogOutput::openInFirstWritable({unwritable}), nullptr);
}

TEST_F(Win32LogOutputTest, TheLogFileHoldsUtf8LinesAndOnePreviousFile) {
  auto output = Win32LogOutput::openInFirstWritable({folder});
  ASSERT_NE(output, nullptr);
  {
    DiagnosticLog log(*output, LogLimits{100, 120, 2048});
    log.record("session", "\xD4\xDD\xCE\xDE\xC1\xAC\xBD\xD3");  // "暂无连接" in GBK
    log.flush();
    const std::string first = fileBytes(folder + L"\\ZorviSync.log");
    EXPECT_NE(first.find("] session: \xE6\x9A\x82\xE6\x97\xA0\xE8\xBF\x9E\xE6\x8E\xA5\r\n"), std::string::npos) << first;
    log.record("session", std::string(60, 'a'));  // past 120 bytes: the first file becomes the previous
    log.flush();
    log.record("session", std::string(60, 'b'));  // and again: the previous is replaced
    log.flush();
  }
  const std::string current = fileBytes(folder + L"\\ZorviSync.log");
  const std::string previous = fileBytes(folder + L"\\ZorviSync.1.log");
  EXPECT_NE(current.find(std::string(60, 'b')), std::string::npos);
  EXPECT_NE(previous.find(std::string(60, 'a')), std::string::npos);
  EXPECT_EQ(previous.find("session: \xE6\x9A\x82"), std::string::npos);
}

TEST_F(Win32LogOutputTest, NamesTheMomentInLocalTimeToTheMillisecond) {
  auto output = Win32LogOutput::openInFirstWritable({folder});
  ASSERT_NE(output, nullptr);
  const std::string text = output->localTimeText(std::chrono::system_clock::now());
  ASSERT_EQ(text.size(), 23u) << text;
  for (const std::size_t separator : {4u, 7u}) {
    EXPECT_EQ(text[separator], '-');
  }
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(text[19], '.');
  SYSTEMTIME now{};
  GetLocalTime(&now);
  EXPECT_EQ(std::stoi(text.substr(0, 4)), now.wYear);
  EXPECT_EQ(output->threadNumber(), GetCurrentThreadId());
}

}  // namespace
}  // namespace zorvi
