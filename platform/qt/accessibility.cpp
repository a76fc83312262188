// The accessible interfaces of the Qt window's own widgets and the spoken notification.
#include "platform/qt/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtGlobal>

#include "platform/qt/address_field.h"
#include "platform/qt/utf8.h"

namespace chat {
namespace {

// Marks the notification widget for the factory.
class NotificationWidget final : public QWidget {
 public:
  using QWidget::QWidget;
};

// Our option buttons clear each other by hand (Qt's exclusive groups would drop the unchosen
// ones from the tab order), so Qt takes them for check boxes: they are radio buttons.
class OptionAccessible final : public QAccessibleWidget {
 public:
  explicit OptionAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::RadioButton) {}

  QString text(QAccessible::Text t) const override {
    QString said = QAccessibleWidget::text(t);
    if (t == QAccessible::Name && said.isEmpty()) {
      said = static_cast<QAbstractButton*>(widget())->text().remove(QLatin1Char('&'));
    }
    return said;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = static_cast<QAbstractButton*>(widget())->isChecked();
    return s;
  }
  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == pressAction() || name == toggleAction()) {
      static_cast<QAbstractButton*>(widget())->click();
    } else {
      QAccessibleWidget::doAction(name);
    }
  }
};

// The address field as one edit whose text is the dotted address. Its four fields answer as
// the whole too, so that the reader names "Server-IP" wherever the focus lies in it; none of
// them appears as a child of its own.
class AddressAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  AddressAccessible(QWidget* widget, AddressField* whole)
      : QAccessibleWidget(widget, QAccessible::EditableText), whole_(whole) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(whole_->parentWidget());
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name:
        return whole_->accessibleName();
      case QAccessible::Description:
        return whole_->accessibleDescription();
      case QAccessible::Value:
        return whole_->text();
      default:
        return QAccessibleWidget::text(t);
    }
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = true;
    s.focusable = true;
    s.focused = widget() == whole_ ? whole_->hasFocusWithin() : widget()->hasFocus();
    return s;
  }

  // The text interface reads the dotted address; the caret stands at its end.
  void selection(int index, int* start, int* end) const override {
    *start = 0;
    *end = index == 0 && whole_->wholeSelected() ? characterCount() : 0;
  }
  int selectionCount() const override { return whole_->wholeSelected() ? 1 : 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return characterCount(); }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override { return whole_->text().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(whole_->text().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }

 private:
  AddressField* whole_;
};

QAccessibleInterface* Factory(const QString& key, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  // By the class name: Qt asks already while the button is being made, before it is one
  // of ours; every radio button of the window is an option button.
  if (key == QLatin1String("QRadioButton")) return new OptionAccessible(widget);
  if (auto* whole = qobject_cast<AddressField*>(widget))
    return new AddressAccessible(widget, whole);
  if (auto* whole = qobject_cast<AddressField*>(widget->parentWidget());
      whole != nullptr && qobject_cast<QLineEdit*>(widget) != nullptr) {
    return new AddressAccessible(widget, whole);
  }
  if (dynamic_cast<NotificationWidget*>(widget) != nullptr) {
    return new QAccessibleWidget(widget, QAccessible::Notification);
  }
  return nullptr;
}

struct NamedColour {
  const char16_t* name;
  QRgb rgb;
};

constexpr NamedColour kNamedColours[] = {
    {u"Schwarz", 0x000000},       {u"Wei\u00df", 0xffffff},     {u"Grau", 0x808080},
    {u"Hellgrau", 0xc0c0c0},      {u"Rot", 0xff0000},           {u"Dunkelrot", 0x800000},
    {u"Orange", 0xff8000},        {u"Gelb", 0xffff00},          {u"Braun", 0x804000},
    {u"Hellgr\u00fcn", 0x00ff00}, {u"Gr\u00fcn", 0x00c800},     {u"Dunkelgr\u00fcn", 0x008000},
    {u"T\u00fcrkis", 0x00ffff},   {u"Blaugr\u00fcn", 0x008080}, {u"Hellblau", 0x80c0ff},
    {u"Blau", 0x0000ff},          {u"Dunkelblau", 0x000080},    {u"Violett", 0x800080},
    {u"Magenta", 0xff00ff},       {u"Rosa", 0xffc0cb},
};

}  // namespace

void AddNamedColours(QColorDialog& dialog) {
  auto* layout = qobject_cast<QBoxLayout*>(dialog.layout());
  if (layout == nullptr) return;
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Benannte &Farbe:"), &dialog);
  auto* list = new QComboBox(&dialog);
  list->setObjectName(QStringLiteral("namedColours"));
  list->setAccessibleName(QStringLiteral("Benannte Farbe"));
  list->setAccessibleDescription(QStringLiteral("W\u00e4hlt eine Farbe mit ihrem Namen"));
  label->setBuddy(list);
  for (const NamedColour& colour : kNamedColours) {
    list->addItem(QString::fromUtf16(colour.name), QColor(colour.rgb));
  }
  list->setCurrentIndex(list->findData(dialog.currentColor()));
  QObject::connect(list, &QComboBox::activated, &dialog, [&dialog, list](int index) {
    dialog.setCurrentColor(list->itemData(index).value<QColor>());
  });
  row->addWidget(label);
  row->addWidget(list, 1);
  layout->insertLayout(0, row);
}

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

Announcer::Announcer(QWidget* frame) : notification_(new NotificationWidget(frame)) {
  InstallAccessibility();
  // One pixel in the corner, drawing nothing, never taking the focus.
  notification_->setGeometry(0, 0, 1, 1);
  notification_->setFocusPolicy(Qt::NoFocus);
  notification_->setAttribute(Qt::WA_TransparentForMouseEvents);
  notification_->hide();
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, notification_, [this] { Flush(); });
  clock_.start();
}

void Announcer::Announce(std::string_view text) {
  const std::string now = pacer_.Offer(text, Now());
  if (!now.empty()) {
    Speak(now);
  } else if (!timer_.isActive()) {
    timer_.start(static_cast<int>(pacer_.WaitLeft(Now()).value_or(0)));
  }
}

void Announcer::Flush() {
  const std::string due = pacer_.Due(Now());
  if (!due.empty()) {
    Speak(due);
  } else if (const auto left = pacer_.WaitLeft(Now())) {
    timer_.start(static_cast<int>(*left));
  }
}

void Announcer::Speak(const std::string& text) {
  lastSpoken_ = FromUtf8(text);
  ++spoken_;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
  QAccessibleAnnouncementEvent event(notification_->parentWidget(), lastSpoken_);
  QAccessible::updateAccessibility(&event);
#else
  // Readers speak a notification each time it is shown.
  notification_->hide();
  notification_->setAccessibleName(lastSpoken_);
  notification_->show();
#endif
}

}  // namespace chat
