// The Win32 window with the real control tables, in this process: classes, styles, places,
// states, the events the window procedure yields, the log's colour runs and the dialogs,
// answered from a second thread the way a user would.
#include "platform/win32/win32_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>
// clang-format off
#include <initguid.h>
#include <oleacc.h>
// clang-format on

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/client_window.h"
#include "core/chat_log.h"
#include "host/host_window.h"
#include "platform/display_colour.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/headless_window.h"
#include "platform/win32/win32_controls.h"
#include "platform/wide_text.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using K = ControlKind;
constexpr int32_t kHostColourNumber = 1362160;  // 240, 200, 20

std::string ClassOf(HWND hwnd) {
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return name;
}

LONG StyleOf(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }

RECT InnerRect(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What each kind must be on Win32: its class and the style bits that make it that kind.
struct KindExpectation {
  K kind;
  const char* className;
  LONG styleBits;
  LONG typeMask;  // the style's low bits that name the button type; 0: not a button
};
constexpr KindExpectation kKinds[] = {
    {K::kGroupBox, "Button", BS_GROUPBOX, BS_TYPEMASK},
    {K::kPushButton, "Button", BS_PUSHBUTTON, BS_TYPEMASK},
    {K::kDigitsEdit, "Edit", ES_NUMBER | ES_AUTOHSCROLL, 0},
    {K::kEdit, "Edit", ES_AUTOHSCROLL, 0},
    {K::kStaticText, "Static", SS_LEFT, 0},
    // The rich edit keeps its scroll bars to itself: they are not in its style.
    {K::kLog, "RICHEDIT50W", ES_MULTILINE | ES_READONLY | ES_NOHIDESEL, 0},
    {K::kListBox, "ListBox", LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 0},
    {K::kDropDownList, "ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0},
    {K::kCheckBox, "Button", BS_AUTOCHECKBOX, BS_TYPEMASK},
    {K::kOptionButton, "Button", BS_AUTORADIOBUTTON, BS_TYPEMASK},
    {K::kAddressField, "SysIPAddress32", 0, 0},
};

const KindExpectation& Expected(K kind) {
  for (const KindExpectation& k : kKinds) {
    if (k.kind == kind) return k;
  }
  return kKinds[0];
}

// The Win32 window made every control as the program asked for it: the same calls on a
// headless window record what was asked (the headless suites check that against the tables).
void ExpectMadeAsAsked(Win32Window& window, void (*open)(Window&)) {
  HeadlessWindow asked;
  open(asked);
  for (int id : asked.ControlIds()) {
    const HeadlessControl spec = *asked.Control(id);
    HWND c = window.control(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_EQ(GetDlgCtrlID(c), id) << "the control's Windows identifier";
    const KindExpectation& kind = Expected(spec.kind);
    EXPECT_STRCASEEQ(ClassOf(c).c_str(), kind.className) << id;
    const LONG style = StyleOf(c);
    if (kind.typeMask != 0) {
      EXPECT_EQ(style & kind.typeMask, kind.styleBits) << id;
    } else {
      EXPECT_EQ(style & kind.styleBits, kind.styleBits) << id;
    }
    const bool tabStop = spec.kind != K::kGroupBox && spec.kind != K::kStaticText;
    EXPECT_EQ((style & WS_TABSTOP) != 0, tabStop) << id;
    EXPECT_EQ(IsWindowEnabled(c) != FALSE, spec.enabled) << id;
    EXPECT_EQ(window.IsChecked(id), spec.checked) << id;
    EXPECT_EQ(window.Text(id), asked.Text(id)) << id;
    const RECT r = InnerRect(c);
    EXPECT_EQ(r.left, spec.x) << id;
    EXPECT_EQ(r.top, spec.y) << id;
    EXPECT_EQ(r.right - r.left, spec.width) << id;
    // A drop-down list's height is its closed face; the table's counts the list too.
    if (spec.kind != K::kDropDownList) {
      EXPECT_EQ(r.bottom - r.top, spec.height) << id;
    }
  }
}

// Answers a modal dialog from another thread, as a user at the keyboard would.
class DialogAnswer {
 public:
  explicit DialogAnswer(std::function<void()> act) : thread_([act] { act(); }) {}
  ~DialogAnswer() { thread_.join(); }

 private:
  std::thread thread_;
};

// The dialog with this title, once it shows; null after five seconds.
HWND WaitForDialog(const char* title) {
  HWND found = nullptr;
  testing::WaitUntil(
      [&] {
        found = FindWindowA(nullptr, title);
        return found != nullptr && IsWindowVisible(found);
      },
      std::chrono::seconds(5));
  return found;
}

// A shown standard dialog (class #32770) of the given thread; null when there is none.
HWND DialogOfThread(DWORD thread) {
  HWND found = nullptr;
  EnumThreadWindows(
      thread,
      [](HWND hwnd, LPARAM out) {
        char name[16] = {};
        GetClassNameA(hwnd, name, sizeof name);
        if (std::string(name) != "#32770" || !IsWindowVisible(hwnd)) return TRUE;
        *reinterpret_cast<HWND*>(out) = hwnd;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

void PressKey(HWND target, WPARAM key) {
  PostMessageA(target, WM_KEYDOWN, key, 1);
  PostMessageA(target, WM_KEYUP, key, 0xC0000001);
}

class Win32WindowTest : public ::testing::Test {
 protected:
  // The next event the window yields within a second of message steps.
  WindowEvent Next() {
    WindowEvent event;
    testing::WaitUntil(
        [&] {
          event = window.NextEvent();
          return event.kind != WindowEvent::Kind::kNone;
        },
        std::chrono::seconds(1));
    return event;
  }
  void Drain() {
    for (int i = 0; i < 100; ++i) window.NextEvent();
  }

  Win32Window window;
  FakeClock clock;
};

TEST_F(Win32WindowTest, HostWindowIsMadeAsItsTableSays) {
  OpenHostWindow(window);
  ASSERT_NE(window.handle(), nullptr);
  char title[32] = {};
  GetWindowTextA(window.handle(), title, sizeof title);
  EXPECT_STREQ(title, "Chat-Server");
  RECT inner{}, outer{};
  GetClientRect(window.handle(), &inner);
  GetWindowRect(window.handle(), &outer);
  EXPECT_EQ(inner.right, 640);
  EXPECT_EQ(inner.bottom, 700);
  EXPECT_EQ(outer.left, 0);
  EXPECT_EQ(outer.top, 0);
  EXPECT_EQ(StyleOf(window.handle()) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  ExpectMadeAsAsked(window, OpenHostWindow);
  EXPECT_TRUE(window.IsChecked(kToAllOption));
  // The option run is one group: it starts at 12 and 13 does not start another.
  EXPECT_NE(StyleOf(window.control(kToAllOption)) & WS_GROUP, 0);
  EXPECT_EQ(StyleOf(window.control(kToOneOption)) & WS_GROUP, 0);
  EXPECT_NE(StyleOf(window.control(kRecipientCombo)) & WS_GROUP, 0);

  const WindowEvent first = Next();
  EXPECT_EQ(first.kind, WindowEvent::Kind::kResize);
  EXPECT_EQ(first.width, 640);
  EXPECT_EQ(first.height, 700);
  LayOutHostWindow(window, first.width, first.height);
  const RECT log = InnerRect(window.control(kChatLogId));
  EXPECT_EQ(log.right - log.left, 430);
  EXPECT_EQ(log.bottom - log.top, 650);
  EXPECT_EQ(InnerRect(window.control(kInputField)).top, 670);
}

TEST_F(Win32WindowTest, ClientWindowIsMadeAsItsTableSays) {
  client::OpenClientWindow(window);
  ASSERT_NE(window.handle(), nullptr);
  RECT inner{}, outer{};
  GetClientRect(window.handle(), &inner);
  GetWindowRect(window.handle(), &outer);
  EXPECT_EQ(inner.right, 640);
  EXPECT_EQ(inner.bottom, 350);
  EXPECT_EQ(outer.left, 641);
  ExpectMadeAsAsked(window, client::OpenClientWindow);
  EXPECT_EQ(window.Text(client::kAddressField), "127.0.0.1");
}

// Laid out at their smallest sizes, no control of either window lies over another; one
// inside a group box is where it belongs.
TEST_F(Win32WindowTest, NoControlLiesOverAnotherAtTheSmallestSize) {
  const struct {
    void (*open)(Window&);
    void (*layOut)(Window&, int, int);
    int width, height;
  } kWindows[] = {
      {OpenHostWindow, LayOutHostWindow, kHostMinInnerWidth, kHostMinInnerHeight},
      {client::OpenClientWindow, client::LayOutClientWindow, client::kClientMinInnerWidth,
       client::kClientMinInnerHeight},
  };
  for (const auto& w : kWindows) {
    Win32Window shown;
    w.open(shown);
    w.layOut(shown, w.width, w.height);
    HeadlessWindow asked;
    w.open(asked);
    const std::vector<int> ids = asked.ControlIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      for (std::size_t j = i + 1; j < ids.size(); ++j) {
        const RECT a = InnerRect(shown.control(ids[i]));
        const RECT b = InnerRect(shown.control(ids[j]));
        RECT both{};
        if (!IntersectRect(&both, &a, &b)) continue;
        const bool aGroup = asked.Control(ids[i])->kind == K::kGroupBox;
        const bool bGroup = asked.Control(ids[j])->kind == K::kGroupBox;
        const RECT& inner = aGroup ? b : a;
        if (aGroup != bGroup && EqualRect(&both, &inner)) continue;
        ADD_FAILURE() << ids[i] << "/" << ids[j] << " at " << w.width << " x " << w.height;
      }
    }
    shown.Close();
  }
}

TEST_F(Win32WindowTest, ButtonsReturnAndCloseBecomeEvents) {
  OpenHostWindow(window);
  Drain();
  SendMessageA(window.control(kServerButton), BM_CLICK, 0, 0);
  WindowEvent event = Next();
  EXPECT_EQ(event.kind, WindowEvent::Kind::kControl);
  EXPECT_EQ(event.id, kServerButton);

  // Return from any control, the disabled input row's window included, is the shortcut; it
  // never reaches the focused control.
  for (int from : {kPortField, kClientListBox, kChatLogId}) {
    window.SetEnabled(kClientListBox, true);
    window.SetFocus(from);
    PressKey(window.control(from), VK_RETURN);
    event = Next();
    EXPECT_EQ(event.kind, WindowEvent::Kind::kShortcut) << from;
    EXPECT_EQ(event.id, kReturnShortcut) << from;
  }
  // A focused push button takes Return as its own press.
  for (int button : {kServerButton, kKickButton}) {
    window.SetEnabled(button, true);
    window.SetFocus(button);
    PressKey(window.control(button), VK_RETURN);
    event = Next();
    EXPECT_EQ(event.kind, WindowEvent::Kind::kControl) << button;
    EXPECT_EQ(event.id, button);
  }
  // Escape is the window's own event, never the dialog manager's IDCANCEL, which is also
  // the port field's number.
  window.SetFocus(kPortField);
  PressKey(window.control(kPortField), VK_ESCAPE);
  event = Next();
  EXPECT_EQ(event.kind, WindowEvent::Kind::kEscape);
  EXPECT_EQ(Next().kind, WindowEvent::Kind::kNone);
  // The user's choice in a drop-down list is its control event; the program's is none.
  window.SetEnabled(kRecipientCombo, true);
  window.AddEntry(kRecipientCombo, "a");
  window.AddEntry(kRecipientCombo, "b");
  window.SelectEntry(kRecipientCombo, 0);
  EXPECT_EQ(Next().kind, WindowEvent::Kind::kNone);
  window.SetFocus(kRecipientCombo);
  PressKey(window.control(kRecipientCombo), VK_DOWN);
  event = Next();
  EXPECT_EQ(event.kind, WindowEvent::Kind::kControl);
  EXPECT_EQ(event.id, kRecipientCombo);
  EXPECT_EQ(window.Text(kRecipientCombo), "b");

  PostMessageA(window.handle(), WM_CLOSE, 0, 0);
  EXPECT_EQ(Next().kind, WindowEvent::Kind::kClose);
  EXPECT_TRUE(IsWindow(window.handle())) << "the program decides when the window goes";
  HWND closing = window.handle();
  window.Close();
  EXPECT_FALSE(IsWindow(closing));
}

// Tab walks the enabled tab stops in creation order, round the end, the log included and
// left again; Shift+Tab is left to the dialog manager, whose reverse walk is the same list.
TEST_F(Win32WindowTest, TabWalksTheUsableControlsInCreationOrder) {
  client::OpenClientWindow(window);
  Drain();
  ShowWindow(window.handle(), SW_SHOW);
  SetForegroundWindow(window.handle());
  // Server-IP right behind the port, then "Suchen" and the hosts found, "Vorlesen" and the
  // members list last.
  const int kWalk[] = {client::kJoinButton,   client::kPortField,    client::kAddressField,
                       client::kSearchButton, client::kFoundHosts,   kChatLogId,
                       client::kInputField,   client::kReadAloudBox, client::kMembersList,
                       client::kJoinButton};
  window.SetFocus(kWalk[0]);
  for (std::size_t i = 1; i < std::size(kWalk); ++i) {
    PressKey(GetFocus(), VK_TAB);
    Drain();
    HWND focused = GetFocus();
    // The address control hands the focus to its first number field.
    if (GetParent(focused) == window.control(client::kAddressField)) focused = GetParent(focused);
    EXPECT_EQ(focused, window.control(kWalk[i])) << "step " << i;
  }
}

// The names a screen reader gets through the accessibility objects (oleacc, loaded here at
// run time as the window loads its services).
TEST_F(Win32WindowTest, ControlsAreNamedForScreenReaders) {
  HMODULE oleacc = LoadLibraryA("oleacc.dll");
  if (oleacc == nullptr) GTEST_SKIP() << "no oleacc.dll";
  using FromWindow = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  auto fromWindow = reinterpret_cast<FromWindow>(
      reinterpret_cast<void*>(GetProcAddress(oleacc, "AccessibleObjectFromWindow")));
  ASSERT_NE(fromWindow, nullptr);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  client::OpenClientWindow(window);
  auto nameOf = [&](HWND hwnd) {
    IAccessible* object = nullptr;
    std::wstring name = L"<none>";
    if (SUCCEEDED(fromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                             reinterpret_cast<void**>(&object))) &&
        object != nullptr) {
      VARIANT self{};
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      BSTR got = nullptr;
      name = SUCCEEDED(object->get_accName(self, &got)) && got != nullptr ? got : L"";
      SysFreeString(got);
      object->Release();
    }
    return name;
  };
  // Captions name their own controls everywhere.
  EXPECT_EQ(nameOf(window.control(client::kJoinButton)), L"Join");
  EXPECT_EQ(nameOf(window.control(client::kReadAloudBox)), L"Vorlesen");
  // The rest is named through the property services, which Wine has only as stand-ins.
  IAccPropServices* services = nullptr;
  const bool annotates =
      SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, reinterpret_cast<void**>(&services))) &&
      SUCCEEDED(services->SetHwndPropStr(window.control(client::kPortField), OBJID_CLIENT,
                                         CHILDID_SELF, PROPID_ACC_NAME, L"Port-Number"));
  if (services != nullptr) services->Release();
  static const struct {
    int id;
    const wchar_t* name;
  } kNamed[] = {
      {client::kPortField, L"Port-Number"},
      {client::kAddressField, L"Server-IP"},
      {kChatLogId, L"Chatverlauf"},
      {client::kInputField, L"Nachricht"},
      {client::kRecipientCombo, L"Empf\u00e4nger"},
  };
  if (annotates) {
    for (const auto& named : kNamed) {
      EXPECT_EQ(nameOf(window.control(named.id)), named.name) << named.id;
    }
  }
  window.Close();
  CoUninitialize();
  FreeLibrary(oleacc);
  if (!annotates) GTEST_SKIP() << "the property services take no names here (Wine)";
}

// Bytes that arrive while the wait sleeps end it, round after round on the same socket (the
// socket stays tied to the wait's event between waits) and after the set changed.
TEST_F(Win32WindowTest, WaitWakesForBytesArrivingDuringIt) {
  OpenHostWindow(window);
  Drain();
  const SocketId listener = testing::ListenLoopback();
  ASSERT_GE(listener, 0);
  const SocketId watched = testing::ConnectLoopback(testing::BoundPort(listener));
  const SocketId peer = NetAccept(listener);
  const SocketId other = testing::ConnectLoopback(testing::BoundPort(listener));
  ASSERT_GT(peer, 0);
  ASSERT_GE(other, 0);
  for (int round = 0; round < 3; ++round) {
    std::vector<SocketInterest> sockets = {{watched}};
    if (round == 1) sockets.push_back({other});
    std::thread sender([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      testing::SendAll(peer, "x");
    });
    const auto start = std::chrono::steady_clock::now();
    window.WaitForInput(sockets, 60000);
    const auto took = std::chrono::steady_clock::now() - start;
    sender.join();
    EXPECT_LT(took, std::chrono::seconds(20)) << "round " << round;
    EXPECT_TRUE(sockets[0].readable) << "round " << round;
    if (round == 1) {
      EXPECT_FALSE(sockets[1].readable) << "the quiet one";
    }
    char byte = 0;
    EXPECT_EQ(NetReceiveNow(watched, &byte, sizeof byte).bytes, 1);
    Drain();
  }
  NetClose(watched);
  NetClose(peer);
  NetClose(other);
  NetClose(listener);
}

TEST_F(Win32WindowTest, ControlsKeepTheirStateAsTheSeamSays) {
  client::OpenClientWindow(window);
  Drain();
  // Digits only: a letter typed into the port field is refused.
  HWND port = window.control(client::kPortField);
  SendMessageA(port, WM_CHAR, 'a', 0);
  SendMessageA(port, WM_CHAR, '7', 0);
  EXPECT_EQ(window.Text(client::kPortField).find('a'), std::string::npos);
  EXPECT_NE(window.Text(client::kPortField).find('7'), std::string::npos);

  // Option buttons of one run: choosing one by program or by a click clears the other.
  window.SetEnabled(client::kToOneOption, true);
  window.SetChecked(client::kToOneOption, true);
  EXPECT_FALSE(window.IsChecked(client::kToAllOption));
  window.SetEnabled(client::kToAllOption, true);
  SendMessageA(window.control(client::kToAllOption), BM_CLICK, 0, 0);
  EXPECT_TRUE(window.IsChecked(client::kToAllOption));
  EXPECT_FALSE(window.IsChecked(client::kToOneOption));

  // The recipient list: entries in insertion order, none chosen by adding, an index past the
  // end chooses none.
  window.AddEntry(client::kRecipientCombo, "Host");
  EXPECT_EQ(window.SelectedEntry(client::kRecipientCombo), -1);
  EXPECT_EQ(window.Text(client::kRecipientCombo), "");
  window.SelectEntry(client::kRecipientCombo, 0);
  EXPECT_EQ(window.Text(client::kRecipientCombo), "Host");
  window.SelectEntry(client::kRecipientCombo, 1);
  EXPECT_EQ(window.SelectedEntry(client::kRecipientCombo), -1);

  // The address control: dotted text, blank fields read 0.
  window.SetText(client::kAddressField, "192.168.0.7");
  EXPECT_EQ(window.Text(client::kAddressField), "192.168.0.7");
  SendMessageA(window.control(client::kAddressField), IPM_CLEARADDRESS, 0, 0);
  EXPECT_EQ(window.Text(client::kAddressField), "0.0.0.0");

  // A read is cut at 31,999 bytes, before a character that would not fit whole.
  SendMessageA(window.control(client::kInputField), EM_LIMITTEXT, 40000, 0);
  window.SetText(client::kInputField, std::string(35000, 'x'));
  EXPECT_EQ(window.Text(client::kInputField).size(), 31999u);
  window.SetText(client::kInputField, std::string(31997, 'x') + "\U0001F600");
  EXPECT_EQ(window.Text(client::kInputField), std::string(31997, 'x'));
  window.SetText(client::kInputField, std::string(31995, 'x') + "\U0001F600");
  EXPECT_EQ(window.Text(client::kInputField), std::string(31995, 'x') + "\U0001F600");
}

// What the W functions hold, as UTF-16.
std::wstring WideText(HWND hwnd) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), text.size())));
  return text;
}

