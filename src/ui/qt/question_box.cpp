#include "ui/qt/question_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace mimozabs {

QString ApplicationTitle() { return QStringLiteral("TVミモザ(BS)プラグイン"); }

bool AskYesNo(QWidget* parent, const QString& question, bool yesByDefault) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(), question, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(yesByDefault ? QMessageBox::Yes : QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
  box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
  return box.exec() == QMessageBox::Yes;
}

void TellUser(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Warning, ApplicationTitle(), message, QMessageBox::Ok, parent);
  box.setEscapeButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace mimozabs
