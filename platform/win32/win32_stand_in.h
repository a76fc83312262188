// Stand-in faces for the log: the characters its monospace face lacks (Chinese, emoji) drawn
// in a face of the system that has them. Windows' rich edit binds fonts much like this itself;
// Wine's does not, and would show boxes.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace chat::win32 {

// A piece of a text and the face it is drawn in; null: the log's own.
struct FacePiece {
  std::wstring_view text;
  const wchar_t* face = nullptr;
};

// What each character beyond the Latin letters that a log has seen is drawn in, so that the
// system's fonts are asked once per character.
class StandInFaces {
 public:
  // Cuts `text` where the face `own` lacks a character that a stand-in has (a space staying
  // with the piece before it); one piece in the log's face when nothing needs one.
  std::vector<FacePiece> Split(std::wstring_view text, const wchar_t* own);

 private:
  void Learn(std::wstring_view text, const wchar_t* own);
  std::map<char32_t, int> chosen_;  // index of the stand-in, -1 for the log's own face
};

}  // namespace chat::win32
