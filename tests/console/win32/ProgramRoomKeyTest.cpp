// How the Windows program speaks of a refused or missing key file: the log's GBK name for the
// path, and the error box the operator closes before the program ends; whether the machine was
// installed to require a key file; and its new-room-key option on real files, closed to other
// users from the moment they exist.

#include "app/windows/ProgramRoomKey.h"

#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/Ownership.h"
#include "platform/win32/WideText.h"
#include "roomkey/win32/CngCrypto.h"
#include "roomkey/win32/Win32KeyFileSystem.h"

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

TEST(ProgramKeyFileRefusal, AMissingRequiredKeyFileIsAnErrorBoxNamingIt) {
  test::Journal journal;
  test::RecordingMessageBoxes boxes(journal);
  ProgramKeyFileRefusal refusal(boxes);
  refusal.tellMissing(L"C:\\Program Files (x86)\\Zorvi Sync\\ZorviSync.key");
  EXPECT_EQ(boxes.shown, (std::vector<test::ShownBox>{
                             {"缺少房间密钥文件，程序退出：C:\\Program Files (x86)\\Zorvi Sync\\ZorviSync.key", "",
                              MessageIcon::Error}}));
}

// The installer's value, under a key of the test's own in the current user's hive.
TEST(ProgramRoomKey, TheInstallersValueDecidesWhetherAKeyFileIsRequired) {
  const std::wstring subkey = L"Software\\Zorvi Sync tests\\" + std::to_wstring(GetCurrentProcessId());
  const auto setValue = [&subkey](DWORD type, const void* data, DWORD size) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), ROOM_KEY_REQUIRED_VALUE, type, data, size);
  };
  const DWORD one = 1;
  const DWORD zero = 0;
  const DWORD two = 2;
  const wchar_t text[] = L"1";
  EXPECT_FALSE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "no key at all";
  ASSERT_EQ(setValue(REG_DWORD, &one, sizeof one), ERROR_SUCCESS);
  EXPECT_TRUE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "1";
  ASSERT_EQ(setValue(REG_DWORD, &zero, sizeof zero), ERROR_SUCCESS);
  EXPECT_FALSE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "0";
  ASSERT_EQ(setValue(REG_DWORD, &two, sizeof two), ERROR_SUCCESS);
  EXPECT_TRUE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "2";
  ASSERT_EQ(setValue(REG_SZ, text, sizeof text), ERROR_SUCCESS);
  EXPECT_TRUE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "a text written by hand";
  ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), ROOM_KEY_REQUIRED_VALUE), ERROR_SUCCESS);
  EXPECT_FALSE(roomKeyRequired(HKEY_CURRENT_USER, subkey.c_str())) << "the key without the value";
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Zorvi Sync tests");
}

// Without a key file, a machine that requires one is told so and ends; one that does not, or any
// machine with a key file (usable or not: RoomKeyStart speaks of that), goes on.
TEST(ProgramRoomKey, NoKeyFileWhereOneIsRequiredEndsTheProgramWithABox) {
  const std::wstring subkey = L"Software\\Zorvi Sync tests\\required " + std::to_wstring(GetCurrentProcessId());
  const std::wstring folder = L"C:\\Program Files (x86)\\Zorvi Sync";
  const RoomKeyFile<std::wstring> found{folder + L"\\ZorviSync.key", {{}, "文件是空的"}};
  const DWORD one = 1;
  struct Case {
    const char* name;
    bool required;
    std::optional<RoomKeyFile<std::wstring>> file;
    bool refused;
  };
  const Case cases[] = {
      {"required, none found", true, std::nullopt, true},
      {"required, one found", true, found, false},
      {"not required, none found", false, std::nullopt, false},
  };
  for (const Case& entry : cases) {
    RegDeleteTreeW(HKEY_CURRENT_USER, subkey.c_str());
    if (entry.required) {
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), ROOM_KEY_REQUIRED_VALUE, REG_DWORD, &one, sizeof one),
                ERROR_SUCCESS);
    }
    test::Journal journal;
    test::RecordingMessageBoxes boxes(journal);
    ProgramKeyFileRefusal refusal(boxes);
    EXPECT_EQ(refusedForMissingKeyFile(entry.file, HKEY_CURRENT_USER, subkey.c_str(), folder, refusal), entry.refused)
        << entry.name;
    const std::vector<test::ShownBox> expected =
        entry.refused ? std::vector<test::ShownBox>{{"缺少房间密钥文件，程序退出：C:\\Program Files (x86)\\Zorvi "
                                                     "Sync\\ZorviSync.key",
                                                     "", MessageIcon::Error}}
                      : std::vector<test::ShownBox>{};
    EXPECT_EQ(boxes.shown, expected) << entry.name;
  }
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Zorvi Sync tests");
}