std::wstring LogWideText(HWND log) {
  GETTEXTLENGTHEX count{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT length = SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0);
  std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
  GETTEXTEX read{static_cast<DWORD>(text.size() * sizeof(wchar_t)), GT_DEFAULT, 1200, nullptr,
                 nullptr};
  text.resize(static_cast<std::size_t>(SendMessageW(
      log, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&read), reinterpret_cast<LPARAM>(text.data()))));
  return text;
}

// Every text the seam hands over arrives in the controls as the characters it spells, and
// reads back as the same UTF-8; a byte that spells nothing shows as U+FFFD, never vanishes.
TEST_F(Win32WindowTest, UnicodeCrossesTheSeamBothWays) {
  client::OpenClientWindow(window);
  Drain();
  const struct {
    const char* text;
    const wchar_t* shown;
    const char* read;
  } kCases[] = {
      {"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D \u2013 \u201Eja\u201C",
       L"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D \u2013 \u201Eja\u201C",
       "\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D \u2013 \u201Eja\u201C"},
      {"\u0141ukasz", L"\u0141ukasz", "\u0141ukasz"},
      {"Gr\u00FC\u00DFe \u20AC", L"Gr\u00FC\u00DFe \u20AC", "Gr\u00FC\u00DFe \u20AC"},
      {"J\xFCrgen", L"J\uFFFDrgen", "J\uFFFDrgen"},  // a Windows-1252 byte, not UTF-8
  };
  HWND input = window.control(client::kInputField);
  HWND combo = window.control(client::kRecipientCombo);
  HWND members = window.control(client::kMembersList);
  HWND log = window.control(kChatLogId);
  for (const auto& c : kCases) {
    window.SetText(client::kInputField, c.text);
    EXPECT_EQ(WideText(input), c.shown) << c.text;
    EXPECT_EQ(window.Text(client::kInputField), c.read) << c.text;

    window.ClearEntries(client::kRecipientCombo);
    window.AddEntry(client::kRecipientCombo, c.text);
    window.SelectEntry(client::kRecipientCombo, 0);
    EXPECT_EQ(WideText(combo), c.shown) << c.text;
    EXPECT_EQ(window.Text(client::kRecipientCombo), c.read) << c.text;
    window.ClearEntries(client::kMembersList);
    window.AddEntry(client::kMembersList, c.text);
    wchar_t member[64] = {};
    SendMessageW(members, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(member));
    EXPECT_EQ(std::wstring(member), c.shown) << c.text;

    window.SetText(kChatLogId, "");
    window.AppendLogText(kChatLogId, c.text, 255);
    window.AppendOperatorText(kChatLogId, "\n", c.text, ": \u00E4", 255);
    EXPECT_EQ(LogWideText(log), std::wstring(c.shown) + L"\r" + c.shown + L": \u00E4") << c.text;
  }
}

