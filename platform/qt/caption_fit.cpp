// Measures a caption against the room its style leaves it and narrows the font until it fits.
#include "platform/qt/caption_fit.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace chat {
namespace {

constexpr int kSmallestCaptionPixels = 8;  // below this a caption is cut rather than shrunk

// The width the style leaves a button's caption.
int CaptionRoom(const QAbstractButton* button, QStyle::SubElement contents, const QFont& font) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.fontMetrics = QFontMetrics(font);
  option.text = button->text();
  return button->style()->subElementRect(contents, &option, button).width();
}

}  // namespace

QFont FittingFont(const QFont& base, int smallestPixels,
                  const std::function<bool(const QFont&)>& fits) {
  QFont font = base;
  if (fits(font)) return font;
  font.setStretch(QFont::SemiCondensed);
  for (int pixels = QFontInfo(base).pixelSize();; --pixels) {
    font.setPixelSize(pixels);
    if (fits(font) || pixels <= smallestPixels) return font;
  }
}

void FitCaption(QWidget* control) {
  std::function<bool(const QFont&)> fits;
  if (auto* label = qobject_cast<QLabel*>(control)) {
    fits = [label](const QFont& font) {
      const QFontMetrics metrics(font);
      const QRect room = label->contentsRect();
      return metrics.horizontalAdvance(label->text()) <= room.width() &&
             metrics.height() <= room.height();
    };
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    const QStyle::SubElement contents =
        qobject_cast<QCheckBox*>(button) != nullptr      ? QStyle::SE_CheckBoxContents
        : qobject_cast<QRadioButton*>(button) != nullptr ? QStyle::SE_RadioButtonContents
                                                         : QStyle::SE_PushButtonContents;
    fits = [button, contents](const QFont& font) {
      return QFontMetrics(font).horizontalAdvance(button->text()) <=
             CaptionRoom(button, contents, font);
    };
  }
  if (!fits || control->parentWidget() == nullptr) return;
  // Set even where it is the parent's: a control with a style sheet of its own would not
  // follow the parent's font but the application's.
  control->setFont(FittingFont(control->parentWidget()->font(), kSmallestCaptionPixels, fits));
}

}  // namespace chat
