// The standard error box of the window's thread and the fatal error box of a
// failed start. Messages are Windows-1251, as every text of the system.
//
// Without a display (the "offscreen" or "minimal" platform) no box can be
// answered, so none is shown: the box writes "<caption>: <text>" as one line
// to standard error and returns as if OK had been pressed.
#pragma once

#include <QString>
#include <string>

class QWidget;

namespace dravel {

// The caption of every box: the program file's name without extension ("Dravel5").
// REQUIRES: a QApplication exists.
QString ErrorBoxCaption();

// False on the platforms that have no screen to show a box on.
bool HasDisplay();

// Error icon, one OK button, ErrorBoxCaption() as caption and
// ErrorBoxText(message) as text; waits for OK. The program goes on afterwards.
// REQUIRES: called on the window's thread.
void ShowErrorBox(const std::string& message, QWidget* parent = nullptr);

// A start that failed before any window exists: the message goes to standard
// error in every case and, with a display, into a box as above (the text as
// it stands, no full stop added).
void ShowFatalErrorBox(const std::string& message);

}  // namespace dravel
