// The accessibility property services and the live region of the Win32 window.
#include "platform/win32/win32_access.h"

// clang-format off
#include <initguid.h>
#include <oleacc.h>
// clang-format on

#include <string>

#include "platform/wide_text.h"

namespace chat::win32 {
namespace {

// Not in every SDK's headers: a live region that readers speak when they are idle.
constexpr GUID kLiveSetting = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr int kPolite = 1;
constexpr DWORD kLiveRegionChanged = 0x8019;  // EVENT_OBJECT_LIVEREGIONCHANGED

// Milliseconds since the system started, wrapping to 0 after about 49.7 days.
uint32_t Now() { return GetTickCount(); }

}  // namespace

Access::~Access() { Release(); }

// Tries once and remembers the outcome, so that a system without the services is not asked again
// at each call. Release clears that memory, and the next call tries anew.
bool Access::Load() {
  if (tried_) return services_ != nullptr;
  tried_ = true;
  ole32_ = LoadLibraryW(L"ole32.dll");
  if (ole32_ == nullptr) return false;
  using Initialize = HRESULT(WINAPI*)(LPVOID, DWORD);
  using Create = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
  auto initialize = reinterpret_cast<Initialize>(
      reinterpret_cast<void*>(GetProcAddress(ole32_, "CoInitializeEx")));
  auto create =
      reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(ole32_, "CoCreateInstance")));
  // The library stays loaded after a failure here; Release frees it.
  if (initialize == nullptr || create == nullptr) return false;
  // S_FALSE too: a start counted, to be ended.
  comStarted_ = SUCCEEDED(initialize(nullptr, COINIT_APARTMENTTHREADED));
  void* made = nullptr;
  if (FAILED(create(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                    &made))) {
    return false;
  }
  services_ = static_cast<IAccPropServices*>(made);
  return true;
}

// The order matters: the services go before COM is ended, and COM is ended before the library that
// holds its code is freed. Calling it twice does no harm, since each step checks or resets its
// field.
void Access::Release() {
  if (services_ != nullptr) services_->Release();
  services_ = nullptr;
  // Only forgotten, not destroyed: as a child window it goes with its parent.
  live_ = nullptr;
  // Only a start that succeeded is paired with an end.
  if (comStarted_ && ole32_ != nullptr) {
    using Uninitialize = void(WINAPI*)();
    auto uninitialize = reinterpret_cast<Uninitialize>(
        reinterpret_cast<void*>(GetProcAddress(ole32_, "CoUninitialize")));
    if (uninitialize != nullptr) uninitialize();
  }
  comStarted_ = false;
  if (ole32_ != nullptr) FreeLibrary(ole32_);
  ole32_ = nullptr;
  tried_ = false;
}

void Access::Name(HWND control, std::string_view name, std::string_view description) {
  if (control == nullptr || !Load()) return;
  const std::wstring wideName = FromUtf8(name);
  const std::wstring wideDescription = FromUtf8(description);
  auto annotate = [&](HWND hwnd) {
    services_->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, wideName.c_str());
    // An empty description is not set, so one given earlier stays.
    if (!wideDescription.empty()) {
      services_->SetHwndPropStr(hwnd, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                wideDescription.c_str());
    }
  };
  annotate(control);
  // The address control's own fields.
  for (HWND part = FindWindowExW(control, nullptr, L"Edit", nullptr); part != nullptr;
       part = FindWindowExW(control, part, L"Edit", nullptr)) {
    annotate(part);
  }
}

void Access::Announce(HWND window, std::string_view text) {
  if (window == nullptr || text.empty()) return;
  // An empty answer means that nothing is to be spoken now; the timer is then set for the time the
  // pacer still wants to wait, if any.
  const std::string now = pacer_.Offer(text, Now());
  if (!now.empty()) {
    Speak(window, now);
  } else if (const auto left = pacer_.WaitLeft(Now())) {
    SetTimer(window, kTimer, *left, nullptr);
  }
}

void Access::OnTimer(HWND window) {
  // A Windows timer repeats until killed. It is set again below only when the pacer still has a
  // wait left.
  KillTimer(window, kTimer);
  const std::string due = pacer_.Due(Now());
  if (!due.empty()) {
    Speak(window, due);
  } else if (const auto left = pacer_.WaitLeft(Now())) {
    SetTimer(window, kTimer, *left, nullptr);
  }
}

void Access::Speak(HWND window, std::string_view text) {
  // Made at the first line spoken, and again when the remembered one is not a child of this
  // window.
  if (live_ == nullptr || GetParent(live_) != window) {
    // Of no size and made after every control, last in the tab order: seen by readers only.
    live_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (live_ == nullptr) return;
    // Without the services the region lacks its polite mark, but the text and the event below
    // still go out.
    if (Load()) {
      VARIANT polite{};
      polite.vt = VT_I4;
      polite.lVal = kPolite;
      services_->SetHwndProp(live_, OBJID_CLIENT, CHILDID_SELF, kLiveSetting, polite);
    }
  }
  // The text is set before the event, so that a reader answering the event finds the new line.
  SetWindowTextW(live_, FromUtf8(text).c_str());
  NotifyWinEvent(kLiveRegionChanged, live_, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace chat::win32