// Ctrl+A selects a field's whole text, so that typing replaces it; the port field takes a
// pasted number and refuses a pasted word; the address control takes a dotted address.
TEST_F(Win32WindowTest, FieldsTakeCtrlAAndWhatIsPasted) {
  client::OpenClientWindow(window);
  Drain();
  const auto paste = [](const wchar_t* text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(data), text, bytes);
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
    CloseClipboard();
  };
  HWND port = window.control(client::kPortField);
  for (HWND field : {port, window.control(client::kInputField)}) {
    window.SetText(GetDlgCtrlID(field), "6666");
    SendMessageW(field, EM_SETSEL, 4, 4);
    SendMessageW(field, WM_CHAR, 0x01, 0);  // Ctrl+A
    SendMessageW(field, WM_CHAR, '7', 0);
    EXPECT_EQ(window.Text(GetDlgCtrlID(field)), "7");
  }
  paste(L" 6667\r\n");
  SendMessageW(port, EM_SETSEL, 0, -1);
  SendMessageW(port, WM_CHAR, 0x16, 0);  // Ctrl+V
  EXPECT_EQ(window.Text(client::kPortField), "6667");
  paste(L"Port 80");
  SendMessageW(port, WM_CHAR, 0x16, 0);
  EXPECT_EQ(window.Text(client::kPortField), "6667");

  HWND address = window.control(client::kAddressField);
  HWND first = FindWindowExW(address, nullptr, L"Edit", nullptr);
  ASSERT_NE(first, nullptr);
  paste(L"10.20.30.40");
  SendMessageW(first, WM_CHAR, 0x16, 0);
  EXPECT_EQ(window.Text(client::kAddressField), "10.20.30.40");
  paste(L"10.20.300.40");
  SendMessageW(first, WM_PASTE, 0, 0);
  EXPECT_EQ(window.Text(client::kAddressField), "10.20.30.40");

  // Ctrl+A in any field, then a typed number replaces the whole address.
  SendMessageW(FindWindowExW(address, first, L"Edit", nullptr), WM_CHAR, 0x01, 0);
  for (wchar_t digit : {L'1', L'2', L'7'}) SendMessageW(GetFocus(), WM_CHAR, digit, 0);
  EXPECT_EQ(window.Text(client::kAddressField), "127.0.0.0");
  // Three digits end a field and go on to the next; a number past 255 is capped.
  for (wchar_t digit : {L'2', L'5', L'6', L'9'}) SendMessageW(GetFocus(), WM_CHAR, digit, 0);
  EXPECT_EQ(window.Text(client::kAddressField), "127.255.9.0");

  DWORD value = 0;
  for (const wchar_t* bad : {L"1.2.3", L"1.2.3.4.5", L"1.2.3.-4", L"a.b.c.d", L"1..2.3", L""}) {
    EXPECT_FALSE(win32::ParseDotted(bad, value)) << bad;
  }
  ASSERT_TRUE(win32::ParseDotted(L"\t192.168.0.255 ", value));
  EXPECT_EQ(value, static_cast<DWORD>(MAKEIPADDRESS(192, 168, 0, 255)));
}

