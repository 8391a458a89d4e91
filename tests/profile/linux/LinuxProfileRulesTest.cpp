// The text rules of the Linux sources, on recorded files and tool outputs and on the malformed
// variants each must survive.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "profile/ProfileRules.h"
#include "profile/linux/LinuxProfileRules.h"
#include "tests/profile/linux/LinuxFixtures.h"

namespace zorvi {
namespace {

using test::linuxFixture;
using test::utf8;

auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };

struct TextCase {
  const char* name;
  std::string input;
  std::string expected;
  friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class OsReleaseFiles : public ::testing::TestWithParam<TextCase> {};

TEST_P(OsReleaseFiles, NameTheSystem) {
  EXPECT_EQ(osReleaseName(linuxFixture("os-release/" + GetParam().input)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Distributions, OsReleaseFiles,
    ::testing::Values(
        TextCase{"debian", "debian-12.txt", "Debian GNU/Linux 12 (bookworm)"},
        TextCase{"ubuntu", "ubuntu-22.04.txt", "Ubuntu 22.04.4 LTS"},
        TextCase{"fedora_pretty_name_after_name", "fedora-40.txt", "Fedora Linux 40 (Workstation Edition)"},
        TextCase{"alpine_unquoted_neighbours", "alpine-3.19.txt", "Alpine Linux v3.19"},
        TextCase{"unquoted_without_pretty_name", "buildroot-unquoted-no-pretty-name.txt", "Buildroot 2023.02.1"},
        TextCase{"quoted_without_pretty_name", "centos-7-no-pretty-name.txt", "CentOS Linux 7 (Core)"},
        // What the shell makes of the same file: . file; echo "$PRETTY_NAME"
        TextCase{"escapes_single_quotes_and_concatenation", "escaped-and-single-quoted.txt",
                 "Lab \"Bench\" Image 2.1 ($stable\\`edge`)"}),
    caseName);

class OsReleaseText : public ::testing::TestWithParam<TextCase> {};

TEST_P(OsReleaseText, NamesTheSystem) { EXPECT_EQ(osReleaseName(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Variants, OsReleaseText,
    ::testing::Values(
        TextCase{"missing_file_reads_as_empty", "", "Linux"},
        TextCase{"comments_and_blank_lines_only", "# PRETTY_NAME=\"Commented\"\n\n   \n", "Linux"},
        TextCase{"name_only", "NAME=\"Gentoo\"\n", "Gentoo"},
        TextCase{"version_only_takes_the_default_name", "VERSION=\"12\"\n", "Linux 12"},
        TextCase{"empty_pretty_name_counts_as_missing", "PRETTY_NAME=\"\"\nNAME=Void\nVERSION=rolling\n",
                 "Void rolling"},
        TextCase{"crlf_line_ends", "NAME=\"Lab\"\r\nPRETTY_NAME=\"Lab OS 3\"\r\n", "Lab OS 3"},
        TextCase{"double_quote_escapes", "PRETTY_NAME=\"a\\\"b\\\\c\\$d\\`e\"\n", "a\"b\\c$d`e"},
        TextCase{"other_backslashes_kept_inside_double_quotes", "PRETTY_NAME=\"C:\\temp\\n\"\n", "C:\\temp\\n"},
        TextCase{"single_quotes_are_literal", "PRETTY_NAME='a\\\"b $c'\n", "a\\\"b $c"},
        TextCase{"unquoted_backslash_escapes_any_byte", "PRETTY_NAME=My\\ OS\\\"1\\\"\n", "My OS\"1\""},
        TextCase{"escaped_trailing_space_kept", "PRETTY_NAME=Name\\ \n", "Name "},
        TextCase{"unquoted_spaces_kept_inside_trimmed_outside", "PRETTY_NAME=  Old Style Name  \t\n", "Old Style Name"},
        TextCase{"quoted_trailing_space_kept", "PRETTY_NAME=\"Spaced \"\n", "Spaced "},
        TextCase{"blanks_around_key_and_equals", "  PRETTY_NAME = \"Loose\"\n", "Loose"},
        TextCase{"unclosed_quote_skips_the_line", "PRETTY_NAME=\"Broken\nNAME=Fallback\n", "Fallback"},
        TextCase{"unclosed_single_quote_skips_the_line", "PRETTY_NAME='Broken\nNAME=Fallback\n", "Fallback"},
        TextCase{"later_assignment_wins", "PRETTY_NAME=First\nPRETTY_NAME=Second\n", "Second"},
        TextCase{"invalid_keys_skipped", "PRETTY-NAME=Dash\n1PRETTY_NAME=Digit\n=Nothing\nNAME=Good\n", "Good"},
        TextCase{"line_without_equals_skipped", "PRETTY_NAME\nNAME=Good\n", "Good"},
        TextCase{"utf8_bytes_pass_unchanged", utf8(u8"PRETTY_NAME=\"银河麒麟 V10\"\n"), utf8(u8"银河麒麟 V10")},
        TextCase{"no_final_line_end", "PRETTY_NAME=\"Last\"", "Last"}),
    caseName);

TEST(OsReleaseFields, EveryAssignmentOfARecordedFile) {
  const auto fields = osReleaseFields(linuxFixture("os-release/fedora-40.txt"));
  EXPECT_EQ(fields.size(), 22u);
  EXPECT_EQ(fields.at("VERSION_CODENAME"), "");
  EXPECT_EQ(fields.at("VERSION_ID"), "40");
  EXPECT_EQ(fields.at("ANSI_COLOR"), "0;38;2;60;110;180");
  EXPECT_EQ(fields.at("CPE_NAME"), "cpe:/o:fedoraproject:fedora:40");
}

TEST(LinuxOsVersion, KernelWhereWindowsHasItsBuild) {
  EXPECT_EQ(linuxOsVersion("Debian GNU/Linux 12 (bookworm)", "6.1.0-21-amd64"),
            "Debian GNU/Linux 12 (bookworm)  (Kernel:6.1.0-21-amd64)");
  EXPECT_EQ(linuxOsVersion("Linux", "6.8.0"), "Linux  (Kernel:6.8.0)");
  EXPECT_EQ(linuxOsVersion("Alpine Linux v3.19", ""), "Alpine Linux v3.19");
}

class DmidecodeOutputs : public ::testing::TestWithParam<TextCase> {};

TEST_P(DmidecodeOutputs, GiveTheModulesAsWindowsWritesThem) {
  const std::string output = linuxFixture("dmidecode/" + GetParam().input);
  EXPECT_EQ(memoryFromCapacities(dmidecodeModuleCapacities(output)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DmidecodeOutputs,
    ::testing::Values(
        // Each module's "Volatile Size" line repeats its size: counted, it would give four modules.
        TextCase{"gb_units_two_of_four_slots", "desktop-two-of-four-slots-gb.txt", "16G + 16G"},
        TextCase{"mb_units_of_older_dmidecode", "laptop-dmidecode-2.12-mb.txt", "8G + 4G"},
        TextCase{"virtual_machine", "qemu-one-module.txt", "4G"},
        TextCase{"unprivileged_run", "permission-denied.txt", ""}, TextCase{"no_dmi_table", "no-smbios.txt", ""},
        TextCase{"tool_missing", "not-found.txt", ""},
        TextCase{"binary_bytes_and_sizes_of_other_sections", "garbage.bin", ""}),
    caseName);

std::string memoryDevices(std::initializer_list<std::string_view> sizeLines) {
  std::string output = "# dmidecode 3.4\n\n";
  int handle = 0x40;
  for (const std::string_view size : sizeLines) {
    output.append("Handle 0x00").append(std::to_string(handle++)).append(", DMI type 17, 92 bytes\n");
    output.append("Memory Device\n\tTotal Width: 64 bits\n\t").append(size).append("\n\tLocator: DIMM\n\n");
  }
  return output;
}

class DmidecodeSizes : public ::testing::TestWithParam<TextCase> {};

TEST_P(DmidecodeSizes, AreReadOrSkipped) {
  const std::string output = memoryDevices({GetParam().input, "Size: 8 GB"});
  // The second module is always there: a skipped first one must not take it along.
  EXPECT_EQ(memoryFromCapacities(dmidecodeModuleCapacities(output)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DmidecodeSizes,
    ::testing::Values(
        TextCase{"kilobytes", "Size: 512 kB", "0.00048828125G + 8G"},
        TextCase{"odd_megabytes", "Size: 1536 MB", "1.5G + 8G"}, TextCase{"terabytes", "Size: 1 TB", "1024G + 8G"},
        TextCase{"bytes", "Size: 1073741824 bytes", "1G + 8G"}, TextCase{"space_indented", "    Size: 2 GB", "2G + 8G"},
        TextCase{"empty_slot", "Size: No Module Installed", "8G"}, TextCase{"unknown", "Size: Unknown", "8G"},
        TextCase{"zero", "Size: 0 MB", "8G"}, TextCase{"no_space_before_unit", "Size: 8GB", "8G"},
        TextCase{"unknown_unit", "Size: 8 XB", "8G"}, TextCase{"lower_case_unit", "Size: 8 gb", "8G"},
        TextCase{"negative", "Size: -8 GB", "8G"}, TextCase{"fraction", "Size: 1.5 GB", "8G"},
        TextCase{"trailing_words", "Size: 8 GB (Single-bank Connection)", "8G"},
        TextCase{"number_beyond_64_bits", "Size: 99999999999999999999 GB", "8G"},
        TextCase{"bytes_beyond_64_bits", "Size: 17179869184 GB", "8G"},
        TextCase{"largest_unit_still_fits", "Size: 15 EB", "16106127360G + 8G"},
        TextCase{"other_size_field", "Volatile Size: 8 GB", "8G"}, TextCase{"nothing_after_colon", "Size:", "8G"}),
    caseName);

TEST(DmidecodeModuleCapacities, DecimalBytesInPrintedOrderWithCrLfLinesToo) {
  std::string output = memoryDevices({"Size: 16 GB", "Size: No Module Installed", "Size: 4096 MB"});
  EXPECT_EQ(dmidecodeModuleCapacities(output), (std::vector<std::string>{"17179869184", "4294967296"}));
  EXPECT_EQ(dmidecodeModuleCapacities(withCrLfLineEnds(output)),
            (std::vector<std::string>{"17179869184", "4294967296"}));
}

TEST(DmidecodeModuleCapacities, OnlyInsideMemoryDeviceSections) {
  const std::string output =
      "Handle 0x0007, DMI type 7, 27 bytes\nCache Information\n\tSize: 8 GB\n\n"
      "Handle 0x0040, DMI type 17, 92 bytes\nMemory Device\n\tSize: 2 GB\n\n"
      "Handle 0x0041, DMI type 16, 23 bytes\nPhysical Memory Array\n\tSize: 8 GB\n";
  EXPECT_EQ(dmidecodeModuleCapacities(output), std::vector<std::string>{"2147483648"});
}

struct MeminfoCase {
  const char* name;
  std::string text;
  std::optional<std::uint64_t> bytes;
  friend void PrintTo(const MeminfoCase& c, std::ostream* os) { *os << c.name; }
};

class Meminfo : public ::testing::TestWithParam<MeminfoCase> {};

TEST_P(Meminfo, GivesMemTotalInBytes) { EXPECT_EQ(memTotalBytes(GetParam().text), GetParam().bytes); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Meminfo,
    ::testing::Values(MeminfoCase{"recorded_machine", linuxFixture("meminfo-16g-machine.txt"), 16710053888u},
                      MeminfoCase{"eight_gib", "MemTotal:        8388608 kB\n", 8589934592u},
                      MeminfoCase{"not_the_first_line", "MemFree: 1 kB\nMemTotal: 4 kB\n", 4096u},
                      MeminfoCase{"no_line_end", "MemTotal: 1024 kB", 1048576u},
                      MeminfoCase{"missing", "MemFree:         9135660 kB\n", std::nullopt},
                      MeminfoCase{"empty", "", std::nullopt},
                      MeminfoCase{"other_unit", "MemTotal: 16 GB\n", std::nullopt},
                      MeminfoCase{"no_unit", "MemTotal: 16318412\n", std::nullopt},
                      MeminfoCase{"not_a_number", "MemTotal: lots kB\n", std::nullopt},
                      MeminfoCase{"zero", "MemTotal: 0 kB\n", std::nullopt},
                      MeminfoCase{"beyond_64_bits", "MemTotal: 18014398509481984 kB\n", std::nullopt},
                      MeminfoCase{"label_must_start_the_line", " MemTotal: 4 kB\nXMemTotal: 8 kB\n", std::nullopt}),
    caseName);

TEST(MemoryFromTotalBytes, WrittenAsTheWindowsRuleWritesAModule) {
  EXPECT_EQ(memoryFromTotalBytes(8589934592u), "8G");
  EXPECT_EQ(memoryFromTotalBytes(16710053888u), "15.56245040894G");
  EXPECT_EQ(memoryFromTotalBytes(33554432000u), "31.25G");
}

TEST(WithCrLfLineEnds, EveryLoneLfGetsItsCr) {
  EXPECT_EQ(withCrLfLineEnds("a\nb\r\nc\n\n"), "a\r\nb\r\nc\r\n\r\n");
  EXPECT_EQ(withCrLfLineEnds("\nx"), "\r\nx");
  EXPECT_EQ(withCrLfLineEnds("no line end"), "no line end");
  EXPECT_EQ(withCrLfLineEnds(""), "");
}

TEST(WithCrLfLineEnds, LetsTheWindowsReaderTakeTheLinuxReport) {
  const std::string raw = linuxFixture("nvidia-smi-linux.txt");
  EXPECT_EQ(nvidiaSmiValue(raw, "Driver Version"), "") << "the reader needs CR LF";
  const std::string report = withCrLfLineEnds(raw);
  EXPECT_EQ(nvidiaSmiValue(report, "Driver Version"), "535.183.01");
  EXPECT_EQ(nvidiaSmiValue(report, "Product Name"), "NVIDIA GeForce RTX 3080");
  EXPECT_EQ(nvidiaSmiValue(report, " VBIOS Version"), "94.02.42.00.A9");
}

TEST(FirstLine, EndsAtTheFirstLf) {
  EXPECT_EQ(firstLine("F.36\n"), "F.36");
  EXPECT_EQ(firstLine("A\r\nB\n"), "A");
  EXPECT_EQ(firstLine("no end"), "no end");
  EXPECT_EQ(firstLine("\nsecond"), "");
}

}  // namespace
}  // namespace zorvi
