#include "ui/qt/setup_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "fetch/site_address.h"
#include "store/station_tables.h"
#include "ui/common/addresses.h"
#include "ui/common/column_fit.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/qt/form_dll.h"
#include "ui/qt/plugin_application.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/question_box.h"
#include "ui/qt/window_placement.h"

namespace mimozabs {
namespace {

namespace layout = ui_layout;

QRect RectOf(const layout::Box& box) { return {box.left, box.top, box.width, box.height}; }

}  // namespace

// --- The grid ----------------------------------------------------------------

QWidget* TSetupCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  editor_ = editor;
  return editor;
}

void TSetupCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  if (editor_ == editor) editor_ = nullptr;
  QStyledItemDelegate::destroyEditor(editor, index);
}

TSetupGrid::TSetupGrid(QWidget* parent) : QTableView(parent), delegate_(new TSetupCellDelegate(this)) {
  setItemDelegate(delegate_);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  verticalHeader()->hide();
  // Rows as compact as the text, as a data grid shows them.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  setTabKeyNavigation(true);
}

void TSetupGrid::SizeColumns(const std::vector<int>& characters) {
  // Room beside a vertical scroll bar, which a grid of more rows than it
  // shows has; the style may put a gap between the bar and the cells.
  int room = maximumViewportSize().width() - verticalScrollBar()->sizeHint().width();
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
    room -= style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
  }
  const std::vector<int> widths =
      FitColumnWidths(characters, fontMetrics().horizontalAdvance(QLatin1Char('0')), room);
  for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), widths[i]);
}

