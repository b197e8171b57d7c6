// TAboutForm: the about box. The program's icon enlarged, its product name,
// version and author from the version texts, and the maker's two addresses as
// links. Shown without blocking the pass; closing only hides it.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "platform/version.h"

namespace mimozabs {

// A label that opens something when clicked: blue, underlined, hand cursor.
class TLinkLabel : public QLabel {
 public:
  TLinkLabel(const QString& text, QWidget* parent);
  void SetOnClick(std::function<void()> onClick) { on_click_ = std::move(onClick); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::function<void()> on_click_;
};

class TAboutForm : public QDialog {
 public:
  // `version`: the program's version texts (Shift-JIS).
  explicit TAboutForm(const TVersion& version, QWidget* parent = nullptr);

  // Shows the box (again) over its main window, without blocking.
  void ShowNonModal();

  QLabel* ImageMain;
  QLabel* ImageSub;
  QLabel* LabelTitle;
  QLabel* LabelVersion;
  QLabel* LabelCopyLeft;
  QLabel* Label2;
  TLinkLabel* Label3;
  QLabel* Label1;
  TLinkLabel* Label4;
  QPushButton* BtnCancel;

  void BtnCancelClick();
  void Label3Click();
  void Label4Click();

 private:
  void FormCreate(const TVersion& version);
  void ShowVersionInfo(const TVersion& version);

  bool placed_ = false;
};

}  // namespace mimozabs
