// The console's face: MS Sans Serif where it is installed, else the closest
// stand-in this machine has, at the designed pixel heights.
#pragma once

#include <QFont>

namespace dravel {

// MS Sans Serif (or Microsoft Sans Serif) where installed; else Wine's
// Tahoma (Debian's fonts-wine, added from its folder on first use), the face
// that Windows itself puts in place of MS Sans Serif in dialogs; else
// Liberation Sans or DejaVu Sans. `pixel_size` as designed, bold or regular.
// REQUIRES: a QGuiApplication exists; called on its thread.
QFont ConsoleFont(int pixel_size, bool bold);

}  // namespace dravel
