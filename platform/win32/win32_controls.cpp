// Control kinds on Win32: one table row per kind, the rich edit's library (Msftedit, loaded at
// first use and kept) and the common controls' address class, registered through the entry
// looked up in Comctl32.dll at run time. Edit fields and the address control's fields get a
// procedure in front of the system's for the keys below.
#include "platform/win32/win32_controls.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <charconv>
#include <cwctype>
#include <map>
#include <vector>

#include "platform/wide_text.h"

namespace chat::win32 {
namespace {

constexpr DWORD kEdge = WS_EX_CLIENTEDGE;
// Window property holding the procedure that PutInFront replaced, for CallPrevious to pass
// messages on to.
constexpr wchar_t kPreviousProcedure[] = L"ChatPreviousProcedure";
// Window property on the address control, not on its fields; its presence means that Ctrl+A has
// selected the whole address.
constexpr wchar_t kWholeAddress[] = L"ChatWholeAddress";
// The characters that Ctrl and a letter make in WM_CHAR.
constexpr WPARAM kCtrlA = 0x01, kCtrlC = 0x03, kCtrlV = 0x16, kCtrlX = 0x18, kCtrlZ = 0x1A;

// The rich edit class of the newest library that loads; "" when none does.
const wchar_t* RichEditClass() {
  // The lambda runs at the first call only, and its result is kept, a failure too. The library is
  // not freed, because the window class lives in it.
  static const wchar_t* const name = [] {
    if (LoadLibraryW(L"Msftedit.dll") != nullptr) return L"RICHEDIT50W";
    if (LoadLibraryW(L"Riched20.dll") != nullptr) return RICHEDIT_CLASSW;
    return L"";
  }();
  return name;
}

// Loads and registers at the first call and gives the same answer afterwards, so a failure lasts
// for the run of the program.
bool AddressClassRegistered() {
  static const bool registered = [] {
    HMODULE comctl = LoadLibraryW(L"Comctl32.dll");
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

// ClassOf indexes this table by the kind's number, so the rows must stand in the order of
// ControlKind. A null class name stands for the rich edit class, which is known only at run time.
const KindClass kKinds[] = {
    // kGroupBox
    {L"BUTTON", BS_GROUPBOX, 0, false},
    // kPushButton
    {L"BUTTON", BS_PUSHBUTTON, 0, true},
    // kDigitsEdit
    {L"EDIT", ES_NUMBER | ES_AUTOHSCROLL, kEdge, true},
    // kEdit
    {L"EDIT", ES_AUTOHSCROLL, kEdge, true},
    // kStaticText
    {L"STATIC", SS_LEFT, 0, false},
    // kLog: wrapped at its width (no sideways scrolling), read-only, the selection kept in view.
    {nullptr, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_NOHIDESEL | ES_READONLY, kEdge, true},
    // kListBox
    {L"LISTBOX", LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL,
     kEdge, true},
    // kDropDownList
    {L"COMBOBOX", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_BORDER, kEdge, true},
    // kCheckBox
    {L"BUTTON", BS_AUTOCHECKBOX, 0, true},
    // kOptionButton
    {L"BUTTON", BS_AUTORADIOBUTTON, 0, true},
    // kAddressField
    {WC_IPADDRESSW, 0, 0, true},
};

LRESULT CallPrevious(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kPreviousProcedure));
  const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets, and a property must be removed before its
  // window is gone. The removal comes after the call, which still needed the procedure.
  if (message == WM_NCDESTROY) RemovePropW(hwnd, kPreviousProcedure);
  return result;
}

// To be called once per window: there is one property for the replaced procedure, so a second call
// would overwrite the system's with the one put in front first.
void PutInFront(HWND hwnd, WNDPROC procedure) {
  const LONG_PTR previous =
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  SetPropW(hwnd, kPreviousProcedure, reinterpret_cast<HANDLE>(previous));
}

std::wstring Trimmed(std::wstring text) {
  const auto blank = [](wchar_t c) { return std::iswspace(c) != 0; };
  text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
  // The search from the back stops at the last character that is not blank; base() is the place
  // just after it, where the erasing starts.
  text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
  return text;
}

// Empty when the clipboard holds no text or another program has it open, so callers treat both
// cases as nothing to paste.
std::wstring ClipboardText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return {};
  std::wstring text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Copied while the memory is locked. The handle stays the clipboard's own and is not freed
      // here.
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void PutOnClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // One character more than the text, for the closing zero that CF_UNICODETEXT requires.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    if (void* at = GlobalLock(data)) {
      std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(at));
      GlobalUnlock(data);
      // On success the system owns the memory and it must not be freed here; on failure it is
      // still ours.
      if (SetClipboardData(CF_UNICODETEXT, data) == nullptr) GlobalFree(data);
    } else {
      GlobalFree(data);
    }
  }
  CloseClipboard();
}

