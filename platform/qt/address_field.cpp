// The address control's fields, their digit rule and the moves between them that the
// system's address control has: ".", a third digit, and the arrow keys at a field's edge.
#include "platform/qt/address_field.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QValidator>
#include <algorithm>

#include "platform/qt/caption_fit.h"

namespace chat {
namespace {

// A line edit keeps this much blank on either side of its text; the fields give it back to
// the digits, since the dots between them space them already.
constexpr int kEditMargin = 2;
constexpr int kSmallestPixels = 7;  // the digits shrink no further

// At most three digits and at most 255; blank is allowed and reads as 0.
class OctetValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*pos*/) const override {
    if (input.size() > 3) return Invalid;
    for (QChar c : input) {
      if (c < u'0' || c > u'9') return Invalid;
    }
    return input.isEmpty() || input.toInt() <= 255 ? Acceptable : Invalid;
  }
};

bool IsOctet(QString part) {
  int pos = 0;
  return !part.isEmpty() && OctetValidator().validate(part, pos) == QValidator::Acceptable;
}

}  // namespace

AddressField::AddressField(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* validator = new OctetValidator(this);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setTextMargins(-kEditMargin, 0, -kEditMargin, 0);
    field->setValidator(validator);
    field->installEventFilter(this);
    // One tab stop for the control, as the system's address control has.
    field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    fields_[i] = field;
    if (i < dots_.size()) {
      dots_[i] = new QLabel(QStringLiteral("."), this);
      dots_[i]->setAlignment(Qt::AlignCenter);
      // Painted by themselves: a scaled screen would otherwise repaint the frame's background
      // under them a device pixel into its border.
      dots_[i]->setAutoFillBackground(true);
      dots_[i]->setBackgroundRole(QPalette::Base);
    }
    if (i + 1 < fields_.size()) {
      connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (text.size() == 3 && fields_[i]->cursorPosition() == 3) Advance(static_cast<int>(i));
      });
    }
  }
  setFocusProxy(fields_[0]);
  setFocusPolicy(Qt::StrongFocus);
}

QString AddressField::text() const {
  QStringList parts;
  for (const QLineEdit* field : fields_) parts << QString::number(field->text().toInt());
  return parts.join(u'.');
}

void AddressField::setText(const QString& dotted) {
  const QStringList parts = dotted.split(u'.');
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto at = static_cast<qsizetype>(i);
    fields_[i]->setText(at < parts.size() && IsOctet(parts[at]) ? parts[at] : QString());
  }
}

void AddressField::changeEvent(QEvent* event) {
  // The blank fields show the same shade as the disabled frame around them.
  if (event->type() == QEvent::EnabledChange) {
    const QPalette::ColorRole shade = isEnabled() ? QPalette::Base : QPalette::Window;
    setBackgroundRole(shade);
    for (QLabel* dot : dots_) dot->setBackgroundRole(shade);
  }
  if (event->type() == QEvent::FontChange) LayOut();
  QFrame::changeEvent(event);
}

void AddressField::resizeEvent(QResizeEvent* event) {
  LayOut();
  QFrame::resizeEvent(event);
}

void AddressField::LayOut() {
  // Four equal fields, a dot's width between each two. The table's narrow control clips
  // "255" in a desktop font; the same face narrower, or else smaller, fits.
  const QRect area = contentsRect();
  auto dotWidth = [](const QFont& font) {
    return std::max(2, QFontMetrics(font).horizontalAdvance(u'.'));
  };
  auto fieldWidth = [&](const QFont& font) {
    return std::max(0, (area.width() - 3 * dotWidth(font)) / 4);
  };
  const QFont digits = FittingFont(font(), kSmallestPixels, [&](const QFont& candidate) {
    return QFontMetrics(candidate).horizontalAdvance(QStringLiteral("255")) <=
           fieldWidth(candidate);
  });
  const int dot = dotWidth(digits);
  const int field = fieldWidth(digits);
  int x = area.x();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // The last field takes what the division leaves, so that no strip of the frame shows.
    const int width = i + 1 < fields_.size() ? field : std::max(0, area.right() + 1 - x);
    fields_[i]->setGeometry(x, area.y(), width, area.height());
    x += width;
    if (i < dots_.size()) {
      dots_[i]->setGeometry(x, area.y(), dot, area.height());
      dots_[i]->setFont(digits);  // on the digits' baseline
      x += dot;
    }
  }
  for (QLineEdit* f : fields_) f->setFont(digits);
}

int AddressField::IndexOf(QObject* watched) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == watched) return static_cast<int>(i);
  }
  return -1;
}

void AddressField::Advance(int from) {
  if (from + 1 >= static_cast<int>(fields_.size())) return;
  QLineEdit* next = fields_[static_cast<std::size_t>(from + 1)];
  next->setFocus(Qt::OtherFocusReason);
  next->selectAll();
}

void AddressField::GoBack(int from) {
  if (from <= 0) return;
  QLineEdit* previous = fields_[static_cast<std::size_t>(from - 1)];
  previous->setFocus(Qt::OtherFocusReason);
  previous->deselect();
  previous->end(false);
}

bool AddressField::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0 || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
  const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // Right after a third digit has moved on, the next field is selected and the dot that
      // the user types next is already done; so "192.168.0.7" goes in over any old address.
      if (!field->text().isEmpty() && !field->hasSelectedText() && field->cursorPosition() > 0) {
        Advance(index);
      }
      return true;
    case Qt::Key_Right:
      if (!atEnd) break;
      Advance(index);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
      if (!atStart) break;
      GoBack(index);
      return true;
    case Qt::Key_Backtab:
      // From the first field, the one tab stop of the control, Qt finds the control before.
      if (index == 0) break;
      fields_[0]->setFocus(Qt::OtherFocusReason);
      QCoreApplication::sendEvent(fields_[0], event);
      return true;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace chat
