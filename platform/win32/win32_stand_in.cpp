// The stand-ins: the first face of a short list that exists and has the character, Windows'
// own faces first, then those a Linux system lends Wine.
#include "platform/win32/win32_stand_in.h"

#include <algorithm>
#include <iterator>

namespace chat::win32 {
namespace {

constexpr const wchar_t* kFaces[] = {
    L"Microsoft YaHei",
    L"SimSun",
    L"MS Gothic",
    L"Malgun Gothic",
    L"Noto Sans Mono CJK SC",
    L"WenQuanYi Micro Hei Mono",
    L"Segoe UI Emoji",
    L"Segoe UI Symbol",
    L"Noto Color Emoji",
    L"Symbola",
};
constexpr int kFirstEmojiFace = 6;

// Latin, the Windows-1252 signs and the general punctuation: every monospace face the log
// takes has these, and most lines hold nothing else.
bool Plain(char32_t c) { return c < 0x250 || (c >= 0x2000 && c < 0x2070) || c == 0x20AC; }

char32_t At(std::wstring_view text, std::size_t& i) {
  const wchar_t unit = text[i];
  if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
      text[i + 1] < 0xE000) {
    ++i;
    return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i] - 0xDC00);
  }
  return unit;
}

// The face as the system has it; null when it has no such face (a stand-in was made).
HFONT Exact(HDC dc, const wchar_t* face) {
  HFONT font =
      CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
  if (font == nullptr) return nullptr;
  HGDIOBJ was = SelectObject(dc, font);
  wchar_t made[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, made);
  SelectObject(dc, was);
  if (lstrcmpiW(made, face) == 0) return font;
  DeleteObject(font);
  return nullptr;
}

// Which of the characters the font has a glyph for.
std::vector<bool> Has(HDC dc, HFONT font, const std::wstring& characters) {
  std::vector<WORD> glyphs(characters.size(), 0xFFFF);
  HGDIOBJ was = SelectObject(dc, font);
  GetGlyphIndicesW(dc, characters.c_str(), static_cast<int>(characters.size()), glyphs.data(),
                   GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc, was);
  std::vector<bool> has;
  for (WORD glyph : glyphs) has.push_back(glyph != 0xFFFF);
  return has;
}

}  // namespace

void StandInFaces::Learn(std::wstring_view text, const wchar_t* own) {
  std::wstring single;  // new characters of the 16-bit range, asked of the fonts at once
  std::vector<char32_t> beyond;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = At(text, i);
    if (Plain(c) || chosen_.contains(c)) continue;
    chosen_[c] = -1;
    if (c < 0x10000) {
      single += static_cast<wchar_t>(c);
    } else {
      beyond.push_back(c);
    }
  }
  if (single.empty() && beyond.empty()) return;
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return;
  // The log's own face decides first; a stand-in for a face the system lacks counts as it.
  HFONT ownFont =
      CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, own);
  std::wstring missing;
  if (ownFont != nullptr) {
    const std::vector<bool> has = Has(dc, ownFont, single);
    for (std::size_t i = 0; i < single.size(); ++i) {
      if (!has[i]) missing += single[i];
    }
    DeleteObject(ownFont);
  }
  // GDI cannot tell a glyph beyond the 16-bit range: those take the first emoji face there is.
  bool beyondPlaced = beyond.empty();
  for (int face = 0; face < static_cast<int>(std::size(kFaces)); ++face) {
    if (missing.empty() && beyondPlaced) break;
    HFONT font = Exact(dc, kFaces[face]);
    if (font == nullptr) continue;
    const std::vector<bool> has = Has(dc, font, missing);
    std::wstring still;
    for (std::size_t i = 0; i < missing.size(); ++i) {
      if (has[i]) {
        chosen_[missing[i]] = face;
      } else {
        still += missing[i];
      }
    }
    missing = still;
    if (!beyondPlaced && face >= kFirstEmojiFace) {
      for (char32_t c : beyond) chosen_[c] = face;
      beyondPlaced = true;
    }
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
}

std::vector<FacePiece> StandInFaces::Split(std::wstring_view text, const wchar_t* own) {
  Learn(text, own);
  std::vector<FacePiece> pieces;
  int current = -1;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t at = i;
    const char32_t c = At(text, i);
    const auto found = Plain(c) ? chosen_.end() : chosen_.find(c);
    const int face = found == chosen_.end() ? -1 : found->second;
    // A space goes with the piece it follows: fewer pieces, each a change of format.
    if (face == current || c == L' ') continue;
    if (at > start)
      pieces.push_back({text.substr(start, at - start), current < 0 ? nullptr : kFaces[current]});
    start = at;
    current = face;
  }
  if (text.size() > start || pieces.empty()) {
    pieces.push_back({text.substr(start), current < 0 ? nullptr : kFaces[current]});
  }
  return pieces;
}

}  // namespace chat::win32
