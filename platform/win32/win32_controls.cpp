// Control kinds on Win32: one table row per kind, the rich edit's library (Msftedit, loaded at
// first use and kept) and the common controls' address class, registered through the entry
// looked up in Comctl32.dll at run time.
#include "platform/win32/win32_controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <charconv>
#include <vector>

namespace chat::win32 {
namespace {

constexpr DWORD kEdge = WS_EX_CLIENTEDGE;

// The rich edit class of the newest library that loads; "" when none does.
const char* RichEditClass() {
  static const char* const name = [] {
    if (LoadLibraryA("Msftedit.dll") != nullptr) return "RICHEDIT50W";
    if (LoadLibraryA("Riched20.dll") != nullptr) return RICHEDIT_CLASSA;
    return "";
  }();
  return name;
}

bool AddressClassRegistered() {
  static const bool registered = [] {
    HMODULE comctl = LoadLibraryA("Comctl32.dll");
    if (comctl == nullptr) return false;
    using Init = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<Init>(
        reinterpret_cast<void*>(GetProcAddress(comctl, "InitCommonControlsEx")));
    if (init == nullptr) return false;
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_INTERNET_CLASSES};
    return init(&classes) != FALSE;
  }();
  return registered;
}

const KindClass kKinds[] = {
    // kGroupBox
    {"BUTTON", BS_GROUPBOX, 0, false},
    // kPushButton
    {"BUTTON", BS_PUSHBUTTON, 0, true},
    // kDigitsEdit
    {"EDIT", ES_NUMBER | ES_AUTOHSCROLL, kEdge, true},
    // kEdit
    {"EDIT", ES_AUTOHSCROLL, kEdge, true},
    // kStaticText
    {"STATIC", SS_LEFT, 0, false},
    // kLog: wrapped at its width (no sideways scrolling), read-only, the selection kept in view.
    {nullptr, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_NOHIDESEL | ES_READONLY, kEdge, true},
    // kListBox
    {"LISTBOX", LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL, kEdge,
     true},
    // kDropDownList
    {"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_BORDER, kEdge, true},
    // kCheckBox
    {"BUTTON", BS_AUTOCHECKBOX, 0, true},
    // kOptionButton
    {"BUTTON", BS_AUTORADIOBUTTON, 0, true},
    // kAddressField
    {WC_IPADDRESSA, 0, 0, true},
};

}  // namespace

const KindClass& ClassOf(ControlKind kind) { return kKinds[static_cast<int>(kind)]; }

HWND CreateKind(HWND parent, const ControlSpec& spec, bool startsGroup) {
  const KindClass& kind = ClassOf(spec.kind);
  const char* className = kind.className != nullptr ? kind.className : RichEditClass();
  if (spec.kind == ControlKind::kAddressField && !AddressClassRegistered()) return nullptr;
  if (className[0] == '\0') return nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (kind.tabStop) style |= WS_TABSTOP;
  if (startsGroup) style |= WS_GROUP;
  const bool captioned = spec.kind != ControlKind::kLog && spec.kind != ControlKind::kAddressField;
  const std::string text = captioned ? std::string(spec.text) : std::string();
  HWND hwnd = CreateWindowExA(
      kind.exStyle, className, text.c_str(), style, spec.x, spec.y, spec.width, spec.height, parent,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleA(nullptr), nullptr);
  if (hwnd == nullptr) return nullptr;
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  return hwnd;
}

std::string WindowText(HWND hwnd, std::size_t limit) {
  const int length = GetWindowTextLengthA(hwnd);
  if (length <= 0) return "";
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  const int got = GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()));
  std::string text(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
  if (text.size() > limit) text.resize(limit);
  return text;
}

std::string AddressText(HWND address) {
  DWORD value = 0;
  SendMessageA(address, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
  return std::to_string(FIRST_IPADDRESS(value)) + "." + std::to_string(SECOND_IPADDRESS(value)) +
         "." + std::to_string(THIRD_IPADDRESS(value)) + "." +
         std::to_string(FOURTH_IPADDRESS(value));
}

void SetAddressText(HWND address, std::string_view dotted) {
  int fields[4] = {0, 0, 0, 0};
  const char* at = dotted.data();
  const char* end = dotted.data() + dotted.size();
  for (int i = 0; i < 4 && at < end; ++i) {
    int value = 0;
    const auto parsed = std::from_chars(at, end, value);
    if (parsed.ec == std::errc() && value >= 0 && value <= 255) fields[i] = value;
    at = parsed.ptr;
    while (at < end && *at != '.') ++at;
    if (at < end) ++at;
  }
  SendMessageA(address, IPM_SETADDRESS, 0,
               MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3]));
}

}  // namespace chat::win32