// Ctrl+A selects the whole text in every edit field. A number field takes the control keys
// (Wine's refuses them as non-digits) and a pasted text only when it is a number.
LRESULT CALLBACK EditKeys(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  // Read from the style at each message, so that one procedure serves both number fields and plain
  // ones.
  const bool digits = (GetWindowLongPtrW(edit, GWL_STYLE) & ES_NUMBER) != 0;
  if (message == WM_CHAR && wParam == kCtrlA) {
    // From 0 to -1 selects everything. Returning 0 keeps the character from the system's
    // procedure.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  if (digits && message == WM_CHAR) {
    // The control characters become the messages that do the same work. WM_PASTE comes back
    // through this procedure and meets the number check below.
    const UINT instead = wParam == kCtrlV   ? WM_PASTE
                         : wParam == kCtrlC ? WM_COPY
                         : wParam == kCtrlX ? WM_CUT
                         : wParam == kCtrlZ ? EM_UNDO
                                            : 0;
    if (instead != 0) return SendMessageW(edit, instead, 0, 0);
  }
  if (digits && message == WM_PASTE) {
    const std::wstring text = Trimmed(ClipboardText(edit));
    // All or nothing: " 42 " is pasted as 42, while "4 2" or "-42" is refused with a beep.
    if (!text.empty() &&
        std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      // TRUE lets the user undo the paste.
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    } else {
      MessageBeep(MB_OK);
    }
    return 0;
  }
  return CallPrevious(edit, message, wParam, lParam);
}

bool WholeSelected(HWND address) { return GetPropW(address, kWholeAddress) != nullptr; }
void SetWholeSelected(HWND address, bool whole) {
  if (whole) {
    // The value 1 only has to differ from null, which is what GetPropW gives for a missing
    // property.
    SetPropW(address, kWholeAddress, reinterpret_cast<HANDLE>(1));
  } else {
    RemovePropW(address, kWholeAddress);
  }
}

BOOL CALLBACK SelectFieldText(HWND field, LPARAM) {
  SendMessageW(field, EM_SETSEL, 0, -1);
  // TRUE keeps the enumeration going to the next field.
  return TRUE;
}

