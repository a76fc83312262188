// The rich edit log: colour runs through the selection's character format, text put in as
// UTF-16 from the seam's UTF-8, a monospace font with every Latin letter, and the control's
// own font linking for the scripts and symbols that font lacks.
#include "platform/win32/win32_log.h"

#include <richedit.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/win32_log_reader.h"
#include "platform/wide_text.h"
#include "platform/window.h"

namespace chat::win32 {
namespace {

constexpr UINT kUtf16 = 1200;

// Rich edit wants its paragraph breaks as CR; a lone LF would come out as one too, but a
// CRLF pair is the form every rich edit version takes the same way.
std::wstring WithCrLf(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

// Drops the oldest lines once the log is a quarter past a bound, down to the bound, so that
// the cut is rare and a flood costs little per line. Gives the characters dropped.
LONG TrimOldest(HWND log, LogSize& size) {
  const bool tooManyLines = size.lines > kLogLineLimit + kLogLineLimit / 4;
  const bool tooLarge = size.chars > kLogByteLimit + kLogByteLimit / 4;
  if (!tooManyLines && !tooLarge) return 0;
  const LRESULT lines = SendMessageW(log, EM_GETLINECOUNT, 0, 0);
  GETTEXTLENGTHEX count{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const LRESULT chars = SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0);
  LRESULT firstKept = std::max<LRESULT>(lines - kLogLineLimit, 0);
  if (chars - SendMessageW(log, EM_LINEINDEX, firstKept, 0) > kLogByteLimit) {
    firstKept = SendMessageW(log, EM_EXLINEFROMCHAR, 0, chars - kLogByteLimit) + 1;
  }
  const LRESULT cut = SendMessageW(log, EM_LINEINDEX, firstKept, 0);
  size.lines = static_cast<long>(lines - firstKept);
  size.chars = static_cast<long>(chars - std::max<LRESULT>(cut, 0));
  if (cut <= 0) return 0;
  CHARRANGE oldest{0, static_cast<LONG>(cut)};
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&oldest));
  SETTEXTEX remove{ST_SELECTION, kUtf16};
  SendMessageW(log, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&remove), reinterpret_cast<LPARAM>(L""));
  return static_cast<LONG>(cut);
}

constexpr wchar_t kPreviousProcedure[] = L"ChatLogProcedure";

// A multi-line edit asks the dialog manager for every key, Tab included, which would trap the
// focus in the log; the log is read-only, so Tab and Shift+Tab go on to the next control.
LRESULT CALLBACK LogKeys(HWND log, UINT message, WPARAM wParam, LPARAM lParam) {
  auto previous = reinterpret_cast<WNDPROC>(GetPropW(log, kPreviousProcedure));
  // The reader's moves go to the window, which keeps the log's following state.
  const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(log));
  if (message == WM_KEYDOWN && wParam == VK_END) {
    SendMessageW(GetParent(log), kLogJumpAsked, id, 0);
    return 0;
  }
  if (message == WM_CONTEXTMENU) {
    SendMessageW(GetParent(log), kLogMenuAsked, id, lParam);
    return 0;
  }
  LRESULT result = CallWindowProcW(previous, log, message, wParam, lParam);
  if (message == WM_GETDLGCODE) {
    const auto* key = reinterpret_cast<const MSG*>(lParam);
    result &= ~DLGC_WANTTAB;
    if (key != nullptr && key->message == WM_KEYDOWN && key->wParam == VK_TAB) {
      result &= ~(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    }
  }
  if (message == WM_VSCROLL || message == WM_MOUSEWHEEL || message == WM_KEYUP ||
      message == WM_LBUTTONUP) {
    SendMessageW(GetParent(log), kLogViewMoved, id, 0);
  }
  if (message == WM_NCDESTROY) RemovePropW(log, kPreviousProcedure);
  return result;
}

// Whether the font has a glyph for each printable character of Windows-1252 and each letter of
// Latin Extended-A (the Polish, Czech and Baltic ones): Fixedsys, say, has no euro sign. A
// stand-in the system picked for a missing face counts as that face.
bool HasEveryLatinGlyph(HFONT font) {
  std::wstring characters;
  for (wchar_t c = 0x20; c < 0x7F; ++c) characters += c;
  characters +=
      L"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
      L"\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E"
      L"\u0178";
  for (wchar_t c = 0xA1; c <= 0x17F; ++c) {
    if (c != 0xAD) characters += c;
  }
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  HGDIOBJ was = SelectObject(screen, font);
  std::vector<WORD> glyphs(characters.size());
  const DWORD found =
      GetGlyphIndicesW(screen, characters.c_str(), static_cast<int>(characters.size()),
                       glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(screen, was);
  ReleaseDC(nullptr, screen);
  return found != GDI_ERROR && std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

}  // namespace

void PrepareLog(HWND log) {
  const LONG_PTR previous =
      SetWindowLongPtrW(log, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LogKeys));
  SetPropW(log, kPreviousProcedure, reinterpret_cast<HANDLE>(previous));
  // The default limit of 32,767 characters would make the log stop taking lines.
  SendMessageW(log, EM_EXLIMITTEXT, 0, 0x7FFFFFFE);
  SendMessageW(log, EM_SETTARGETDEVICE, 0, 0);  // wrapped at the log's width
  SendMessageW(log, EM_SETREADONLY, TRUE, 0);
  // Characters the log's font lacks (Chinese, emoji) are drawn in a font of the system that
  // has them, where it has one.
  const LRESULT options = SendMessageW(log, EM_GETLANGOPTIONS, 0, 0);
  SendMessageW(log, EM_SETLANGOPTIONS, 0, options | IMF_AUTOFONT | IMF_DUALFONT);
}