// The texts a window is made with take the same way: its title and the captions of its table.
TEST(Win32UnicodeTest, TitlesAndCaptionsAreMadeFromUtf8) {
  Win32Window other;
  ASSERT_TRUE(other.Open({"Chat \u2013 \u0141\u00F3d\u017A \u4F60\u597D", 0, 0, 300, 100}));
  other.CreateControl({1, K::kStaticText, 10, 10, 200, 20, "Teilnehmer \U0001F600"});
  other.CreateControl({2, K::kPushButton, 10, 40, 100, 24, "Schlie\u00DFen"});
  EXPECT_EQ(WideText(other.handle()), L"Chat \u2013 \u0141\u00F3d\u017A \u4F60\u597D");
  EXPECT_EQ(WideText(other.control(1)), L"Teilnehmer \U0001F600");
  EXPECT_EQ(other.Text(2), "Schlie\u00DFen");
  other.Close();
}

// UTF-8 both ways: each ill-formed piece one U+FFFD, a lone surrogate one U+FFFD, a zero
// character the end, and the bound never inside a sequence or a surrogate pair.
TEST(Win32TextTest, TextsCrossAsUtf8) {
  const struct {
    std::string_view bytes;
    std::wstring_view wide;
  } kFrom[] = {
      {"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D",
       L"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D"},
      {"a\xFFz", L"a\uFFFDz"},
      {"\xE4\x80\xDF", L"\uFFFD\uFFFD"},    // Windows-1252's "ä€ß": E4 80 starts a sequence
      {"end \xF0\x9F\x98", L"end \uFFFD"},  // a sequence cut short
      {"\xC0\xAF", L"\uFFFD\uFFFD"},        // an overlong "/"
      {std::string_view("a\0b", 3), std::wstring_view(L"a\0b", 3)},
  };
  for (const auto& c : kFrom) {
    EXPECT_EQ(win32::FromUtf8(c.bytes), c.wide) << ::testing::PrintToString(std::string(c.bytes));
  }
  // A surrogate spelled in UTF-8 is no character: U+FFFD only (conversions differ in how
  // many).
  const std::wstring surrogate = win32::FromUtf8("\xED\xA0\x80");
  EXPECT_FALSE(surrogate.empty());
  EXPECT_EQ(surrogate.find_first_not_of(L'\uFFFD'), std::wstring::npos);
  const struct {
    std::wstring_view wide;
    std::size_t limit;
    std::string_view bytes;
  } kTo[] = {
      {L"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D \u2013 \u201Eja\u201C", std::string::npos,
       "\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D \u2013 \u201Eja\u201C"},
      {L"a\xD800z", std::string::npos, "a\uFFFDz"},  // a high surrogate alone
      {L"a\xDE00", std::string::npos, "a\uFFFD"},    // a low one alone, at the end
      {L"abc\0def", std::string::npos, "abc"},
      {L"ab\U0001F600", 5, "ab"},  // 2 + 4 bytes: cut before the emoji, not in it
      {L"ab\U0001F600", 6, "ab\U0001F600"},
      {L"\u00E4\u00F6\u00FC", 3, "\u00E4"},
      {L"\u4F60\u597D", 5, "\u4F60"},
      {L"\u4F60", 0, ""},
  };
  for (const auto& c : kTo) {
    EXPECT_EQ(win32::ToUtf8(c.wide, c.limit), c.bytes) << c.limit;
  }
}

