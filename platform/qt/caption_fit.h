// Fonts that fit a text into a control of fixed size: the control tables were measured for
// a narrower face than a Linux desktop's, so a caption that would be cut is set narrower.
#pragma once

#include <QFont>
#include <functional>

class QWidget;

namespace chat {

// The first font for which `fits` holds among `base`, `base` condensed, and the condensed
// face one pixel smaller each time down to `smallestPixels`; the last one tried when none
// fits.
QFont FittingFont(const QFont& base, int smallestPixels,
                  const std::function<bool(const QFont&)>& fits);

// Gives a label, push button, check box or option button the font, derived from its parent's,
// that shows its whole caption within its size: the parent's own where that fits. Other
// widgets are left alone.
void FitCaption(QWidget* control);

}  // namespace chat
