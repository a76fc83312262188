// The window seam's contract on the headless and the Qt side.
#include "support/window_contract.h"

#include <QTest>

#include "platform/headless/headless_window.h"
#include "platform/qt/qt_window.h"

namespace chat::testing {
namespace {

struct HeadlessSide {
  using Window = HeadlessWindow;
  static void MakeEvent(HeadlessWindow& window, int id) { window.Click(id); }
};

struct QtSide {
  using Window = QtWindow;
  static void MakeEvent(QtWindow& window, int id) {
    QTest::mouseClick(window.control(id), Qt::LeftButton);
  }
};

using Sides = ::testing::Types<HeadlessSide, QtSide>;
INSTANTIATE_TYPED_TEST_SUITE_P(Seam, WindowContractTest, Sides);

}  // namespace
}  // namespace chat::testing
