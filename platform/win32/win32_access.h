// What the Win32 window tells assistive technology: names and descriptions set through the
// accessibility property services, and a hidden live region whose changes screen readers
// speak. The services are loaded at run time (ole32), so that the program stays one file and
// runs where they are missing, silent then.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/announce_pacer.h"

struct IAccPropServices;

namespace chat::win32 {

class Access {
 public:
  Access() = default;
  ~Access();
  Access(const Access&) = delete;
  Access& operator=(const Access&) = delete;

  // Names the control and, for an address field, each of its fields the same, so that the
  // reader says the field's name wherever the focus is in it. Texts are UTF-8.
  void Name(HWND control, std::string_view name, std::string_view description);
  // Speaks the text at the pace of AnnouncePacer, through a live region on `window`; the
  // lines held back are spoken at the window's timer.
  void Announce(HWND window, std::string_view text);
  // A line of the operator, said as such (OperatorAnnouncement).
  void AnnounceOperator(HWND window, std::string_view text) {
    Announce(window, OperatorAnnouncement(text));
  }
  // The window's WM_TIMER of this number.
  static constexpr UINT_PTR kTimer = 0xA11;
  void OnTimer(HWND window);
  // Forgets the live region and the services (the window is going away).
  void Release();

 private:
  bool Load();
  void Speak(HWND window, std::string_view text);

  bool tried_ = false;
  bool comStarted_ = false;
  HMODULE ole32_ = nullptr;
  IAccPropServices* services_ = nullptr;
  HWND live_ = nullptr;  // the hidden static, a child of the window
  AnnouncePacer pacer_;
};

}  // namespace chat::win32
