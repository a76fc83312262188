// The Qt window's wait for input, offscreen: it ends on a socket's bytes, on room to write, on
// a window event and at its time limit, and says which socket is readable or writable; the
// window's events come in whether it slept in Qt's dispatcher or not; a
// socket closed between two waits troubles nothing, and a number that a closed socket left to
// a new one is watched for the new one.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/qt/qt_window.h"
#include "support/loopback_pair.h"

namespace chat {
namespace {

using testing::BoundPort;
using testing::ConnectLoopback;
using testing::ListenLoopback;
using testing::SendAll;

using Pair = testing::LoopbackPair;

// Far beyond the action's moment: a wait still running then did not wake on it.
constexpr uint32_t kLongWaitMs = 5000;

// Collects Qt's warnings while it lives.
class WarningCatcher {
 public:
  WarningCatcher() { previous_ = qInstallMessageHandler(Catch); }
  ~WarningCatcher() { qInstallMessageHandler(previous_); }
  static std::vector<std::string>& Caught() {
    static std::vector<std::string> caught;
    return caught;
  }

 private:
  static void Catch(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) Caught().push_back(text.toStdString());
  }
  QtMessageHandler previous_ = nullptr;
};

class QtInputWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open({"Wait", 0, 0, 200, 100}));
    TakeEvents();
  }

  // The window's queued events (its first resize) would end every wait at once.
  void TakeEvents() {
    while (window_.NextEvent().kind != WindowEvent::Kind::kNone) {
    }
  }

  // Waits with `action` run 10 ms into the wait; true when the wait ended before its limit.
  bool WaitWith(std::vector<SocketInterest>& sockets, const std::function<void()>& action) {
    TakeEvents();
    QTimer::singleShot(10, action);
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    limit.start(static_cast<int>(kLongWaitMs) - 500);
    window_.WaitForInput(sockets, kLongWaitMs);
    return !late;
  }

  QtWindow window_;
};

TEST_F(QtInputWaitTest, EndsOnWhatItWatches) {
  Pair first, second;
  ASSERT_GE(second.far, 0);
  std::vector<SocketInterest> sockets = {{first.near}, {second.near}};
  EXPECT_TRUE(WaitWith(sockets, [&] { SendAll(second.far, "MESSAGE|x"); })) << "bytes";
  EXPECT_FALSE(sockets[0].readable);
  EXPECT_TRUE(sockets[1].readable);
  EXPECT_FALSE(sockets[1].writable) << "not asked";

  // The same sockets again, still members of the ready set: the first one's peer closes.
  char scratch[16];
  ASSERT_EQ(NetReceiveNow(second.near, scratch, sizeof scratch).status, IoStatus::kDone);
  EXPECT_TRUE(WaitWith(sockets, [&] { testing::ShutdownWrite(first.far); })) << "a close";
  EXPECT_TRUE(sockets[0].readable);
  EXPECT_FALSE(sockets[1].readable) << "read empty";

  // Asked for room to write, which a fresh connection has: no waiting at all.
  std::vector<SocketInterest> writable = {{second.near, false, true}};
  window_.WaitForInput(writable, kLongWaitMs);
  EXPECT_TRUE(writable[0].writable);
  EXPECT_FALSE(writable[0].readable);
}

TEST_F(QtInputWaitTest, EndsOnAWindowEventAndAtItsLimit) {
  Pair pair;
  std::vector<SocketInterest> sockets = {{pair.near}};
  EXPECT_TRUE(WaitWith(sockets, [&] { window_.widget()->close(); }));
  EXPECT_EQ(window_.NextEvent().kind, WindowEvent::Kind::kClose);
  EXPECT_FALSE(sockets[0].readable);

  window_.WaitForInput(sockets, 20);  // nothing comes: the limit ends it
  EXPECT_FALSE(sockets[0].readable);
  EXPECT_EQ(window_.NextEvent().kind, WindowEvent::Kind::kNone);
}

// A pass whose wait ended in Qt's dispatcher takes the window's events from the queue; a
// pass whose wait found a socket ready at once has not been in the dispatcher, and its
// NextEvent must still bring in what Qt holds.
TEST_F(QtInputWaitTest, QtsEventsComeInWhetherTheWaitSleptOrNot) {
  Pair pair;
  std::vector<SocketInterest> sockets = {{pair.near}};
  QTimer::singleShot(5, [this] { QCoreApplication::postEvent(window_.widget(), new QCloseEvent); });
  window_.WaitForInput(sockets, kLongWaitMs);  // ended in the dispatcher by the close
  EXPECT_EQ(window_.NextEvent().kind, WindowEvent::Kind::kClose);

  window_.WaitForInput(sockets, 10);  // ended in the dispatcher by its limit
  EXPECT_EQ(window_.NextEvent().kind, WindowEvent::Kind::kNone);
  SendAll(pair.far, "MESSAGE|x");
  QCoreApplication::postEvent(window_.widget(), new QCloseEvent);
  window_.WaitForInput(sockets, kLongWaitMs);  // the look finds the bytes: no dispatcher
  EXPECT_TRUE(sockets[0].readable);
  EXPECT_EQ(window_.NextEvent().kind, WindowEvent::Kind::kClose);
}

TEST_F(QtInputWaitTest, ASocketClosedBetweenWaitsIsNeverWatched) {
  WarningCatcher catcher;
  auto gone = std::make_unique<Pair>();
  Pair kept;
  std::vector<SocketInterest> both = {{gone->near}, {kept.near, true, true}};
  window_.WaitForInput(both, 20);
  both[1].write = false;
  window_.WaitForInput(both, 20);  // both now members of the ready set, the second changed
  gone.reset();
  // Ended by the time limit, so that the dispatcher polls while the descriptor is closed.
  std::vector<SocketInterest> one = {{kept.near}};
  window_.WaitForInput(one, 30);
  EXPECT_TRUE(WaitWith(one, [&] { SendAll(kept.far, "MESSAGE|x"); }));
  EXPECT_TRUE(one[0].readable);
  EXPECT_EQ(WarningCatcher::Caught(), std::vector<std::string>{});
}

TEST_F(QtInputWaitTest, ANumberThatNowStandsForANewSocketIsWatched) {
  Pair old;
  std::vector<SocketInterest> sockets = {{old.near}};
  window_.WaitForInput(sockets, 10);
  const SocketId number = old.near;
  NetClose(old.near);  // as the programs close their sockets
  old.near = -1;
  Pair fresh;
  ASSERT_TRUE(testing::MoveToNumber(fresh.near, number));
  fresh.near = number;
  EXPECT_TRUE(WaitWith(sockets, [&] { SendAll(fresh.far, "MESSAGE|x"); }));
  EXPECT_TRUE(sockets[0].readable);
}

}  // namespace
}  // namespace chat