void TSetupGrid::CommitOpenEdit() {
  QWidget* editor = delegate_->OpenEditor();
  if (editor == nullptr || state() != QAbstractItemView::EditingState) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TSetupGrid::keyPressEvent(QKeyEvent* event) {
  const bool lastRow = !currentIndex().isValid() || currentIndex().row() == model()->rowCount() - 1;
  if ((event->key() == Qt::Key_Down && lastRow && event->modifiers() == Qt::NoModifier) ||
      (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier)) {
    if (onAppend) onAppend();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Delete && (event->modifiers() == Qt::ControlModifier)) {
    if (onDelete) onDelete();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

// --- The dialog --------------------------------------------------------------

TSetup::TSetup(const std::string& programFolder, std::function<LogSink*()> startLog, QWidget* parent)
    : QWidget(parent), controller_(programFolder, *this, std::move(startLog)), TableTV(controller_.Table()) {
  setObjectName(QStringLiteral("TSetup"));
  setWindowTitle(FromUtf8(ui_text::kSetupCaption));
  QFont font;
  font.setFamilies(WindowFontFamilies());
  font.setPointSize(layout::kDialogPoints);
  setFont(font);
  // The client area that the outer sizes leave inside a frame of the
  // system's usual size.
  setMinimumSize(layout::kSetupMinClientWidth, layout::kSetupMinClientHeight);
  resize(layout::kSetupClientWidth, layout::kSetupClientHeight);
  move(layout::kSetupLeft, layout::kSetupTop);

  confirm = [this](const QString& question, DefaultAnswer byDefault) {
    return AskYesNo(this, question, byDefault == DefaultAnswer::kYes);
  };
  tell = [this](const QString& message) { TellUser(this, message); };
  chooseFile = [this](const QString& current) {
    const QString filter = FromUtf8(ui_text::kXmltvFilter) + QStringLiteral(";;") + FromUtf8(ui_text::kAllFilesFilter);
    // An existing file is chosen only after the system's question.
    return QFileDialog::getSaveFileName(this, FromUtf8(ui_text::kBrowseTitle), current, filter);
  };

  isFastMode = new QCheckBox(FromUtf8(ui_text::kFastMode), this);
  isFastMode->setObjectName(QStringLiteral("isFastMode"));
  ButtonClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), FromUtf8(ui_text::kClose),
                                this);
  ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
  ButtonHelp = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxQuestion), QString(), this);
  ButtonHelp->setObjectName(QStringLiteral("ButtonHelp"));
  Label1 = new QLabel(FromUtf8(ui_text::kConversionNote), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(layout::kSetupLabel1.left, layout::kSetupLabel1.top);
  Label1->adjustSize();
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  RxDBGrid1 = new TSetupGrid(Panel1);
  RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
  DataSource1 = new TableTvModel(controller_.Grid(), this);
  RxDBGrid1->setModel(DataSource1);
  RxDBGrid1->onAppend = [this] { Guarded([this] { AppendRow(); }); };
  RxDBGrid1->onDelete = [this] { Guarded([this] { DeleteCurrentRow(); }); };
  LabelSiteBase = new QLabel(FromUtf8(ui_text::kSiteBaseLabel), this);
  LabelSiteBase->setObjectName(QStringLiteral("LabelSiteBase"));
  EditSiteBase = new QLineEdit(this);
  EditSiteBase->setObjectName(QStringLiteral("EditSiteBase"));
  EditSiteBase->setPlaceholderText(QString::fromLatin1(kDefaultListingsSiteBase));
  LabelSiteBase->setBuddy(EditSiteBase);
  LabelXmltvFile = new QLabel(FromUtf8(ui_text::kXmltvLabel), this);
  LabelXmltvFile->setObjectName(QStringLiteral("LabelXmltvFile"));
  EditXmltvFile = new QLineEdit(this);
  EditXmltvFile->setObjectName(QStringLiteral("EditXmltvFile"));
  LabelXmltvFile->setBuddy(EditXmltvFile);
  ButtonBrowse = new QPushButton(FromUtf8(ui_text::kBrowse), this);
  ButtonBrowse->setObjectName(QStringLiteral("ButtonBrowse"));
  // The grid comes first by Tab after the check box and the buttons, then
  // the band below it.
  setTabOrder(isFastMode, ButtonClose);
  setTabOrder(ButtonClose, ButtonHelp);
  setTabOrder(ButtonHelp, RxDBGrid1);
  setTabOrder(RxDBGrid1, EditSiteBase);
  setTabOrder(EditSiteBase, EditXmltvFile);
  setTabOrder(EditXmltvFile, ButtonBrowse);

  connect(ButtonClose, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonCloseClick(); }); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonHelpClick(); }); });
  connect(ButtonBrowse, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonBrowseClick(); }); });
  connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // Leaving the new row posts it (or drops it when left empty).
            const auto pending = DataSource1->PendingRow();
            if (pending && (!current.isValid() || current.row() != *pending)) {
              QTimer::singleShot(0, this, [this] {
                const auto still = DataSource1->PendingRow();
                const QModelIndex now = RxDBGrid1->currentIndex();
                if (still && (!now.isValid() || now.row() != *still)) DataSource1->FinishPendingRow();
              });
            }
          });
  focus_watch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    const auto inGrid = [this](QWidget* w) { return w != nullptr && (w == RxDBGrid1 || RxDBGrid1->isAncestorOf(w)); };
    // Deferred: the focus also moves while the grid is closing an editor.
    if (inGrid(old) && !inGrid(now)) QTimer::singleShot(0, this, [this] { FocusLeftGrid(); });
  });

  connect(RxDBGrid1->CellDelegate(), &QAbstractItemDelegate::closeEditor, this,
          [this] { QTimer::singleShot(0, this, [this] { FocusLeftGrid(); }); });

  LayOut();
  RxDBGrid1->SizeColumns({layout::kOldStationChars, layout::kNewStationChars});
  controller_.FormCreate();
  RestoreWindowPlacement(*this, QStringLiteral("TSetup"), true);
  // Errors that reach the event loop while the dialog is up are its own.
  if (PluginApplication* app = PluginApplication::Instance()) {
    app->SetErrorHandler(this, [this] { controller_.HandleCurrentError(); });
  }
}

TSetup::~TSetup() {
  if (PluginApplication* app = PluginApplication::Instance()) app->ClearErrorHandler(this);
  // Focus moves while the children go; the dialog no longer listens then.
  disconnect(focus_watch_);
}

template <typename Handler>
void TSetup::Guarded(Handler handler) {
  try {
    handler();
  } catch (...) {
    controller_.HandleCurrentError();
  }
}

QString TSetup::DeleteQuestion() { return FromUtf8(ui_text::kDeleteQuestion); }

void TSetup::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!controller_.Activated()) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TSetup::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !controller_.Activated()) FormActivate();
}

void TSetup::FormActivate() {
  Guarded([this] { controller_.FormActivate(); });
}

void TSetup::closeEvent(QCloseEvent* event) {
  bool close = true;
  Guarded([this, &close] { close = controller_.FormClose(); });
  if (!close) {
    event->ignore();
    return;
  }
  SaveWindowPlacement(*this, QStringLiteral("TSetup"));
  event->accept();
}

void TSetup::ButtonCloseClick() { close(); }

void TSetup::ButtonHelpClick() { controller_.ButtonHelpClick(); }

