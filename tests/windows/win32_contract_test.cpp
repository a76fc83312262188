// The window seam's contract on the Win32 side, beside the headless one, under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <winsock2.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/headless/headless_window.h"
#include "platform/win32/win32_window.h"
#include "support/window_contract.h"

namespace chat::testing {
namespace {

struct HeadlessSide {
  using Window = HeadlessWindow;
  static void MakeEvent(HeadlessWindow& window, int id) { window.Click(id); }
};

// A click as the user makes it: posted, so only the window's message handling turns it
// into an event.
struct Win32Side {
  using Window = Win32Window;
  static void MakeEvent(Win32Window& window, int id) {
    PostMessageA(window.control(id), BM_CLICK, 0, 0);
  }
};

using Sides = ::testing::Types<HeadlessSide, Win32Side>;
INSTANTIATE_TYPED_TEST_SUITE_P(Seam, WindowContractTest, Sides);

}  // namespace
}  // namespace chat::testing
