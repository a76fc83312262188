// Small conversions the Qt window's pieces share: colour numbers and the screen of a widget.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cstdint>

namespace chat {

// A ColourNumber (red + 256 * green + 65536 * blue) as a Qt colour, and back.
inline QColor ColourOf(int32_t colour) {
  return QColor(colour & 255, (colour >> 8) & 255, (colour >> 16) & 255);
}
inline int32_t NumberOf(const QColor& colour) {
  return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

// The screen a widget stands on, or the primary one.
inline QScreen* ScreenOf(const QWidget* widget) {
  QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

}  // namespace chat