// Each line of the log in its own colour, read back from the rich edit control.
TEST_F(Win32WindowTest, LogKeepsOneColourPerLineAndItsBytes) {
  OpenHostWindow(window);
  ASSERT_TRUE(window.SetLogFont(kChatLogId, {"Fixedsys", 12}));
  window.SetLogBackground(kChatLogId, 0);
  EXPECT_TRUE(window.LogIsEmpty(kChatLogId));
  const struct {
    const char* text;
    int32_t colour;
  } kLines[] = {
      {"Program erfolgreich gestartet!", 16777215},
      {"Eigene IP-Adresse: 10.0.0.255", 16728319},
      {"Gr\u00FC\u00DFe \u20AC 5", 200},
      {"\u0141\u00F3d\u017A \U0001F600 \u4F60\u597D", 8421631},
      {"", 51200},
      {"Anna: hallo", 6316287},
  };
  for (const auto& line : kLines)
    AppendLogLine(window, clock.AsClock(), line.text, line.colour, false);
  EXPECT_FALSE(window.LogIsEmpty(kChatLogId));

  HWND log = window.control(kChatLogId);
  int start = 0;
  for (const auto& line : kLines) {
    const std::wstring wide = win32::FromUtf8(line.text);
    const int length = static_cast<int>(wide.size());
    if (length == 0) {
      ++start;  // an empty line adds only its break
      continue;
    }
    SendMessageA(log, EM_SETSEL, start, start + length);
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    EXPECT_NE(format.dwMask & CFM_COLOR, 0u) << line.text << ": one colour over the line";
    EXPECT_EQ(static_cast<int32_t>(format.crTextColor), ReadableOnBlack(line.colour)) << line.text;
    wchar_t got[256] = {};
    GETTEXTEX read{sizeof got, GT_SELECTION, 1200, nullptr, nullptr};
    SendMessageW(log, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&read), reinterpret_cast<LPARAM>(got));
    EXPECT_EQ(std::wstring(got), wide);
    start += length + 1;  // the rich edit keeps a line break as one CR
  }
  // A line longer than the log is wide leaves the view at its left edge, at the last line.
  AppendLogLine(window, clock.AsClock(), std::string(400, 'w'), 200, false);
  POINT view{-1, -1};
  SendMessageA(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
  EXPECT_EQ(view.x, 0);

  CHARFORMAT2A font{};
  font.cbSize = sizeof font;
  SendMessageA(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&font));
  // Fixedsys lacks the euro sign: the first face that has every Windows-1252 character.
  EXPECT_STREQ(font.szFaceName, "Consolas");
  EXPECT_EQ(SendMessageA(log, EM_GETOPTIONS, 0, 0) & ECO_READONLY, ECO_READONLY);
}

