// Table-driven dispatch of window events, shared by both programs' window steps.
#pragma once

#include <span>

#include "platform/window.h"

namespace chat {

// One row: an event kind and, for control and shortcut events, the number it must carry.
// A handler gives false when the program's loop is to end.
template <typename State>
struct WindowRoute {
  WindowEvent::Kind kind;
  int id;  // control number or shortcut; not looked at for other kinds
  bool (*handler)(State& state, const WindowEvent& event);
};

inline bool RouteMatches(WindowEvent::Kind kind, int id, const WindowEvent& event) {
  if (kind != event.kind) return false;
  const bool carriesId =
      kind == WindowEvent::Kind::kControl || kind == WindowEvent::Kind::kShortcut;
  return !carriesId || id == event.id;
}

// Hands the event to the first matching row; an event that no row takes changes nothing.
template <typename State>
bool RouteWindowEvent(std::span<const WindowRoute<State>> routes, State& state,
                      const WindowEvent& event) {
  for (const WindowRoute<State>& route : routes) {
    if (RouteMatches(route.kind, route.id, event)) return route.handler(state, event);
  }
  return true;
}

}  // namespace chat