void TSetup::ButtonBrowseClick() {
  const QString chosen = chooseFile(EditXmltvFile->text());
  if (!chosen.isEmpty()) EditXmltvFile->setText(QDir::toNativeSeparators(chosen));
  EditXmltvFile->setFocus(Qt::OtherFocusReason);
}

void TSetup::AppendRow() {
  if (!controller_.CanEdit()) return;
  RxDBGrid1->CommitOpenEdit();
  const int row = DataSource1->AppendRow();
  RxDBGrid1->setCurrentIndex(DataSource1->index(row, 0));
  RxDBGrid1->scrollTo(DataSource1->index(row, 0));
}

void TSetup::DeleteCurrentRow() {
  const QModelIndex current = RxDBGrid1->currentIndex();
  if (!current.isValid() || !controller_.ConfirmDelete(current.row())) return;
  DataSource1->DeleteRow(current.row());
}

void TSetup::FocusLeftGrid() {
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && (focus == RxDBGrid1 || RxDBGrid1->isAncestorOf(focus))) return;  // back again
  // An editor that lost the focus is committed and closed by its delegate;
  // the new row is looked at once that is done.
  if (RxDBGrid1->HasOpenEditor()) return;
  DataSource1->FinishPendingRow();
}

// --- SetupView ----------------------------------------------------------------

bool TSetup::Ask(const std::string& question, DefaultAnswer byDefault) {
  return confirm(QString::fromStdString(question), byDefault);
}

void TSetup::Tell(const std::string& message) { tell(QString::fromStdString(message)); }

void TSetup::ShowRows() { DataSource1->Reload(); }

void TSetup::SetGridReadOnly() {
  DataSource1->SetReadOnly();
  RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TSetup::FocusOn(SetupFocus where) {
  switch (where) {
    case SetupFocus::Grid:
      RxDBGrid1->setFocus(Qt::OtherFocusReason);
      if (!RxDBGrid1->currentIndex().isValid() && DataSource1->rowCount() > 0) {
        RxDBGrid1->setCurrentIndex(DataSource1->index(0, 0));
      }
      break;
    case SetupFocus::SiteBase:
      EditSiteBase->setFocus(Qt::OtherFocusReason);
      EditSiteBase->selectAll();
      break;
    case SetupFocus::XmltvFile:
      EditXmltvFile->setFocus(Qt::OtherFocusReason);
      EditXmltvFile->selectAll();
      break;
  }
}

SetupFields TSetup::Fields() const {
  return {isFastMode->isChecked(), EditSiteBase->text().toStdString(), EditXmltvFile->text().toStdString()};
}

void TSetup::SetFields(const SetupFields& fields) {
  isFastMode->setChecked(fields.fastMode);
  EditSiteBase->setText(QString::fromStdString(fields.siteBase));
  EditXmltvFile->setText(QString::fromStdString(fields.xmltvFile));
}

void TSetup::SetSettingsEditable(bool editable) {
  for (QWidget* control : std::initializer_list<QWidget*>{isFastMode, EditSiteBase, EditXmltvFile, ButtonBrowse}) {
    control->setEnabled(editable);
  }
}

void TSetup::PostGridEdits() {
  // What the user sees in the grid is what closing saves: an edit still
  // open in a cell and a new row not yet posted are posted first.
  RxDBGrid1->CommitOpenEdit();
  DataSource1->FinishPendingRow();
}

void TSetup::OpenAddress(const std::string& address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

void TSetup::CloseNow() { close(); }

// --- Layout -------------------------------------------------------------------

void TSetup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TSetup::LayOut() {
  // Close and help keep their distance from the right edge; the grid's
  // panel grows with the window on all four sides, the band below it keeps
  // to the bottom.
  const layout::SetupBoxes boxes = layout::LayOutSetup(width(), height());
  isFastMode->setGeometry(RectOf(boxes.fastMode));
  isFastMode->setText(FromUtf8(boxes.fastModeTwoLines ? ui_text::kFastModeTwoLines : ui_text::kFastMode));
  ButtonClose->setGeometry(RectOf(boxes.close));
  ButtonHelp->setGeometry(RectOf(boxes.help));
  Panel1->setGeometry(RectOf(boxes.grid));
  RxDBGrid1->setGeometry(Panel1->rect());
  LabelSiteBase->setGeometry(RectOf(boxes.siteBaseLabel));
  EditSiteBase->setGeometry(RectOf(boxes.siteBase));
  LabelXmltvFile->setGeometry(RectOf(boxes.xmltvLabel));
  EditXmltvFile->setGeometry(RectOf(boxes.xmltv));
  ButtonBrowse->setGeometry(RectOf(boxes.browse));
}

}  // namespace mimozabs