// What the log's monospace face lacks is drawn in a face of the system that has it, and the
// text after it in the log's face again; a line of Latin letters names no face at all.
TEST_F(Win32WindowTest, CharactersTheLogsFaceLacksTakeAFaceThatHasThem) {
  OpenHostWindow(window);
  ASSERT_TRUE(window.SetLogFont(kChatLogId, {"Consolas", 12}));
  HWND log = window.control(kChatLogId);
  window.AppendLogText(kChatLogId, "\u0141\u00F3d\u017A \u4F60\u597D \u20AC \U0001F600 ja", 255);
  window.AppendLogText(kChatLogId, "\nplain", 255);
  CHARFORMAT2W own{};
  own.cbSize = sizeof own;
  SendMessageW(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&own));
  const auto faceOf = [&](int from, int to) {
    SendMessageW(log, EM_SETSEL, from, to);
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    SendMessageW(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return (format.dwMask & CFM_FACE) != 0 ? std::wstring(format.szFaceName) : L"(mixed)";
  };
  EXPECT_EQ(faceOf(0, 5), own.szFaceName) << "Polish is the log's own";
  EXPECT_EQ(faceOf(8, 10), own.szFaceName) << "so is what follows a stand-in and its space";
  EXPECT_EQ(faceOf(13, 15), own.szFaceName);
  EXPECT_EQ(faceOf(16, 21), own.szFaceName) << "and the next line";
  HDC screen = GetDC(nullptr);
  LOGFONTW asked{};
  asked.lfCharSet = GB2312_CHARSET;
  bool anyChinese = false;
  EnumFontFamiliesExW(
      screen, &asked,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      reinterpret_cast<LPARAM>(&anyChinese), 0);
  if (!anyChinese) {
    ReleaseDC(nullptr, screen);
    GTEST_SKIP() << "no face here has Chinese";
  }
  const std::wstring chinese = faceOf(5, 7);
  EXPECT_NE(chinese, own.szFaceName);
  HFONT font =
      CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, chinese.c_str());
  HGDIOBJ was = SelectObject(screen, font);
  WORD glyphs[2] = {};
  GetGlyphIndicesW(screen, L"\u4F60\u597D", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, was);
  DeleteObject(font);
  ReleaseDC(nullptr, screen);
  EXPECT_NE(glyphs[0], 0xFFFF) << chinese;
  EXPECT_NE(glyphs[1], 0xFFFF) << chinese;
  EXPECT_NE(faceOf(10, 12), own.szFaceName) << "the emoji, a surrogate pair";
}

