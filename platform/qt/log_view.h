// The log control: a read-only text view wrapped at its width that follows its end only
// while the reader is there, a hint for what arrived meanwhile, a find row under the text,
// and saving what it holds.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QShortcut;
class QTextCursor;

namespace chat {

class LogView final : public QPlainTextEdit {
  Q_OBJECT

 public:
  // `window` takes the shortcuts Ctrl+S, Ctrl+F, F3 and Shift+F3.
  explicit LogView(QWidget* window);

  // Inserts text at the end in one format; the view stays where it is.
  void AppendRun(const QString& text, const QTextCharFormat& format);
  // The runs at the end in their order, as one edit: the document is laid out once for all.
  void AppendRuns(const std::vector<std::pair<QString, QTextCharFormat>>& runs);
  // Brings the end into view while following; else counts `lines` more for the hint.
  void FollowEnd(int lines = 1);
  // The view at the end again, following it; hides the hint.
  void JumpToEnd();
  bool Following() const { return following_; }
  // Lines that came while the reader was away from the end; 0 while the hint is hidden.
  int Unseen() const { return unseen_; }
  QPushButton* Hint() const { return hint_; }
  // True while the view or its scroll bar holds or would hold its drawing for a change.
  bool PaintsPaced() const { return barPace_.Pacing() || viewPace_.Pacing(); }
  // Lets the drawing held for a flood go now: for a paint asked for or a picture taken.
  void DrawHeld() {
    barPace_.Release();
    viewPace_.Release();
  }

  // A long line is held in blocks of at most kPieceChars: whether this block goes on the line
  // of the block before it.
  static bool Continues(const QTextBlock& block);
  static constexpr qsizetype kPieceChars = 2048;

  // What the log holds, its lines apart by line feeds.
  QString Lines() const;
  // Writes what the log holds, one line per line, as UTF-8 to `path`. Gives "" or the
  // reason it failed.
  QString SaveTo(const QString& path) const;
  // Asks where (a file dialog, or the asker a test set), saves, and tells of a failure in a
  // message box. Nothing is written when the user cancels.
  void SaveAsked();
  void SetPathAsker(std::function<QString()> asker) { askPath_ = std::move(asker); }

  // The find row: opened with the focus in its field, closed with the focus back here.
  void OpenFind();
  void CloseFind();
  bool FindOpen() const;
  QLineEdit* FindField() const { return findField_; }
  QLabel* FindNote() const { return findNote_; }
  // Marks the next (or previous) match of the field's text from the marked one, round the
  // end; false, and "nicht gefunden" shown, when there is none.
  bool FindNext(bool backwards = false);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool AtEnd() const;
  void PlaceRows();
  void ShowHint();
  void DropOldest();
  static void InsertInPieces(QTextCursor& cursor, const QString& line,
                             const QTextCharFormat& format);
  // The row of the viewport where the block starts: 0 above the view, -1 below it.
  int TopRowOf(const QTextBlock& wanted) const;
  // Draws the viewport again from the block down.
  void DrawFrom(const QTextBlock& block);

  // Marks the blocks that go on the line before them.
  static constexpr int kContinuesProperty = QTextFormat::UserProperty + 1;

  class Layout;
  Layout* layout_ = nullptr;
  class Bar;
  static QScrollBar* InstallBar(LogView* log);
  // Holds a widget's drawing while changes come faster than once a period: the first change
  // after a quiet period is drawn at once, the ones after it together at the period's end.
  class PaintPace {
   public:
    PaintPace(QWidget* widget, int periodMs);
    void Changed();
    void Release();  // what is held is drawn now
    bool Pacing() const { return timer_.isActive(); }

   private:
    QWidget* widget_;
    int periodMs_;
    QTimer timer_;
    bool held_ = false;
  };
  // The scroll bar is drawn whole at every change it shows; the view draws new lines' rows,
  // but each pass of a fast flood would draw them again: at most about 30 times a second.
  PaintPace barPace_;
  PaintPace viewPace_;
  QTextBlock fresh_;  // the first block the latest append changed, until it is in view
  bool following_ = true;
  bool appending_ = false;  // our own inserts move the scroll bar, the reader did not
  int unseen_ = 0;
  QPushButton* hint_ = nullptr;
  QWidget* findRow_ = nullptr;
  QLineEdit* findField_ = nullptr;
  QLabel* findNote_ = nullptr;
  std::function<QString()> askPath_;
};

}  // namespace chat
