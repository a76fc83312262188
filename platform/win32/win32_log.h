// The chat log on the rich edit control: runs of one colour appended at the end, the scroll
// to the last line, the background and the font made for the screen's resolution.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/win32/win32_stand_in.h"

namespace chat::win32 {

// Right after creation: no text limit worth the name, wrapped at its width, read-only, fonts
// bound to the characters its own font lacks.
void PrepareLog(HWND log);
bool LogEmpty(HWND log);

// What the log holds, counted as text goes in, so that the bound is checked without asking
// the control to count its whole text at every line.
// The faces that stand in for what the log's own lacks go with it.
struct LogSize {
  long lines = 1;
  long chars = 0;
  StandInFaces faces;
  bool standInAtEnd = false;  // the end of the text is in a stand-in's face
};
// Inserts UTF-8 text at the end in one colour; a selection the user made is kept.
// Past the seam's bounds by a quarter, the oldest lines go. The operator's name is drawn bold
// in the log's black on a box filled with the colour.
void AppendColoured(HWND log, std::string_view text, COLORREF colour, LogSize& size,
                    bool operatorName = false);
// The same for the runs of a batch in their order, the view and the selection kept once.
struct ColouredRun {
  std::string_view text;
  COLORREF colour = 0;
  bool operatorName = false;
};
void AppendColouredRuns(HWND log, std::span<const ColouredRun> runs, LogSize& size);
void ScrollToEnd(HWND log);
// Stops and restarts the log's drawing. Some rich edits (Wine's) paint every insertion at
// once, which costs milliseconds a line; held, the lines of a pass are drawn at one paint.
void HoldDrawing(HWND log);
void DrawAgain(HWND log);
void SetBackground(HWND log, COLORREF colour);
// The log's font of `points` at `dpi`: the first of Consolas, Lucida Console and Courier New
// that has every Windows-1252 character and every letter of Latin Extended-A, `family` when
// none has; null when none can be made.
HFONT MakeFont(std::string_view family, int points, int dpi);
void SetFont(HWND log, HFONT font);

}  // namespace chat::win32
