// The reader of the machine's system files, against fixture trees of real machines and against
// files that cannot be read: each gives an empty value, and none makes a read wait.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/GbkText.h"
#include "profile/linux/LinuxProfileRules.h"
#include "profile/linux/MachineFiles.h"
#include "tests/profile/linux/LinuxFixtures.h"

namespace zorvi {
namespace {

using test::linuxFixturePath;
using test::ScratchFolder;
using test::utf8;

std::string machine(const std::string& name) { return linuxFixturePath("machines/" + name).string(); }

TEST(MachineFiles, WorkstationTree) {
  const std::string root = machine("workstation");
  EXPECT_EQ(readDmiSerialNumber(root), "MXL4201B7C");
  EXPECT_EQ(readBiosVersion(root), "F.36");
  EXPECT_EQ(readOsName(root), "Debian GNU/Linux 12 (bookworm)");
  EXPECT_EQ(readTotalMemory(root), "15.56245040894G");
}

// A blank product serial gives way to the board's; os-release only where the vendor puts it.
TEST(MachineFiles, WhiteBoxWithBoardSerialAndVendorOsRelease) {
  const std::string root = machine("white-box-board-serial-only");
  EXPECT_EQ(readDmiSerialNumber(root), "TobefilledbyO.E.M.");
  EXPECT_EQ(readBiosVersion(root), "1402");
  EXPECT_EQ(readOsName(root), "CentOS Linux 7 (Core)");
  EXPECT_EQ(readTotalMemory(root), "7.775127410889G");
}

TEST(MachineFiles, EmptyTreeGivesEmptyValuesAndTheDefaultName) {
  const ScratchFolder root;
  EXPECT_EQ(readDmiSerialNumber(root.text()), "");
  EXPECT_EQ(readBiosVersion(root.text()), "");
  EXPECT_EQ(readOsName(root.text()), "Linux");
  EXPECT_EQ(readTotalMemory(root.text()), "");
  EXPECT_FALSE(readSystemFile(root.text(), "proc/meminfo").has_value());
}

TEST(MachineFiles, ProductSerialWinsOverTheBoardAndEtcOverTheVendorCopy) {
  const ScratchFolder root;
  root.write("sys/class/dmi/id/product_serial", "PRODUCT 1\n");
  root.write("sys/class/dmi/id/board_serial", "BOARD\n");
  root.write("etc/os-release", "PRETTY_NAME=\"Local\"\n");
  root.write("usr/lib/os-release", "PRETTY_NAME=\"Vendor\"\n");
  EXPECT_EQ(readDmiSerialNumber(root.text()), "PRODUCT1");
  EXPECT_EQ(readOsName(root.text()), "Local");
}

// Linux files are UTF-8; the profile's values are GBK, and bytes that are no UTF-8 become "?".
TEST(MachineFiles, ValuesAreConvertedToGbk) {
  const ScratchFolder root;
  root.write("etc/os-release", utf8(u8"PRETTY_NAME=\"深度操作系统 23\"\n"));
  root.write("sys/class/dmi/id/bios_version", utf8(u8"　版本 1.0 \n"));
  root.write("sys/class/dmi/id/product_serial", std::string("AB\xFF") + "CD\n");
  EXPECT_EQ(readOsName(root.text()), "深度操作系统 23");
  EXPECT_EQ(readBiosVersion(root.text()), "版本 1.0");
  EXPECT_EQ(readDmiSerialNumber(root.text()), "AB?CD");
}

// In place of each file: a folder, a FIFO no one writes to (a blocking open would never return), a
// device that never ends, a dangling link. Each reads as nothing; the serial falls back through
// both files to empty.
TEST(MachineFiles, FilesThatCannotBeReadGiveEmptyValuesWithoutWaiting) {
  const ScratchFolder root;
  std::filesystem::create_directories(root.path() / "sys/class/dmi/id/product_serial");
  std::filesystem::create_directories(root.path() / "etc");
  std::filesystem::create_directories(root.path() / "proc");
  ASSERT_EQ(::mkfifo((root.path() / "sys/class/dmi/id/board_serial").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", root.path() / "sys/class/dmi/id/bios_version");
  std::filesystem::create_symlink("../nowhere/os-release", root.path() / "etc/os-release");
  ASSERT_EQ(::mkfifo((root.path() / "proc/meminfo").c_str(), 0600), 0);

  EXPECT_EQ(readDmiSerialNumber(root.text()), "");
  EXPECT_EQ(readBiosVersion(root.text()), "");
  EXPECT_EQ(readOsName(root.text()), "Linux");
  EXPECT_EQ(readTotalMemory(root.text()), "");
}

// What an agent that does not run as root meets: sysfs keeps the DMI serials for root (0400).
TEST(MachineFiles, FilesWithoutReadPermissionGiveEmptyValues) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads files whatever their mode; the folder and FIFO cases cover the failed open";
  }
  const ScratchFolder root;
  const auto serial = root.write("sys/class/dmi/id/product_serial", "SECRET\n");
  const auto board = root.write("sys/class/dmi/id/board_serial", "BOARD\n");
  std::filesystem::permissions(serial, std::filesystem::perms::owner_write);
  std::filesystem::permissions(board, std::filesystem::perms::owner_write);
  EXPECT_EQ(readDmiSerialNumber(root.text()), "");
}

TEST(ReadSystemFile, ReadsWhatTheFileHoldsUpToTheLimit) {
  const ScratchFolder root;
  root.write("proc/meminfo", std::string("MemTotal: 1 kB\n\0tail", 21));
  EXPECT_EQ(readSystemFile(root.text(), "proc/meminfo"), std::string("MemTotal: 1 kB\n\0tail", 21));
  root.write("etc/big", std::string(SYSTEM_FILE_LIMIT + 100, 'x'));
  EXPECT_EQ(readSystemFile(root.text(), "etc/big"), std::string(SYSTEM_FILE_LIMIT, 'x'));
  root.write("etc/empty", "");
  EXPECT_EQ(readSystemFile(root.text(), "etc/empty"), std::string());
}

// Files of the kernel report a size that says nothing about what they hold.
TEST(ReadSystemFile, ReadsTheRunningKernelsOwnFiles) {
  const auto meminfo = readSystemFile("/", "proc/meminfo");
  ASSERT_TRUE(meminfo.has_value());
  EXPECT_TRUE(memTotalBytes(*meminfo).has_value()) << *meminfo;
  utsname names{};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(readKernelRelease(), gbkFromUtf8(names.release));
  EXPECT_EQ(readSystemFile("/", "proc/sys/kernel/osrelease"), std::string(names.release) + "\n");
}

}  // namespace
}  // namespace zorvi