bool LogEmpty(HWND log) {
  GETTEXTLENGTHEX length{GTL_NUMCHARS, 1200};
  return SendMessageW(log, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0) <= 0;
}

void AppendColoured(HWND log, std::string_view text, COLORREF colour, LogSize& size,
                    bool operatorName) {
  const ColouredRun run{text, colour, operatorName};
  AppendColouredRuns(log, std::span(&run, 1), size);
}

void AppendColouredRuns(HWND log, std::span<const ColouredRun> runs, LogSize& size) {
  if (runs.empty()) return;
  // The insertion point at the end would drag the view along to the end of a long line.
  POINT view{};
  SendMessageW(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
  CHARRANGE kept{};
  SendMessageW(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  // Runs of one look in a row go in as one insertion.
  for (std::size_t first = 0; first < runs.size();) {
    const ColouredRun& look = runs[first];
    std::string text;
    std::size_t next = first;
    for (; next < runs.size() && runs[next].colour == look.colour &&
           runs[next].operatorName == look.operatorName;
         ++next) {
      text += runs[next].text;
    }
    if (!text.empty()) {
      const std::wstring crlf = WithCrLf(FromUtf8(text));
      CHARFORMAT2W format{};
      format.cbSize = sizeof format;
      // Bold and the box are set for every run: text inserted at the end would take them
      // over from the operator's name before it.
      format.dwMask = CFM_COLOR | CFM_BOLD | CFM_BACKCOLOR;
      format.dwEffects = look.operatorName ? CFE_BOLD : CFE_AUTOBACKCOLOR;
      format.crTextColor = look.operatorName ? RGB(0, 0, 0) : look.colour;
      format.crBackColor = look.operatorName ? look.colour : RGB(0, 0, 0);
      CHARFORMAT2W own{};
      own.cbSize = sizeof own;
      SendMessageW(log, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&own));
      const std::vector<FacePiece> pieces = size.faces.Split(crlf, own.szFaceName);
      const bool standIns = pieces.size() > 1 || pieces.front().face != nullptr;
      if (standIns || size.standInAtEnd) {
        // The log's own face with its pitch and character set, or a rich edit would make
        // another font of that name; named only where a stand-in takes part.
        format.dwMask |= CFM_FACE | CFM_CHARSET;
        lstrcpynW(format.szFaceName, own.szFaceName, LF_FACESIZE);
        format.bPitchAndFamily = own.bPitchAndFamily;
        format.bCharSet = own.bCharSet;
      }
      CHARRANGE end{-1, -1};
      SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
      SendMessageW(log, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&end));
      SendMessageW(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
      SETTEXTEX insert{ST_SELECTION, kUtf16};
      SendMessageW(log, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&insert),
                   reinterpret_cast<LPARAM>(crlf.c_str()));
      // Then each stand-in's face over its piece: one insertion a run all the same.
      LONG at = end.cpMin;
      for (const FacePiece& piece : pieces) {
        // The control keeps a line break as one character.
        const LONG length =
            static_cast<LONG>(piece.text.size()) -
            static_cast<LONG>(std::count(piece.text.begin(), piece.text.end(), L'\n'));
        if (piece.face != nullptr) {
          CHARRANGE range{at, at + length};
          SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
          CHARFORMAT2W face{};
          face.cbSize = sizeof face;
          face.dwMask = CFM_FACE | CFM_CHARSET;
          lstrcpynW(face.szFaceName, piece.face, LF_FACESIZE);
          face.bPitchAndFamily = DEFAULT_PITCH;
          face.bCharSet = DEFAULT_CHARSET;
          SendMessageW(log, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&face));
        }
        at += length;
      }
      size.standInAtEnd = pieces.back().face != nullptr;
      size.lines += static_cast<long>(std::count(text.begin(), text.end(), '\n'));
      // Counted as the control counts, in UTF-16 units, each CRLF as one.
      size.chars += static_cast<long>(crlf.size()) -
                    static_cast<long>(std::count(crlf.begin(), crlf.end(), L'\n'));
    }
    first = next;
  }
  const LONG dropped = TrimOldest(log, size);
  kept.cpMin = std::max<LONG>(kept.cpMin - dropped, 0);
  kept.cpMax = std::max<LONG>(kept.cpMax - dropped, 0);
  SendMessageW(log, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  SendMessageW(log, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
}

void HoldDrawing(HWND log) { SendMessageW(log, WM_SETREDRAW, FALSE, 0); }

void DrawAgain(HWND log) {
  SendMessageW(log, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(log, nullptr, FALSE);
}

void ScrollToEnd(HWND log) {
  POINT view{};
  SendMessageW(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&view));
  SendMessageW(log, WM_VSCROLL, SB_BOTTOM, 0);
  POINT bottom{};
  SendMessageW(log, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&bottom));
  bottom.x = view.x;  // the horizontal position stays
  SendMessageW(log, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&bottom));
}

void SetBackground(HWND log, COLORREF colour) {
  SendMessageW(log, EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(colour));
}

HFONT MakeFont(std::string_view family, int points, int dpi) {
  const int height = MulDiv(points, dpi, 72);
  if (height <= 0) return nullptr;
  const std::wstring asked = FromUtf8(family).substr(0, LF_FACESIZE - 1);
  const std::wstring faces[] = {L"Consolas", L"Lucida Console", L"Courier New", asked};
  HFONT made = nullptr;
  for (const std::wstring& face : faces) {
    if (made != nullptr) DeleteObject(made);
    made = CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       FIXED_PITCH | FF_MODERN, face.c_str());
    if (made != nullptr && HasEveryLatinGlyph(made)) break;
  }
  return made;
}

void SetFont(HWND log, HFONT font) {
  SendMessageW(log, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

}  // namespace chat::win32
