// The kept settings, read once at start and written after each join.
#include "client/kept_settings.h"

#include <optional>
#include <string>

#include "client/client_window.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat::client {
namespace {

bool AllDigits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Four numbers 0 to 255 with dots between: what the address field shows.
bool IsDottedAddress(std::string_view text) {
  if (CountSeparators(text, ".") != 3) return false;
  for (int i = 1; i <= 4; ++i) {
    const std::string part = GetField(text, i, ".");
    if (!AllDigits(part, 3) || ParseDecimal(part) > 255) return false;
  }
  return true;
}

}  // namespace

void RestoreKeptSettings(ClientState& state) {
  const Settings& settings = state.frame.platform.settings;
  Window& window = state.frame.window;
  if (const auto address = settings.read(kAddressKey); address && IsDottedAddress(*address)) {
    window.SetText(kAddressField, *address);
  }
  if (const auto port = settings.read(kPortKey);
      port && AllDigits(*port, 5) && ParseDecimal(*port) <= 65535) {
    window.SetText(kPortField, *port);
  }
  if (const auto name = settings.read(kNameKey);
      name && !IsBlank(*name) && !HoldsSeparator(*name)) {
    state.ownName = *name;
  }
  if (const auto colour = settings.read(kColourKey);
      colour && AllDigits(*colour, 8) && ParseDecimal(*colour) <= 0xFFFFFF) {
    state.colourPreset = ParseDecimal(*colour);
  }
}

void KeepJoinSettings(ClientState& state) {
  const Settings& settings = state.frame.platform.settings;
  settings.write(kAddressKey, state.frame.window.Text(kAddressField));
  settings.write(kPortKey, state.frame.window.Text(kPortField));
  settings.write(kNameKey, state.ownName);
  // A cancelled choice joins with -1; the colour kept is the last one chosen.
  if (state.ownColour >= 0) settings.write(kColourKey, FormatDecimal(state.ownColour));
}

}  // namespace chat::client