// The field's place among the four, by their left edges.
WPARAM FieldIndex(HWND address, HWND field) {
  struct Search {
    HWND field;
    LONG left;
    WPARAM before;
  };
  RECT own{};
  GetWindowRect(field, &own);
  Search search{field, own.left, 0};
  EnumChildWindows(
      address,
      [](HWND other, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        RECT at{};
        GetWindowRect(other, &at);
        // Counts the fields further left. With left edges at 10, 40, 70 and 100, the field at 70
        // has two before it and gets index 2.
        if (other != s->field && at.left < s->left) ++s->before;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.before;
}

// The third digit at the end of a field ends it: capped at 255, the next field takes over.
// Wine's control drops that digit itself.
bool TakeThirdDigit(HWND address, HWND field, wchar_t digit) {
  DWORD from = 0, to = 0;
  SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  // Only a caret behind exactly two characters, with nothing selected, is handled here; otherwise
  // the digit goes on to the control, where it may replace a selection or land in the middle.
  if (GetWindowTextLengthW(field) != 2 || from != to || to != 2) return false;
  wchar_t text[4] = {};
  // The count of 3 includes the closing zero, so two digits are read. The buffer has room for the
  // third digit and its zero.
  GetWindowTextW(field, text, 3);
  text[2] = digit;
  // "29" and a typed 9 make 299, which becomes 255.
  if (_wtoi(text) > 255) lstrcpyW(text, L"255");
  SetWindowTextW(field, text);
  const WPARAM index = FieldIndex(address, field);
  if (index < 3) {
    SendMessageW(address, IPM_SETFOCUS, index + 1, 0);
  } else {
    // The last field has no next one, so the caret goes behind its third digit.
    SendMessageW(field, EM_SETSEL, 3, 3);
  }
  return true;
}

// The address control's fields: Ctrl+A selects the whole address, which Ctrl+C then copies
// as dotted text and a typed digit replaces; a pasted dotted address fills all four fields.
LRESULT CALLBACK AddressKeys(HWND field, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND address = GetParent(field);
  switch (message) {
    case WM_CHAR:
      if (wParam == kCtrlA) {
        SendMessageW(address, IPM_SETFOCUS, 0, 0);
        EnumChildWindows(address, SelectFieldText, 0);
        SetWholeSelected(address, true);
        return 0;
      }
      // Sent to this same procedure, so that the key and a paste from the menu take one path.
      if (wParam == kCtrlV) return SendMessageW(field, WM_PASTE, 0, 0);
      // Without the whole-address mark, Ctrl+C falls through to the field's own copying.
      if (wParam == kCtrlC && WholeSelected(address)) {
        PutOnClipboard(field, FromUtf8(AddressText(address)));
        return 0;
      }
      if (wParam >= L'0' && wParam <= L'9' && WholeSelected(address)) {
        // The mark is cleared first, so that the digit, when sent on to the first field, is
        // handled there as an ordinary one.
        SetWholeSelected(address, false);
        SendMessageW(address, IPM_CLEARADDRESS, 0, 0);
        SendMessageW(address, IPM_SETFOCUS, 0, 0);
        HWND first = GetFocus();
        // The digit belongs in the first field. If this is that field, or no window has the focus,
        // it goes straight to the control's procedure.
        return first != nullptr && first != field ? SendMessageW(first, message, wParam, lParam)
                                                  : CallPrevious(field, message, wParam, lParam);
      }
      if (wParam >= L'0' && wParam <= L'9' &&
          TakeThirdDigit(address, field, static_cast<wchar_t>(wParam))) {
        return 0;
      }
      break;
    case WM_PASTE: {
      // A dotted address fills the fields, a number goes into this one, anything else is
      // refused.
      const std::wstring text = Trimmed(ClipboardText(field));
      DWORD value = 0;
      // Tried first, since a whole address pasted into any field replaces all four.
      if (ParseDotted(text, value)) {
        SetWholeSelected(address, false);
        SendMessageW(address, IPM_SETADDRESS, 0, static_cast<LPARAM>(value));
        // The focus ends in the last field, index 3, as if the address had been typed.
        SendMessageW(address, IPM_SETFOCUS, 3, 0);
        return 0;
      }
      // One to three digits fall through to the field's own paste; "1234" and "12a" are refused.
      if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](wchar_t c) {
            return c >= L'0' && c <= L'9';
          })) {
        MessageBeep(MB_OK);
        return 0;
      }
      break;
    }
    case WM_KEYDOWN: {
      // Key codes of letters and digits equal their capital characters. Ctrl, C and the digits
      // must keep the mark, because WM_KEYDOWN comes before the WM_CHAR that uses it. Another key,
      // such as an arrow, drops it.
      const bool keeps = wParam == VK_CONTROL || wParam == 'A' || wParam == 'C' ||
                         (wParam >= '0' && wParam <= '9') ||
                         (wParam >= VK_NUMPAD0 && wParam <= VK_NUMPAD9);
      if (!keeps) SetWholeSelected(address, false);
      break;
    }
    case WM_LBUTTONDOWN:
      SetWholeSelected(address, false);
      break;
    default:
      break;
  }
  return CallPrevious(field, message, wParam, lParam);
}