// The operator's name bold in black on a box of its colour; what stands around it, and the
// line after it, plain again.
TEST_F(Win32WindowTest, TheOperatorsNameIsMarkedAndNothingElse) {
  OpenHostWindow(window);
  window.SetLogBackground(kChatLogId, 0);
  AppendLogLine(window, clock.AsClock(), "Anna: hallo", 255, false);
  AppendOperatorLogLine(window, clock.AsClock(), "Host", ": Willkommen", kHostColourNumber, false);
  AppendLogLine(window, clock.AsClock(), "Host: nachgemacht", kHostColourNumber, false);
  HWND log = window.control(kChatLogId);
  const struct {
    int from, to;  // characters, each line break one
    bool marked;
  } kParts[] = {
      {0, 11, false},   // Anna: hallo
      {12, 16, true},   // Host
      {16, 28, false},  // : Willkommen
      {29, 46, false},  // Host: nachgemacht
  };
  const COLORREF gold = static_cast<COLORREF>(kHostColourNumber);
  for (const auto& part : kParts) {
    SendMessageA(log, EM_SETSEL, part.from, part.to);
    CHARFORMAT2A format{};
    format.cbSize = sizeof format;
    SendMessageA(log, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    const bool bold = (format.dwEffects & CFE_BOLD) != 0;
    const bool autoBack = (format.dwEffects & CFE_AUTOBACKCOLOR) != 0;
    EXPECT_EQ(bold, part.marked) << part.from;
    EXPECT_EQ(autoBack, !part.marked) << part.from;
    if (part.marked) {
      EXPECT_EQ(format.crBackColor, gold);
      EXPECT_EQ(format.crTextColor, RGB(0, 0, 0));
    } else if (part.from > 0) {
      EXPECT_EQ(format.crTextColor, gold) << part.from;
    }
  }
}

TEST_F(Win32WindowTest, NameBoxGivesTheTextOnReturnAndNothingOnEscape) {
  client::OpenClientWindow(window);
  std::atomic<bool> ownerDisabled{false};
  std::atomic<int> selectedFrom{-1}, selectedTo{-1};
  std::string name;
  {
    DialogAnswer user([&] {
      HWND box = WaitForDialog("Join...");
      if (box == nullptr) return;
      ownerDisabled = IsWindowEnabled(window.handle()) == FALSE;
      HWND edit = FindWindowExA(box, nullptr, "Edit", nullptr);
      DWORD from = 0, to = 0;
      SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      selectedFrom = static_cast<int>(from);
      selectedTo = static_cast<int>(to);
      SetWindowTextW(edit, L"\u0141ukasz \U0001F600");
      PressKey(edit, VK_RETURN);
    });
    name = window.AskName("Join...", "Name:", "Gast");
  }
  EXPECT_EQ(name, "\u0141ukasz \U0001F600");
  EXPECT_TRUE(ownerDisabled);
  EXPECT_EQ(selectedFrom, 0);
  EXPECT_EQ(selectedTo, 4) << "the preset is fully selected";
  EXPECT_TRUE(IsWindowEnabled(window.handle()));
  {
    DialogAnswer user([&] {
      HWND box = WaitForDialog("Join...");
      if (box != nullptr) PressKey(FindWindowExA(box, nullptr, "Edit", nullptr), VK_ESCAPE);
    });
    name = window.AskName("Join...", "Name:", "Gast");
  }
  EXPECT_EQ(name, "");
}

TEST_F(Win32WindowTest, ColourChooserGivesTheColourOrMinusOne) {
  client::OpenClientWindow(window);
  for (const auto& [button, expected] : {std::pair{IDOK, 6316287}, std::pair{IDCANCEL, -1}}) {
    int32_t got = 0;
    {
      DialogAnswer user([button = button, thread = GetCurrentThreadId()] {
        // The dialog of this thread: another suite's box may be in front meanwhile.
        HWND box = nullptr;
        testing::WaitUntil(
            [&] {
              box = DialogOfThread(thread);
              return box != nullptr;
            },
            std::chrono::seconds(5));
        if (box != nullptr) PostMessageA(box, WM_COMMAND, button, 0);
      });
      got = window.ChooseColour(6316287);
    }
    EXPECT_EQ(got, expected);
  }
}

// The log keeps a reader's place while lines come, counts them on the hint and goes back to
// following the end from the hint or End.
TEST_F(Win32WindowTest, LogFollowsTheEndOnlyWhileTheReaderIsThere) {
  OpenHostWindow(window);
  HWND log = window.control(kChatLogId);
  for (int i = 0; i < 300; ++i) {
    AppendLogLine(window, clock.AsClock(), "Zeile " + std::to_string(i), 255, false);
  }
  Drain();
  EXPECT_TRUE(win32::LogAtEnd(log)) << "at the end, the end is followed";
  SendMessageA(log, WM_VSCROLL, SB_TOP, 0);  // the reader scrolls up
  Drain();
  const LRESULT top = SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0);
  for (int i = 0; i < 200; ++i) {
    AppendLogLine(window, clock.AsClock(), "beim Lesen " + std::to_string(i), 255, false);
  }
  Drain();
  EXPECT_EQ(SendMessageA(log, EM_GETFIRSTVISIBLELINE, 0, 0), top) << "the place is kept";
  EXPECT_FALSE(win32::LogAtEnd(log));
  HWND hint = nullptr;
  for (HWND child = GetWindow(window.handle(), GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    if (std::wstring(text).starts_with(L"Neue Nachrichten")) hint = child;
  }
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(IsWindowVisible(hint));
  wchar_t said[64] = {};
  GetWindowTextW(hint, said, 64);
  EXPECT_EQ(std::wstring(said), L"Neue Nachrichten \u2193 (200)");

  SendMessageA(hint, BM_CLICK, 0, 0);
  Drain();
  EXPECT_TRUE(win32::LogAtEnd(log));
  EXPECT_FALSE(IsWindowVisible(hint));
  AppendLogLine(window, clock.AsClock(), "danach", 255, false);
  EXPECT_TRUE(win32::LogAtEnd(log)) << "following again";

  SendMessageA(log, WM_VSCROLL, SB_TOP, 0);
  AppendLogLine(window, clock.AsClock(), "weg", 255, false);
  EXPECT_TRUE(IsWindowVisible(hint));
  window.SetFocus(kChatLogId);
  PressKey(log, VK_END);
  Drain();
  EXPECT_TRUE(win32::LogAtEnd(log)) << "End jumps to the end";
  EXPECT_FALSE(IsWindowVisible(hint));
}

TEST_F(Win32WindowTest, LogWrapsAtItsWidthAndSavesEveryLineAsUtf8) {
  OpenHostWindow(window);
  HWND log = window.control(kChatLogId);
  EXPECT_EQ(GetWindowLongA(log, GWL_STYLE) & WS_HSCROLL, 0) << "no sideways scrolling";
  AppendLogLine(window, clock.AsClock(),
                "Gr\u00FC\u00DFe \u20AC \u0141\u00F3d\u017A \U0001F600 \u4F60\u597D", 200, false);
  AppendLogLine(window, clock.AsClock(), std::string(6300, 'x'), 255, false);
  std::string words;
  for (int i = 0; i < 60; ++i) words += "Wort" + std::to_string(i) + " ";
  AppendLogLine(window, clock.AsClock(), words, 255, false);
  Drain();
  auto rows = [&] { return SendMessageA(log, EM_GETLINECOUNT, 0, 0); };
  RECT r = InnerRect(log);
  EXPECT_GT(rows(), 12) << "the long line is wrapped";
  const LRESULT wide = rows();
  window.MoveControl(kChatLogId, r.left, r.top, (r.right - r.left) / 2, r.bottom - r.top);
  Drain();
  EXPECT_GT(rows(), wide) << "narrower, more rows";

  wchar_t folder[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"chat-protokoll-test.txt";
  EXPECT_EQ(win32::SaveLog(log, path), L"");
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string bytes(100000, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  DeleteFileW(path.c_str());
  bytes.resize(got);
  EXPECT_EQ(
      bytes,
      "Gr\xC3\xBC\xC3\x9F"
      "e \xE2\x82\xAC \xC5\x81\xC3\xB3\x64\xC5\xBA \xF0\x9F\x98\x80 \xE4\xBD\xA0\xE5\xA5\xBD\r\n" +
          std::string(6300, 'x') + "\r\n" + words + "\r\n");
  EXPECT_NE(win32::SaveLog(log, std::wstring(folder) + L"kein\\ordner\\da.txt"), L"")
      << "a folder that is not there fails with a reason";
}

TEST_F(Win32WindowTest, FindMarksMatchesRoundTheLog) {
  OpenHostWindow(window);
  HWND log = window.control(kChatLogId);
  for (const char* line : {"eins Apfel", "zwei Birne", "drei apfel"}) {
    AppendLogLine(window, clock.AsClock(), line, 255, false);
  }
  auto marked = [&] {
    CHARRANGE r{};
    SendMessageW(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    return SendMessageW(log, EM_EXLINEFROMCHAR, 0, r.cpMin);
  };
  SendMessageW(log, EM_SETSEL, 0, 0);
  ASSERT_TRUE(win32::FindInLog(log, L"apfel", true));
  EXPECT_EQ(marked(), 0);
  ASSERT_TRUE(win32::FindInLog(log, L"apfel", true));
  EXPECT_EQ(marked(), 2);
  ASSERT_TRUE(win32::FindInLog(log, L"apfel", true));
  EXPECT_EQ(marked(), 0) << "round the end";
  ASSERT_TRUE(win32::FindInLog(log, L"apfel", false));
  EXPECT_EQ(marked(), 2) << "backwards round the start";
  EXPECT_FALSE(win32::FindInLog(log, L"Kirsche", true));
}

}  // namespace
}  // namespace chat