class ProgramNewRoomKeyTest : public testing::Test {
 protected:
  ProgramNewRoomKeyTest() {
    folder = std::filesystem::temp_directory_path() / (L"新密钥" + std::to_wstring(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
  }
  ~ProgramNewRoomKeyTest() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
  CngCrypto crypto;
  test::Journal journal;
  test::RecordingMessageBoxes boxes{journal};
};

TEST_F(ProgramNewRoomKeyTest, TheProgramTakesTheKeyItWroteAndNeverOverwritesIt) {
  const std::wstring path = (folder / L"ZorviSync.key").wstring();
  EXPECT_EQ(writeProgramNewRoomKey(crypto, boxes, path), 0);
  EXPECT_TRUE(boxes.shown.empty());

  Win32KeyFileSystem files;
  const std::optional<RoomKeyFile<std::wstring>> found = findRoomKeyFile({}, folder.wstring(), files);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->reading.problem, "");
  EXPECT_EQ(found->reading.material.form, KeyMaterial::Form::Generated);
  EXPECT_EQ(found->reading.material.secret.size(), 32u);
  const std::string firstKey = found->reading.material.secret;

  EXPECT_EQ(writeProgramNewRoomKey(crypto, boxes, path), 1);
  EXPECT_EQ(boxes.shown, (std::vector<test::ShownBox>{{"无法生成房间密钥文件：" + gbkFromWide(path) +
                                                           "\n原因：文件已经存在，不会覆盖",
                                                       "", MessageIcon::Error}}));
  const std::optional<RoomKeyFile<std::wstring>> again = findRoomKeyFile({}, folder.wstring(), files);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->reading.material.secret, firstKey);

  const std::wstring other = (folder / L"other.key").wstring();
  EXPECT_EQ(writeProgramNewRoomKey(crypto, boxes, other), 0);
  const std::optional<RoomKeyFile<std::wstring>> second =
      findRoomKeyFile({L"--room-key-file=" + other}, folder.wstring(), files);
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second->reading.material.secret, firstKey);
}

TEST_F(ProgramNewRoomKeyTest, AFolderThatIsNotThereIsToldInABox) {
  const std::wstring path = (folder / L"no folder" / L"ZorviSync.key").wstring();
  EXPECT_EQ(writeProgramNewRoomKey(crypto, boxes, path), 1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "无法生成房间密钥文件：" + gbkFromWide(path) + "\n原因：无法创建（系统错误 3）");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// The SIDs a file's access list allows, in order, or nothing when it has no list (open to all).
std::optional<std::vector<std::wstring>> allowedSids(const std::wstring& path) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "GetNamedSecurityInfoW";
    return std::nullopt;
  }
  const UniqueLocalMemory ownedDescriptor(descriptor);
  if (dacl == nullptr) {
    return std::nullopt;
  }
  std::vector<std::wstring> allowed;
  for (DWORD index = 0; index < dacl->AceCount; ++index) {
    void* entry = nullptr;
    if (!GetAce(dacl, index, &entry) || static_cast<const ACE_HEADER*>(entry)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    wchar_t* sid = nullptr;
    if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, &sid)) {
      const UniqueLocalMemory ownedSid(sid);
      allowed.emplace_back(sid);
    }
  }
  return allowed;
}

std::wstring currentUser() {
  HANDLE token = nullptr;
  EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  const UniqueHandle ownedToken(token);
  BYTE buffer[256];
  DWORD size = 0;
  EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
  wchar_t* user = nullptr;
  EXPECT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &user));
  const UniqueLocalMemory ownedUser(user);
  return user != nullptr ? std::wstring(user) : std::wstring();
}

// The access list read back from the file allows no one but Administrators, SYSTEM and the maker.
// (Windows keeps the list as given; Wine keeps what the file's Unix mode can say, which drops
// Administrators and the list's protection but not whom it closes the file to.) A file made the
// ordinary way in the same folder is the control: it is open to others.
TEST_F(ProgramNewRoomKeyTest, TheFilesAccessListIsClosedToEveryoneElse) {
  const std::wstring path = (folder / L"ZorviSync.key").wstring();
  ASSERT_EQ(writeProgramNewRoomKey(crypto, boxes, path), 0);
  const std::wstring user = currentUser();
  const std::vector<std::wstring> closedTo = {L"S-1-5-32-544", L"S-1-5-18", user};

  const std::optional<std::vector<std::wstring>> allowed = allowedSids(path);
  ASSERT_TRUE(allowed.has_value()) << "no access list: everyone may open the file";
  EXPECT_NE(std::find(allowed->begin(), allowed->end(), user), allowed->end());
  for (const std::wstring& sid : *allowed) {
    EXPECT_NE(std::find(closedTo.begin(), closedTo.end(), sid), closedTo.end()) << gbkFromWide(sid);
  }

  const std::filesystem::path ordinary = folder / L"ordinary.key";
  std::ofstream(ordinary, std::ios::binary) << "made the ordinary way";
  const std::optional<std::vector<std::wstring>> open = allowedSids(ordinary.wstring());
  const bool othersAllowed =
      !open || std::any_of(open->begin(), open->end(), [&closedTo](const std::wstring& sid) {
        return std::find(closedTo.begin(), closedTo.end(), sid) == closedTo.end();
      });
  EXPECT_TRUE(othersAllowed) << "the control file is closed too: the check tells nothing";
}

}  // namespace
}  // namespace zorvi