// The font for an address field: `font`, or the same face smaller where "255" would not fit
// (Wine's control makes its fields a little narrow for some fonts). The smaller fonts
// are made once a height and kept for the program's life.
HFONT FieldFont(HWND field, HFONT font) {
  static std::map<LONG, HFONT> smaller;
  LOGFONTW face{};
  // A negative height is a character height, which the loop below brings towards zero. Fonts given
  // with a zero or positive height are returned unchanged.
  if (GetObjectW(font, sizeof face, &face) == 0 || face.lfHeight >= 0) return font;
  // A quarter of the control less its dot: Wine's fields show less than their windows hold.
  RECT room{};
  GetClientRect(GetParent(field), &room);
  const LRESULT margins = SendMessageW(field, EM_GETMARGINS, 0, 0);
  HDC dc = GetDC(field);
  if (dc == nullptr) return font;
  HGDIOBJ was = SelectObject(dc, font);
  SIZE dot{};
  GetTextExtentPoint32W(dc, L"..", 2, &dot);
  // EM_GETMARGINS packs the left margin in the low word and the right one in the high word. A
  // control 120 wide, dots of 6 and margins of 1 each leave 30 - 6 - 1 - 1 - 2 = 20 for "255".
  const LONG width = room.right / 4 - dot.cx - LOWORD(margins) - HIWORD(margins) - 2;
  HFONT chosen = font;
  // From -12 the heights tried are -12, -11 and so on to -6, stopping at the first that fits. If
  // none fits, the -6 font is used. A font already smaller than 6 is not tried and comes back as
  // it is.
  for (LONG height = face.lfHeight; height <= -6; ++height) {
    // The first round measures the given font itself; only later rounds need a smaller one.
    if (height != face.lfHeight) {
      HFONT& made = smaller[height];
      if (made == nullptr) {
        LOGFONTW less = face;
        less.lfHeight = height;
        made = CreateFontIndirectW(&less);
      }
      // When a font cannot be made, the last one measured is used, though it was too wide.
      if (made == nullptr) break;
      chosen = made;
    }
    SelectObject(dc, chosen);
    SIZE size{};
    GetTextExtentPoint32W(dc, L"255", 3, &size);
    if (size.cx <= width) break;
  }
  // The former font goes back before the device context is released, so that none of ours stays
  // selected in it.
  SelectObject(dc, was);
  ReleaseDC(field, dc);
  return chosen;
}

BOOL CALLBACK TakeAddressKeys(HWND field, LPARAM) {
  PutInFront(field, &AddressKeys);
  return TRUE;
}

}  // namespace

// The kind must have its row in the table, since its number is used directly as the index.
const KindClass& ClassOf(ControlKind kind) { return kKinds[static_cast<int>(kind)]; }

