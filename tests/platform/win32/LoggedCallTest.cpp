/*
 * Checks the Windows logging helpers. ownedOrLogged turns a failed creation into an empty
 * UniqueHandle and one "windows" line with the call, the decimal error and the system's text, and
 * GetLastError stays intact. logComFailure writes an HRESULT in hexadecimal. A successful creation
 * logs nothing, and its owner closes the handle. The expected text comes from FormatMessageW at
 * run time, so the tests hold whatever wording the system gives.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/LastError.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/WideText.h"
#include "tests/platform/RecordedLog.h"

namespace zorvi {
namespace {

// The system's own text for `error`, read here without the allocating form the log uses.
std::string systemText(DWORD error) {
  // The buffer holds 512 wide characters. FormatMessageW returns 0 for a code it has no text for,
  // and that yields an empty string.
  wchar_t text[512] = {};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                                static_cast<DWORD>(std::size(text)), nullptr);
  // Trailing line breaks and spaces are stripped, because in the log line the text ends right at
  // the closing parenthesis.
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' ')) {
    --length;
  }
  return gbkFromWide(std::wstring(text, length));
}

// CREATE_NEW under a folder that does not exist fails before anything is made, with
// ERROR_PATH_NOT_FOUND.
HANDLE createInMissingFolder() {
  return CreateFileW(L"C:\\zorvi-no-such-folder\\inner\\file.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// No event of this name exists, so OpenEventW returns null with ERROR_FILE_NOT_FOUND.
HANDLE openMissingEvent() { return OpenEventW(SYNCHRONIZE, FALSE, L"zorvi-no-such-event"); }

// CreateFileW says "nothing made" with INVALID_HANDLE_VALUE, OpenEventW with null: both are failures.
TEST(LoggedCall, AFailedCreationLeavesOneLineWithTheCallTheCodeAndTheSystemsText) {
  struct FailedCall {
    const char* name;
    HANDLE (*call)();
    DWORD error;
  };
  const FailedCall calls[] = {
      {"CreateFileW", &createInMissingFolder, ERROR_PATH_NOT_FOUND},
      {"OpenEventW", &openMissingEvent, ERROR_FILE_NOT_FOUND},
  };
  for (const FailedCall& failed : calls) {
    test::RecordedLog log;
    // The call runs as the argument, so its last error is the one in place when ownedOrLogged sees
    // the result.
    const UniqueHandle handle = ownedOrLogged<UniqueHandle>(failed.name, failed.call());
    EXPECT_FALSE(handle) << failed.name;
    EXPECT_EQ(GetLastError(), failed.error) << failed.name;  // still there for the caller
    const std::string text = systemText(failed.error);
    EXPECT_FALSE(text.empty()) << failed.name;
    const std::string expected =
        std::string("windows: ") + failed.name + " failed: " + std::to_string(failed.error) + " (" + text + ")";
    EXPECT_EQ(log.lines, std::vector<std::string>{expected});
  }
}

// COM's failures are HRESULTs: written in hexadecimal, with the system's text where it has one.
TEST(LoggedCall, AComFailureLeavesOneLineWithTheHresultInHexadecimal) {
  struct ComFailure {
    HRESULT result;
    const char* code;
  };
  const ComFailure failures[] = {
      {E_NOINTERFACE, "0x80004002"},
      {CO_E_NOTINITIALIZED, "0x800401F0"},
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "0x80070002"},
  };
  for (const ComFailure& failure : failures) {
    test::RecordedLog log;
    logComFailure("CoCreateInstance", failure.result);
    // The HRESULT is looked up as a message code. When the system has no text for it, the expected
    // line drops the parenthesised part.
    const std::string text = systemText(static_cast<DWORD>(failure.result));
    const std::string expected =
        std::string("windows: CoCreateInstance failed: ") + failure.code + (text.empty() ? "" : " (" + text + ")");
    EXPECT_EQ(log.lines, std::vector<std::string>{expected});
  }
}

TEST(LoggedCall, ASuccessfulCreationLeavesNoLineAndAnOwnerThatClosesTheHandle) {
  wchar_t folder[MAX_PATH + 1] = {};
  ASSERT_NE(GetTempPathW(static_cast<DWORD>(std::size(folder)), folder), 0u);
  // GetTempPathW's result ends in a backslash, so the name is appended directly. The process id
  // keeps runs that happen at the same time apart.
  const std::wstring path = std::wstring(folder) + L"zorvi-logged-call-" + std::to_wstring(GetCurrentProcessId());
  test::RecordedLog log;
  {
    // Deleted when its last handle closes: the file's going shows the owner closed it.
    const UniqueHandle file = ownedOrLogged<UniqueHandle>(
        "CreateFileW", CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.get(), "zorvi", 5, &written, nullptr));
    EXPECT_EQ(written, 5u);
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
  // The file is gone once the scope ends, which shows the UniqueHandle closed its only handle.
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace zorvi
