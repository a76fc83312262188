// What the Qt window tells assistive technology beyond Qt's own: option buttons as radio
// buttons, the address field as one named edit, and a hidden notification that a screen
// reader speaks each time it is shown.
#pragma once

#include <QColorDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <string_view>

#include "platform/announce_pacer.h"

namespace chat {

// Installs the interfaces for the whole application; later calls do nothing.
void InstallAccessibility();

// Adds a list of named colours above the colour chooser's own parts: Qt's grid of basic
// colours says nothing to a screen reader, the list names each colour it chooses.
void AddNamedColours(QColorDialog& dialog);

// The hidden notification of a window. Announce speaks at the pace of AnnouncePacer: lines
// held back are spoken when their time comes, while the window waits in Qt's dispatcher.
class Announcer final {
 public:
  explicit Announcer(QWidget* frame);
  // `text` is UTF-8, as every text of the window seam.
  void Announce(std::string_view text);
  // A line of the operator, said as such (OperatorAnnouncement).
  void AnnounceOperator(std::string_view text) { Announce(OperatorAnnouncement(text)); }
  // What was spoken last (for tests), and how often anything was.
  QString lastSpoken() const { return lastSpoken_; }
  int spoken() const { return spoken_; }
  // The notification widget (for tests).
  QWidget* notification() const { return notification_; }

 private:
  uint32_t Now() const { return static_cast<uint32_t>(clock_.elapsed()); }
  void Speak(const std::string& text);
  void Flush();

  QWidget* notification_;  // owned by the frame
  QTimer timer_;
  QElapsedTimer clock_;
  AnnouncePacer pacer_;
  QString lastSpoken_;
  int spoken_ = 0;
};

}  // namespace chat
