#include "input/linux/LinuxInputInjection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/input/linux/PrivateXvfb.h"
#include "tests/input/linux/ScopedEnvironment.h"
#include "tests/input/linux/XProbe.h"

namespace zorvi {
namespace {

using testing::eventually;
using test::PrivateXvfb;
using testing::ScopedEnvironment;
using testing::XProbe;

constexpr char NO_UINPUT[] = "/nonexistent/uinput";
constexpr char NO_DISPLAY[] = ":65000";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class InputChoice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(xvfb.running()) << xvfb.failure(); }
  PrivateXvfb xvfb{{1024, 768, 24}};
};

TEST_F(InputChoice, AnXSessionReplaysThroughXtestOnItsDisplay) {
  const LinuxInputChoice choice = chooseLinuxInputInjection({xvfb.displayName(), NO_UINPUT, false});
  ASSERT_NE(choice.injection, nullptr) << choice.reason;
  EXPECT_EQ(choice.backend, LinuxInputBackend::X11);
  EXPECT_TRUE(contains(choice.reason, "XTEST") && contains(choice.reason, xvfb.displayName())) << choice.reason;

  XProbe probe(xvfb.displayName());
  choice.injection->setCursorPos({300, 400});
  EXPECT_TRUE(eventually([&] { return probe.pointer() == ScreenPoint{300, 400}; }));
  EXPECT_EQ(choice.injection->queryDisplayMode().width, 1024);
}

TEST_F(InputChoice, AWaylandSessionWithoutUinputFallsBackToXwaylandsXtestAndSaysWhatThatReaches) {
  const LinuxInputChoice choice = chooseLinuxInputInjection({xvfb.displayName(), NO_UINPUT, true});
  ASSERT_NE(choice.injection, nullptr) << choice.reason;
  EXPECT_EQ(choice.backend, LinuxInputBackend::X11);
  EXPECT_TRUE(contains(choice.reason, "only the X programs")) << choice.reason;
  EXPECT_TRUE(contains(choice.reason, std::string("cannot open ") + NO_UINPUT)) << choice.reason;
}

TEST(InputChoiceWithoutX, ADisplayWithoutXtestAndNoUinputGiveNothingWithBothReasons) {
  PrivateXvfb xvfb({640, 480, 24}, {"-extension", "XTEST"});
  ASSERT_TRUE(xvfb.running()) << xvfb.failure();
  const LinuxInputChoice choice = chooseLinuxInputInjection({xvfb.displayName(), NO_UINPUT, false});
  EXPECT_EQ(choice.injection, nullptr);
  EXPECT_EQ(choice.backend, std::nullopt);
  EXPECT_EQ(choice.reason, "no input replay: X display " + xvfb.displayName() +
                               " has no XTEST extension; cannot open /nonexistent/uinput for writing: "
                               "No such file or directory");
}

TEST(InputChoiceWithoutX, NoDisplayAndNoUinputGiveNothingWithBothReasons) {
  for (const bool wayland : {false, true}) {
    const LinuxInputChoice choice = chooseLinuxInputInjection({NO_DISPLAY, NO_UINPUT, wayland});
    EXPECT_EQ(choice.injection, nullptr);
    EXPECT_EQ(choice.backend, std::nullopt);
    EXPECT_TRUE(contains(choice.reason, "no input replay: ")) << choice.reason;
    EXPECT_TRUE(contains(choice.reason, "cannot open X display :65000")) << choice.reason;
    EXPECT_TRUE(contains(choice.reason, "cannot open /nonexistent/uinput")) << choice.reason;
  }
}

TEST(InputChoiceWithoutX, NoDisplayReplaysThroughUinputWhereItIsWritable) {
  if (::access(UinputInjection::DEFAULT_PATH, W_OK) != 0) {
    GTEST_SKIP() << "/dev/uinput is missing or not writable here";
  }
  const LinuxInputChoice choice = chooseLinuxInputInjection({NO_DISPLAY, UinputInjection::DEFAULT_PATH, false});
  ASSERT_NE(choice.injection, nullptr) << choice.reason;
  EXPECT_EQ(choice.backend, LinuxInputBackend::Uinput);
  EXPECT_TRUE(contains(choice.reason, "cannot open X display :65000")) << choice.reason;
  EXPECT_EQ(choice.injection->queryDisplayMode(), (DisplayMode{0, 32767, 32767, 0}));
}

struct EnvironmentCase {
  const char* waylandDisplay;
  const char* sessionType;
  bool wayland;
  friend std::ostream& operator<<(std::ostream& out, const EnvironmentCase& environment) {
    return out << "WAYLAND_DISPLAY=" << (environment.waylandDisplay ? environment.waylandDisplay : "(unset)")
               << " XDG_SESSION_TYPE=" << (environment.sessionType ? environment.sessionType : "(unset)");
  }
};

class SessionFromEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(SessionFromEnvironment, IsWaylandByWaylandDisplayOrSessionType) {
  ScopedEnvironment waylandDisplay("WAYLAND_DISPLAY", GetParam().waylandDisplay);
  ScopedEnvironment sessionType("XDG_SESSION_TYPE", GetParam().sessionType);
  const LinuxInputSession session = linuxInputSessionFromEnvironment();
  EXPECT_EQ(session.wayland, GetParam().wayland);
  EXPECT_EQ(session.displayName, "") << "the display comes from DISPLAY when the connection opens";
  EXPECT_EQ(session.uinputPath, "/dev/uinput");
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionFromEnvironment,
                         ::testing::Values(EnvironmentCase{nullptr, nullptr, false},
                                           EnvironmentCase{nullptr, "x11", false},
                                           EnvironmentCase{nullptr, "tty", false},
                                           EnvironmentCase{"", "x11", false},
                                           EnvironmentCase{"wayland-0", nullptr, true},
                                           EnvironmentCase{"wayland-0", "x11", true},
                                           EnvironmentCase{nullptr, "wayland", true},
                                           EnvironmentCase{nullptr, "Wayland-ish", false}));

}  // namespace
}  // namespace zorvi
