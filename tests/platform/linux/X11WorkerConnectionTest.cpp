// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "platform/linux/X11WorkerConnection.h"

#include <X11/Xlib.h>

#include <thread>

#include "platform/linux/X11Connection.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi {
namespace {

constexpr unsigned SCREEN_WIDTH = 64;
constexpr unsigned SCREEN_HEIGHT = 48;

UniqueXImage rootImage(Display* display, unsigned width, unsigned height) {
  return UniqueXImage(XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap));
}

class X11WorkerConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.running()) << xvfb.failure();
    connection = X11WorkerConnection::open(xvfb.displayName());
    ASSERT_TRUE(connection);
  }

  test::PrivateXvfb xvfb{{static_cast<int>(SCREEN_WIDTH), static_cast<int>(SCREEN_HEIGHT), 24}};
  std::unique_ptr<X11WorkerConnection> connection;
};

// Past the root's edge XGetImage is a BadMatch, which Xlib's default handler would end the
// process for; here that reply just fails, and the connection goes on.
TEST_F(X11WorkerConnectionTest, AFailedRequestGivesAFailedReplyAndTheConnectionGoesOn) {
  EXPECT_FALSE(rootImage(connection->display(), SCREEN_WIDTH + 1, SCREEN_HEIGHT));
  EXPECT_FALSE(connection->lost());
  EXPECT_TRUE(rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT));
}

// Away from the thread that made it, as the picture thread uses it.
TEST_F(X11WorkerConnectionTest, AFailedRequestOnAnotherThreadGivesAFailedReply) {
  bool failed = false;
  bool answered = false;
  std::thread worker([&] {
    failed = !rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT + 1);
    answered = static_cast<bool>(rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT));
  });
  worker.join();
  EXPECT_TRUE(failed);
  EXPECT_TRUE(answered);
}

TEST_F(X11WorkerConnectionTest, AServerThatWentAwayMarksTheConnectionLost) {
  ASSERT_TRUE(rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT));
  xvfb.stop();
  EXPECT_FALSE(rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT));
  EXPECT_TRUE(connection->lost());
  EXPECT_FALSE(rootImage(connection->display(), SCREEN_WIDTH, SCREEN_HEIGHT));
  connection.reset();  // closing a lost connection does not end the process either
}

TEST(X11WorkerConnectionOpen, NoXServerGivesNothing) {
  EXPECT_FALSE(X11WorkerConnection::open(":65000"));  // nothing listens there
}

}  // namespace
}  // namespace zorvi
