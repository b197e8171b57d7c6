// The program's question box: a confirmation with the buttons はい and いいえ
// under the application's title, as every question of the program asks it.
#pragma once

#include <QString>
#include <QWidget>

namespace mimozabs {

// The title that the program's message boxes carry.
QString ApplicationTitle();

// Asks `question` and waits for the answer; true for はい. はい is the
// default button (いいえ when `yesByDefault` is false), いいえ answers the
// Escape key. The button texts are set here, so that they never depend on
// the toolkit's translation being there.
bool AskYesNo(QWidget* parent, const QString& question, bool yesByDefault = true);

// Shows `message` with an OK button (also answered by Enter and Escape) and
// waits until it is closed.
void TellUser(QWidget* parent, const QString& message);

}  // namespace mimozabs
