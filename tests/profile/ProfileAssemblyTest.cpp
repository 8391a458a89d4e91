/*
 * Tests how the machine profile is built and shown, feeding fixture tool output through a scripted
 * console on a fake clock, with recording sources and a recording message box. Sources and the
 * warning box write into one shared log, so each test can check the nine fields, which sources
 * were asked, in what order, and whether the warning came. ProfileLine and ShowLocalProfile tests
 * check the displayed line composed from separator-joined text. StoppedBuild tests stop a build
 * through a stop_source, fired either at a fake-clock tick or from inside the warning.
 * StartUpProfileThread tests run real processes on a jthread and check what destroying its owner
 * does to the running tool and the label.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "profile/KeptBios.h"
#include "profile/ProfileAssembly.h"
#include "profile/ProfileRules.h"
#include "profile/posix/PosixConsoleHost.h"
#include "protocol/Markers.h"
#include "protocol/Payloads.h"
#include "tests/profile/FakeConsole.h"
#include "tests/profile/PosixProcesses.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;
using test::ScriptedCommand;
using test::ScriptedConsoleHost;

// Read in binary so CR bytes and UTF-16 bytes reach the parsers unchanged; a missing file fails
// the test but still returns empty text, so the test runs on.
std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZORVI_PROFILE_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A Windows machine's sources: "wmic" and "nvidia-smi", WMI where "wmic" prints no heading, and
// fixed values otherwise; what was asked is written down, in order.
class RecordingSources final : public ProfileSources {
 public:
  // The log is held by reference and must outlive these sources; ProfileMachine declares it first
  // for that reason.
  explicit RecordingSources(std::vector<std::string>& log) : log_(log) {}
  std::string loginName() override { return note("loginName", user); }
  ProfileTools tools() const override { return {WMIC_SERIAL_COMMAND, WMIC_MEMORY_COMMAND, NVIDIA_SMI_COMMAND}; }
  std::string serialNumber(std::string_view output) override {
    // The fallback is logged only when serialFromWmicOrWmi calls it, so the log shows whether WMI
    // was consulted for the serial at all.
    return serialFromWmicOrWmi(output, [this] { return note("wmiBiosSerial", wmiSerial); });
  }
  std::string cpuBrand() override { return note("cpuBrand", brand); }
  std::string memory(std::string_view output) override {
    // Logged inline because the capacities are a vector, which note() does not take.
    return memoryFromWmicOrWmi(output, [this] {
      log_.push_back("wmiMemoryCapacities");
      return wmiCapacities;
    });
  }
  std::string biosName() override { return note("biosName", bios); }
  std::string osVersion() override { return note("osVersion", os); }
  // The raw tool output is returned as the report, so the tests see the nvidia-smi text itself,
  // including its length checks.
  std::string graphicsReport(std::string_view output) override { return std::string(output); }

  // Defaults that expectedProfile mirrors; the expected CPU is "i7-9750H", not the full brand text
  // given here.
  std::string user = "Admin";
  std::string brand = "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz";
  std::string os = "Windows 10  (Build:19045)";
  std::string bios = "ALASKA - 1072009";
  // Empty until a case sets it; used only when WMI is consulted.
  std::string wmiSerial;
  std::vector<std::string> wmiCapacities;

 private:
  // Appends the name before returning, so the log order is the order of the calls.
  std::string note(const char* what, const std::string& value) {
    log_.push_back(what);
    return value;
  }
  std::vector<std::string>& log_;
};

class RecordingProfileMessageBox final : public MessagePrompt {
 public:
  explicit RecordingProfileMessageBox(std::vector<std::string>& log) : log_(log) {}
  // Writes "messageBox" into the same log as the sources, placing the warning among the values,
  // and keeps the title and text joined by "|" for exact checks.
  void showMessage(std::string_view text, std::string_view title, MessageIcon, std::stop_token) override {
    log_.push_back("messageBox");
    shown.push_back(std::string(title) + "|" + std::string(text));
  }
  std::vector<std::string> shown;

 private:
  std::vector<std::string>& log_;
};

class RecordingLabel final : public ProfileLineLabel {
 public:
  // Every write is kept, so the tests can tell no write from one or more.
  void setText(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// A machine whose three tools print the given bytes, in pieces of 7 bytes (splitting CR CR LF and
// UTF-16 characters between reads).
class ProfileMachine {
 public:
  // Each tool's output comes one 7-byte piece per tick from tick 0, and the tool ends one tick
  // after its last piece. For 20 bytes, that is pieces at ticks 0, 1 and 2 (7, 7 and 6 bytes) and
  // the end at tick 4; empty output ends at tick 1.
  ProfileMachine(const std::string& serialOutput, const std::string& memoryOutput, const std::string& graphicsReport) {
    console.script(std::string(WMIC_SERIAL_COMMAND), ScriptedCommand::inPieces(serialOutput, 7));
    console.script(std::string(WMIC_MEMORY_COMMAND), ScriptedCommand::inPieces(memoryOutput, 7));
    console.script(std::string(NVIDIA_SMI_COMMAND), ScriptedCommand::inPieces(graphicsReport, 7));
  }
  // The remaining ProfileSystem members (capture bound, stop token) keep their defaults here;
  // tests that need others set them on the copy.
  ProfileSystem system() { return ProfileSystem{sources, console, messages}; }
  MachineProfile build() {
    const std::string text = buildMachineProfile(system());
    // Requires exactly nine fields before parsing, so a value carrying a separator fails here
    // rather than being read into the wrong field.
    EXPECT_TRUE(splitProfileFields(text).has_value()) << "nine fields";
    return readProfilePayload(text);
  }

  std::vector<std::string> log;
  RecordingSources sources{log};
  RecordingProfileMessageBox messages{log};
  ScriptedConsoleHost console;
};

// wmiSerial and wmiCapacities are what WMI answers if asked; warns says whether exactly one
// warning is expected.
struct FixtureCase {
  const char* name;
  const char* serialFixture;
  const char* memoryFixture;
  const char* graphicsFixture;
  std::string wmiSerial;
  std::vector<std::string> wmiCapacities;
  MachineProfile expected;
  bool warns;
  // Lets gtest print the case's name rather than a byte dump of the struct.
  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }
};

MachineProfile expectedProfile(std::string serial, std::string memory, std::string gpuName, std::string gpuDriver,
                               std::string vbios) {
  // Arguments follow MachineProfile's member order: user, serial, CPU, memory, OS, GPU name, BIOS,
  // driver, VBIOS.
  return MachineProfile{"Admin",
                        std::move(serial),
                        "i7-9750H",
                        std::move(memory),
                        "Windows 10  (Build:19045)",
                        std::move(gpuName),
                        "ALASKA - 1072009",
                        std::move(gpuDriver),
                        std::move(vbios)};
}

class FixtureProfiles : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureProfiles, GiveTheirNineFields) {
  const FixtureCase& c = GetParam();
  ProfileMachine machine(fixture(c.serialFixture), fixture(c.memoryFixture), fixture(c.graphicsFixture));
  machine.sources.wmiSerial = c.wmiSerial;
  machine.sources.wmiCapacities = c.wmiCapacities;
  EXPECT_EQ(machine.build(), c.expected);
  EXPECT_EQ(machine.messages.shown.size(), c.warns ? 1u : 0u);
}

// In the first case the WMI values ("unused", {"1"}) must not appear, since wmic printed a
// heading. In the WMI cases, spaces are dropped from the serial ("PF 2X3" gives "PF2X3"), and byte
// capacities become G: 8589934592 is 8G each, giving "8G + 8G", and 4294967296 gives "4G". Where
// nvidia-smi is not recognized, the three graphics fields are empty and one warning is expected.
INSTANTIATE_TEST_SUITE_P(
    Machines, FixtureProfiles,
    ::testing::Values(FixtureCase{"oem_board_current_driver",
                                  "wmic-serial-oem.txt",
                                  "wmic-memory-8g-8g.txt",
                                  "nvidia-smi-current.txt",
                                  "unused",
                                  {"1"},
                                  expectedProfile("TobefilledbyO.E.M.", "8G + 8G", "NVIDIA GeForce RTX 3060 Laptop GPU",
                                                  "537.13", "94.06.19.00.5D"),
                                  false},
                      FixtureCase{"laptop_older_driver_layout",
                                  "wmic-serial-lenovo.txt",
                                  "wmic-memory-4g.txt",
                                  "nvidia-smi-older.txt",
                                  "",
                                  {},
                                  expectedProfile("PF2X3K7Q", "4G", "GeForce GTX 1060", "391.35", "86.06.45.00.4A"),
                                  false},
                      FixtureCase{
                          "report_without_vbios_line",
                          "wmic-serial-oem.txt",
                          "wmic-memory-1.5g.txt",
                          "nvidia-smi-no-vbios.txt",
                          "",
                          {},
                          expectedProfile("TobefilledbyO.E.M.", "1.5G", "NVIDIA GeForce RTX 4070", "546.33", ""),
                          false},
                      FixtureCase{"wine_utf16_wmic_and_no_nvidia_tool",
                                  "wmic-serial-wine-utf16.bin",
                                  "wmic-memory-wine-utf16.bin",
                                  "nvidia-smi-not-recognized.txt",
                                  "",
                                  {},
                                  expectedProfile("VMW-4C4C45440042", "16G", "", "", ""),
                                  true},
                      FixtureCase{"no_wmic_reads_wmi",
                                  "wmic-not-recognized.txt",
                                  "wmic-not-recognized.txt",
                                  "nvidia-smi-current.txt",
                                  "To be filled by O.E.M.",
                                  {"8589934592", "8589934592"},
                                  expectedProfile("TobefilledbyO.E.M.", "8G + 8G", "NVIDIA GeForce RTX 3060 Laptop GPU",
                                                  "537.13", "94.06.19.00.5D"),
                                  false},
                      FixtureCase{"no_wmic_on_chinese_windows",
                                  "wmic-not-recognized-zh.txt",
                                  "wmic-not-recognized-zh.txt",
                                  "nvidia-smi-not-recognized.txt",
                                  "PF 2X3",
                                  {"4294967296"},
                                  expectedProfile("PF2X3", "4G", "", "", ""),
                                  true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// An empty report leads to the warning. startTicks of {0, 0, 0} show all three tools started
// before the first pause.
TEST(BuildMachineProfile, ToolsStartTogetherAndTheWarningComesAfterEveryValue) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-8g-8g.txt"), "");
  machine.build();
  EXPECT_EQ(machine.console.started,
            (std::vector<std::string>{"wmic bios get serialnumber", "wmic memorychip get Capacity", "nvidia-smi -q"}));
  EXPECT_EQ(machine.console.startTicks, (std::vector<int>{0, 0, 0}));
  // The warning comes only after osVersion, the last source value asked.
  EXPECT_EQ(machine.log, (std::vector<std::string>{"loginName", "cpuBrand", "biosName", "osVersion", "messageBox"}));
  // Checks the warning's exact title and text, joined by "|".
  EXPECT_EQ(machine.messages.shown, std::vector<std::string>{"信息：|获取显卡数据失败，请检查电脑NV驱动是否正常！"});
}

// "No Instance(s) Available." has no heading, so only memory falls back to WMI: 2147483648 bytes
// gives "2G".
TEST(BuildMachineProfile, WmiIsAskedOnlyForTheToolWithoutHeading) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), "No Instance(s) Available.\r\n",
                         fixture("nvidia-smi-current.txt"));
  machine.sources.wmiCapacities = {"2147483648"};
  EXPECT_EQ(machine.build().memory, "2G");
  // There is no "wmiBiosSerial" in the log, and the memory fallback is asked between cpuBrand and
  // biosName.
  EXPECT_EQ(machine.log,
            (std::vector<std::string>{"loginName", "cpuBrand", "wmiMemoryCapacities", "biosName", "osVersion"}));
}

TEST(BuildMachineProfile, WarningBelow200BytesOfReport) {
  const std::string report = fixture("nvidia-smi-current.txt");
  // Cuts the real report at the threshold's edges: 0 and 199 bytes warn, while 200 and the full
  // length do not.
  for (const std::size_t size : {std::size_t{0}, std::size_t{199}, std::size_t{200}, report.size()}) {
    ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-4g.txt"), report.substr(0, size));
    machine.build();
    EXPECT_EQ(machine.messages.shown.size(), size < 200 ? 1u : 0u) << size;
  }
}

TEST(BuildMachineProfile, HungToolIsEndedAndTheProfileStillBuilt) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-4g.txt"), "");
  // The report is written in 4096-byte pieces from tick 0, but the tool never ends by itself
  // within any bound used here.
  ScriptedCommand hung = ScriptedCommand::inPieces(fixture("nvidia-smi-current.txt"), 4096);
  hung.endTick = 10'000'000;
  machine.console.script(std::string(NVIDIA_SMI_COMMAND), hung);
  ProfileSystem system = machine.system();
  // A 500 ms bound on the fake clock ends the tool after 500 pauses. The driver still parses,
  // because what was already written is read, and Child::end delivers due writes before ending.
  system.captureBound = std::chrono::milliseconds(500);
  const MachineProfile profile = readProfilePayload(buildMachineProfile(system));
  EXPECT_EQ(profile.gpuDriver, "537.13");
  EXPECT_EQ(machine.console.endedByHost, std::vector<std::string>{"nvidia-smi -q"});
}

constexpr std::string_view SEP = MARK_PROFILE_FIELD_SEP;

// The separator goes between fields only, so a trailing empty field leaves the text ending in the
// separator.
std::string joined(std::initializer_list<std::string_view> fields) {
  std::string text;
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) {
      text.append(SEP);
    }
    first = false;
    text.append(field);
  }
  return text;
}

TEST(ProfileLine, ComposedInTheWindowsOrderWithTheKeptBios) {
  // Line order puts the graphics card before the OS, unlike the text's order. The CR and LF inside
  // the serial are removed ("SN\r\n1\r2" shows as "SN12"), and the BIOS field of the text is
  // replaced by the kept BIOS passed in.
  const std::string text = joined({"Admin", "SN\r\n1\r2", "i7-9750H", "8G + 8G", "Windows 10  (Build:19045)",
                                   "NVIDIA GeForce RTX 3060", "BIOS OF THIS BUILD", "537.13", "94.06.19.00.5D"});
  EXPECT_EQ(profileLine(text, "KEPT BIOS"),
            "用户名：Admin | SN码：SN12 | CPU：i7-9750H | 内存：8G + 8G | 显卡：NVIDIA GeForce RTX 3060 | "
            "系统版本：Windows 10  (Build:19045) | BIOS版本：KEPT BIOS | 独显驱动版本：537.13 | "
            "VBIOS版本：94.06.19.00.5D");
}

TEST(ProfileLine, EmptyNinthFieldStillGivesTheLine) {
  const std::string text = joined({"Admin", "SN", "i7", "4G", "Windows 7  (Build:7601)", "GTX", "B", "391.35", ""});
  // Guards the premise: the empty ninth field leaves only a trailing separator.
  ASSERT_EQ(text.substr(text.size() - SEP.size()), SEP);
  const auto line = profileLine(text, "K");
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(line->ends_with("独显驱动版本：391.35 | VBIOS版本："));
}

TEST(ProfileLine, WrongFieldCountGivesNoLine) {
  // Appending "x" to eight fields still leaves eight; ten fields and an empty text also give no
  // line.
  EXPECT_FALSE(profileLine(joined({"1", "2", "3", "4", "5", "6", "7", "8"}) + "x", "K").has_value());
  EXPECT_FALSE(profileLine(joined({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), "K").has_value());
  EXPECT_FALSE(profileLine("", "K").has_value());
}

TEST(ShowLocalProfile, WritesTheLineWithTheBiosKeptAtStartup) {
  // KeptBios starts empty and keeps only its first value; later keeps change nothing.
  KeptBios kept;
  EXPECT_EQ(kept.name(), "");
  kept.keep("Default System BIOS");
  kept.keep("a second write changes nothing");
  EXPECT_EQ(kept.name(), "Default System BIOS");

  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-8g-8g.txt"),
                         fixture("nvidia-smi-no-vbios.txt"));
  RecordingLabel label;
  showLocalProfile(machine.system(), kept.name(), label);
  EXPECT_EQ(label.texts,
            std::vector<std::string>{"用户名：Admin | SN码：TobefilledbyO.E.M. | CPU：i7-9750H | 内存：8G + 8G | "
                                     "显卡：NVIDIA GeForce RTX 4070 | 系统版本：Windows 10  (Build:19045) | "
                                     "BIOS版本：Default System BIOS | 独显驱动版本：546.33 | VBIOS版本："});
}

TEST(ShowLocalProfile, ProfileWithoutNineFieldsLeavesTheLabelAlone) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-8g-8g.txt"),
                         fixture("nvidia-smi-current.txt"));
  // A separator inside the login name makes ten fields, so no line is composed and setText is
  // never called.
  machine.sources.user = std::string("Ad") + std::string(MARK_PROFILE_FIELD_SEP) + "min";  // a tenth field
  RecordingLabel label;
  showLocalProfile(machine.system(), "K", label);
  EXPECT_TRUE(label.texts.empty());
}

// A build nobody waits for any more (the window closed): the tool running is ended, nothing further
// is asked or shown, and nothing comes out.
TEST(StoppedBuild, StopMidToolAsksNoFurtherSourceAndShowsNoWarning) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-8g-8g.txt"), "");
  // Writes nothing and does not end within the test, so without the stop the build would wait out
  // its bound and then warn.
  ScriptedCommand hung;  // no report: a finished build would warn
  hung.endTick = 10'000'000;
  machine.console.script(std::string(NVIDIA_SMI_COMMAND), hung);
  std::stop_source closing;
  // The pause reaching tick 40 requests the stop, standing in for a window that closes while the
  // graphics tool runs.
  machine.console.stopAt(40, closing);
  ProfileSystem system = machine.system();
  system.stop = closing.get_token();

  EXPECT_EQ(buildMachineProfileUnlessStopped(system), std::nullopt);
  // The clock stops at 40, so no pause follows the stop. The graphics tool is ended, and only
  // loginName was asked before the stop.
  EXPECT_EQ(machine.console.tick(), 40);
  EXPECT_EQ(machine.console.endedByHost, std::vector<std::string>{"nvidia-smi -q"});
  EXPECT_EQ(machine.log, std::vector<std::string>{"loginName"});
  // The token is already stopped, so the text form gives empty text, and neither call shows the
  // warning.
  EXPECT_EQ(buildMachineProfile(system), "");  // the text form of the same: empty, still no warning
  EXPECT_TRUE(machine.messages.shown.empty());
}

// The stop closes a warning already shown: what the build gathered is dropped all the same.
class StoppingMessageBox final : public MessagePrompt {
 public:
  explicit StoppingMessageBox(std::stop_source closing) : closing_(std::move(closing)) {}
  // Counts the showing, then requests the stop while the warning is up, so the build finishes its
  // gathering with the stop already set.
  void showMessage(std::string_view, std::string_view, MessageIcon, std::stop_token) override {
    ++shown;
    closing_.request_stop();
  }
  int shown = 0;

 private:
  std::stop_source closing_;
};

TEST(StoppedBuild, StopWhileTheWarningIsShownGivesNothingAndLeavesTheLabelAlone) {
  ProfileMachine machine(fixture("wmic-serial-oem.txt"), fixture("wmic-memory-8g-8g.txt"), "");
  std::stop_source closing;
  StoppingMessageBox box(closing);
  // The capture bound is named explicitly because the stop token follows it in ProfileSystem's
  // member order.
  const ProfileSystem system{machine.sources, machine.console, box, CONSOLE_CAPTURE_BOUND, closing.get_token()};
  RecordingLabel label;
  showLocalProfile(system, "K", label);
  EXPECT_EQ(box.shown, 1);
  EXPECT_TRUE(label.texts.empty());
}

// Real processes for the profile's tools: each tool's command replaced by one of the test's.
class StandInToolsHost final : public ConsoleHost {
 public:
  explicit StandInToolsHost(std::map<std::string, std::string> commands) : commands_(std::move(commands)) {}
  // Commands not mapped run "true", which prints nothing and exits at once.
  std::unique_ptr<ConsoleChild> start(std::string_view command) override {
    const auto found = commands_.find(std::string(command));
    return real_.start(found != commands_.end() ? found->second : "true");
  }
  // Pauses and time come from the real host, so bounds are measured on the real clock.
  void pause() override { real_.pause(); }
  std::chrono::steady_clock::time_point now() override { return real_.now(); }

 private:
  std::map<std::string, std::string> commands_;
  PosixConsoleHost real_;
};

// The label as the start-up thread sees it; what it was given outlives it, for the test to read.
class SharedLabel final : public ProfileLineLabel {
 public:
  SharedLabel(std::mutex& mutex, std::vector<std::string>& texts) : mutex_(mutex), texts_(texts) {}
  // The mutex is shared with the test thread, which polls the texts while the build thread may
  // write them.
  void setText(std::string_view text) override {
    const std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
  }

 private:
  std::mutex& mutex_;
  std::vector<std::string>& texts_;
};

// Owns what the start-up build uses (the kept BIOS, the label) and, declared last, the thread that
// uses them, as the main window does: going away stops the build and waits for the thread first.
class StartUpProfileOwner {
 public:
  // The BIOS is kept before the thread starts. thread_ is declared last, so it is destroyed first;
  // the jthread destructor requests a stop and joins, so the thread never outlives kept_ or
  // label_.
  StartUpProfileOwner(std::map<std::string, std::string> tools, std::vector<std::string>& asked, std::mutex& mutex,
                      std::vector<std::string>& texts)
      : label_(mutex, texts) {
    kept_.keep("KEPT BIOS");
    thread_ = std::jthread([this, tools = std::move(tools), &asked](std::stop_token stop) {
      // The sources, warning box and console are local to the thread. Every entry in `asked` is
      // written on that thread, and the test reads it only after the join.
      RecordingSources sources(asked);
      RecordingProfileMessageBox messages(asked);
      StandInToolsHost console(tools);
      // The 60 s bound is far above the test's waits, so only the stop can end a hung tool early.
      showLocalProfile(ProfileSystem{sources, console, messages, 60s, stop}, kept_.name(), label_);
    });
  }

 private:
  KeptBios kept_;
  SharedLabel label_;
  std::jthread thread_;
};

// The two wmic tools print their fixtures through cat; the caller picks the graphics command.
std::map<std::string, std::string> fixtureTools(const std::string& graphicsCommand) {
  const std::string folder = ZORVI_PROFILE_FIXTURES;
  return {{std::string(WMIC_SERIAL_COMMAND), "cat " + folder + "/wmic-serial-oem.txt"},
          {std::string(WMIC_MEMORY_COMMAND), "cat " + folder + "/wmic-memory-8g-8g.txt"},
          {std::string(NVIDIA_SMI_COMMAND), graphicsCommand}};
}

TEST(StartUpProfileThread, OwnerGoneMidToolEndsTheToolPromptlyAndNothingIsTouchedAfterwards) {
  // The shell started as the graphics tool writes its background sleeper's id to this file, then
  // waits on it.
  const test::PidFile sleeper("startup-profile");
  std::vector<std::string> asked;
  std::mutex labelMutex;
  std::vector<std::string> texts;
  auto owner = std::make_unique<StartUpProfileOwner>(fixtureTools(sleeper.sleeperCommand()), asked, labelMutex, texts);
  // Once the id is there, the graphics tool is known to be running.
  const std::string sleeperPid = sleeper.await();
  ASSERT_FALSE(sleeperPid.empty()) << "the graphics tool never started";

  const auto closing = std::chrono::steady_clock::now();
  // Destroying the owner requests the stop and joins the build thread before returning.
  owner.reset();
  const auto took = std::chrono::steady_clock::now() - closing;

  // The sleeper must be ended too, not just the shell; it would otherwise live its full 30 s.
  EXPECT_LT(took, 20s);  // a build left to run would wait for the sleeper's 30 s
  EXPECT_TRUE(test::processIsGone(sleeperPid));
  // Only loginName was asked, with no "messageBox", since the same log records the warning.
  EXPECT_EQ(asked, std::vector<std::string>{"loginName"});
  const std::lock_guard lock(labelMutex);
  EXPECT_TRUE(texts.empty());
}

TEST(StartUpProfileThread, OwnerGoneAfterTheLineIsWrittenLeavesThatOneLine) {
  std::vector<std::string> asked;
  std::mutex labelMutex;
  std::vector<std::string> texts;
  auto owner = std::make_unique<StartUpProfileOwner>(
      fixtureTools("cat " + std::string(ZORVI_PROFILE_FIXTURES) + "/nvidia-smi-current.txt"), asked, labelMutex,
      texts);
  const auto giveUp = std::chrono::steady_clock::now() + 30s;
  // Polls every 10 ms, for up to 30 s, until the line is written.
  for (;;) {
    {
      const std::lock_guard lock(labelMutex);
      if (!texts.empty() || std::chrono::steady_clock::now() > giveUp) {
        break;
      }
    }
    std::this_thread::sleep_for(10ms);
  }
  // Joins the thread, so the texts can be read below without the lock.
  owner.reset();

  ASSERT_EQ(texts.size(), 1u) << "the line was not written within 30 s";
  EXPECT_TRUE(texts[0].starts_with("用户名：Admin | SN码：TobefilledbyO.E.M. | CPU：i7-9750H | 内存：8G + 8G | ")) << texts[0];
  EXPECT_NE(texts[0].find(" | BIOS版本：KEPT BIOS | 独显驱动版本：537.13 | "), std::string::npos) << texts[0];
  // The full report is at least 200 bytes, so no warning is logged, and both wmic tools printed
  // headings, so no WMI fallback was asked.
  EXPECT_EQ(asked, (std::vector<std::string>{"loginName", "cpuBrand", "biosName", "osVersion"}));
}

}  // namespace
}  // namespace zorvi