// Gives null when the class is not available or the window cannot be made, so the caller must
// check. The font stays the caller's and must outlive the control.
HWND CreateKind(HWND parent, const ControlSpec& spec, RECT place, HFONT font, bool startsGroup) {
  const KindClass& kind = ClassOf(spec.kind);
  const wchar_t* className = kind.className != nullptr ? kind.className : RichEditClass();
  if (spec.kind == ControlKind::kAddressField && !AddressClassRegistered()) return nullptr;
  // An empty name means that no rich edit library loaded.
  if (className[0] == L'\0') return nullptr;
  DWORD style = WS_CHILD | WS_VISIBLE | kind.style;
  if (kind.tabStop) style |= WS_TABSTOP;
  // Marks the first control of a group, within which the arrow keys move, as among option buttons.
  if (startsGroup) style |= WS_GROUP;
  // The log and the address field start empty, whatever text the spec carries; an address is put
  // in by SetAddressText.
  const bool captioned = spec.kind != ControlKind::kLog && spec.kind != ControlKind::kAddressField;
  const std::wstring text = captioned ? FromUtf8(spec.text) : std::wstring();
  HWND hwnd = CreateWindowExW(kind.exStyle, className, text.c_str(), style, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (hwnd == nullptr) return nullptr;
  SetControlFont(hwnd, font);
  if (spec.kind == ControlKind::kEdit || spec.kind == ControlKind::kDigitsEdit) {
    PutInFront(hwnd, &EditKeys);
  }
  // The control makes its fields while it is being created, so they exist by now and can be given
  // their procedure.
  if (spec.kind == ControlKind::kAddressField) EnumChildWindows(hwnd, TakeAddressKeys, 0);
  return hwnd;
}

void SetControlFont(HWND control, HFONT font) {
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  wchar_t name[32] = {};
  GetClassNameW(control, name, 32);
  // Other kinds are done after the one message. The address control goes on, because each of its
  // fields may need a smaller font than the control.
  if (lstrcmpiW(name, WC_IPADDRESSW) != 0) return;
  EnumChildWindows(
      control,
      [](HWND field, LPARAM chosen) -> BOOL {
        HFONT fitting = FieldFont(field, reinterpret_cast<HFONT>(chosen));
        SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(fitting), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
}

std::string WindowText(HWND hwnd, std::size_t limit) {
  // The length may be larger than the real text, so it only sizes the buffer; the count that
  // GetWindowTextW returns decides what is converted.
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return "";
  std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
  const int got = GetWindowTextW(hwnd, buffer.data(), static_cast<int>(buffer.size()));
  return ToUtf8(std::wstring_view(buffer.data(), static_cast<std::size_t>(std::max(got, 0))),
                limit);
}

void SetWindowTextUtf8(HWND hwnd, std::string_view text) {
  SetWindowTextW(hwnd, FromUtf8(text).c_str());
}

std::string AddressText(HWND address) {
  DWORD value = 0;
  SendMessageW(address, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&value));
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
    // After a failed parse this may still be the field's start; the loop below then skips to the
    // next dot, so one bad field does not shift the others.
    at = parsed.ptr;
    while (at < end && *at != '.') ++at;
    if (at < end) ++at;
  }
  SendMessageW(address, IPM_SETADDRESS, 0,
               MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3]));
}

// Strict: exactly four numbers from 0 to 255 with single dots between, blanks allowed only around
// the whole. `value` is written on success only, in the packed form that IPM_SETADDRESS takes.
bool ParseDotted(std::wstring_view text, DWORD& value) {
  const std::string dotted = ToUtf8(Trimmed(std::wstring(text)));
  const char* at = dotted.data();
  const char* end = dotted.data() + dotted.size();
  int fields[4] = {};
  for (int i = 0; i < 4; ++i) {
    // Each field after the first must be led by a dot, which is stepped over here.
    if (i > 0 && (at == end || *at++ != '.')) return false;
    // from_chars would accept a minus sign, so a digit is demanded first.
    if (at == end || *at < '0' || *at > '9') return false;
    const auto parsed = std::from_chars(at, end, fields[i]);
    // More than three digits are refused even when the value is small: "0001" fails, "001" passes
    // as 1.
    if (parsed.ec != std::errc() || parsed.ptr == at || parsed.ptr - at > 3 || fields[i] > 255) {
      return false;
    }
    at = parsed.ptr;
  }
  if (at != end) return false;
  value = MAKEIPADDRESS(fields[0], fields[1], fields[2], fields[3]);
  return true;
}

}  // namespace chat::win32
