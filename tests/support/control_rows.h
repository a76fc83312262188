// The rows a window's control table lists, and their check against a headless window that
// has just made its controls.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <vector>

#include "platform/headless/headless_window.h"
#include "platform/window.h"

namespace chat::testing {

// One control as a table row says it is.
struct ExpectedControl {
  int id;
  ControlKind kind;
  int x, y, w, h;
  const char* text;  // Windows-1252
  bool enabled;
  bool checked;
};

// The window made exactly these controls, in this order, each as its row says and with no
// entries yet.
inline void ExpectCreatedControls(HeadlessWindow& window, std::span<const ExpectedControl> rows) {
  std::vector<int> ids;
  for (const ExpectedControl& c : rows) ids.push_back(c.id);
  EXPECT_EQ(window.ControlIds(), ids) << "creation order";
  for (const ExpectedControl& c : rows) {
    const std::optional<HeadlessControl> got = window.Control(c.id);
    ASSERT_TRUE(got.has_value()) << c.id;
    EXPECT_EQ(got->kind, c.kind) << c.id;
    EXPECT_EQ(got->x, c.x) << c.id;
    EXPECT_EQ(got->y, c.y) << c.id;
    EXPECT_EQ(got->width, c.w) << c.id;
    EXPECT_EQ(got->height, c.h) << c.id;
    EXPECT_EQ(window.Text(c.id), c.text) << c.id;
    EXPECT_EQ(got->enabled, c.enabled) << c.id;
    EXPECT_EQ(got->checked, c.checked) << c.id;
    EXPECT_TRUE(got->entries.empty()) << c.id;
  }
}

}  // namespace chat::testing
