#include "ui/qt/setup_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "store/station_tables.h"
#include "ui/common/addresses.h"
#include "ui/common/setup_saving.h"
#include "ui/common/window_layout.h"
#include "ui/common/window_texts.h"
#include "ui/qt/form_dll.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/question_box.h"
#include "ui/qt/window_placement.h"

namespace mimozabs {
namespace {

namespace layout = ui_layout;

QRect RectOf(const layout::Box& box) { return {box.left, box.top, box.width, box.height}; }

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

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
  const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
  std::vector<int> widths;
  int total = 0;
  for (const int count : characters) {
    widths.push_back(digit * count + 4);
    total += widths.back();
  }
  // Room beside a vertical scroll bar, which a grid of more rows than it
  // shows has; the style may put a gap between the bar and the cells.
  int room = maximumViewportSize().width() - verticalScrollBar()->sizeHint().width();
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this)) {
    room -= style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this);
  }
  if (total > room && total > 0) {
    // Narrowed in their ratio, the last one taking what rounding leaves.
    int left = room;
    for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
      widths[i] = widths[i] * room / total;
      left -= widths[i];
    }
    if (!widths.empty()) widths.back() = left;
  }
  for (std::size_t i = 0; i < widths.size(); ++i) setColumnWidth(static_cast<int>(i), std::max(1, widths[i]));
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

TSetup::TSetup(const std::string& programFolder, QWidget* parent)
    : QWidget(parent), TableTV(MakeTableTV()), program_folder_(WithSlash(programFolder)),
      settings_(program_folder_) {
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

  confirm = [this](const QString& question) { return AskYesNo(this, question); };

  isFastMode = new QCheckBox(FromUtf8(ui_text::kFastMode), this);
  isFastMode->setObjectName(QStringLiteral("isFastMode"));
  isFastMode->setGeometry(RectOf(layout::kIsFastMode));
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
  DataSource1 = new TableTvModel(TableTV, this);
  RxDBGrid1->setModel(DataSource1);
  RxDBGrid1->confirmDelete = [this] { return confirm(DeleteQuestion()); };
  RxDBGrid1->onAppend = [this] { AppendRow(); };
  RxDBGrid1->onDelete = [this] { DeleteCurrentRow(); };

  connect(ButtonClose, &QPushButton::clicked, this, [this] { ButtonCloseClick(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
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
  FormCreate();
  RestoreWindowPlacement(*this, QStringLiteral("TSetup"), true);
}

TSetup::~TSetup() {
  // Focus moves while the children go; the dialog no longer listens then.
  disconnect(focus_watch_);
}

QString TSetup::DeleteQuestion() { return FromUtf8(ui_text::kDeleteQuestion); }

void TSetup::FormCreate() {
  TableTV.SetFileName(program_folder_ + "../" + kStationConversionFileName);
  isFastMode->setChecked(FastModeFromSetting(ReadSetting(host_keys::kFastMode)));
}

std::string TSetup::ReadSetting(const std::string& key) const { return settings_.ReadSetup(key, ""); }

std::error_code TSetup::WriteSetting(const std::string& key, const std::string& value) {
  return settings_.WriteSetup(key, value);
}

void TSetup::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!activated_) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TSetup::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) FormActivate();
}

void TSetup::FormActivate() {
  if (activated_) return;
  activated_ = true;
  if (!TableTV.Active()) {
    // A file with a bad line opens with the rows before it and is then never
    // written back (store/table.h), so the dialog shows what could be read
    // and loses nothing of the file.
    (void)TableTV.Open();
    DataSource1->Reload();
  }
}

void TSetup::closeEvent(QCloseEvent* event) {
  if (!FormClose()) {
    event->ignore();
    return;
  }
  SaveWindowPlacement(*this, QStringLiteral("TSetup"));
  event->accept();
}

bool TSetup::FormClose() {
  // What the user sees in the grid is what closing saves: an edit still
  // open in a cell and a new row not yet posted are posted first.
  RxDBGrid1->CommitOpenEdit();
  DataSource1->FinishPendingRow();
  const std::string failure = SaveSetup(TableTV, settings_, isFastMode->isChecked());
  if (failure.empty()) return true;
  DataSource1->Reload();
  // Saving failed: the table is still open with its rows. Closing now would
  // lose the changes, so the user decides.
  return confirm(QString::fromStdString(CloseWithoutSavingQuestion(failure)));
}

void TSetup::ButtonCloseClick() { close(); }

void TSetup::ButtonHelpClick() {
  if (ConfirmConnect()) QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpPage)));
}

bool TSetup::ConfirmConnect() {
  if (ReadSetting(host_keys::kAskOnConnect) == "True") {
    return confirm(FromUtf8(ui_text::kConnectQuestion));
  }
  return true;
}

void TSetup::AppendRow() {
  if (!TableTV.Active()) return;
  RxDBGrid1->CommitOpenEdit();
  const int row = DataSource1->AppendRow();
  RxDBGrid1->setCurrentIndex(DataSource1->index(row, 0));
  RxDBGrid1->scrollTo(DataSource1->index(row, 0));
}

void TSetup::DeleteCurrentRow() {
  const QModelIndex current = RxDBGrid1->currentIndex();
  if (!current.isValid()) return;
  if (DataSource1->PendingRow() == current.row()) {
    DataSource1->DeleteRow(current.row());
    return;
  }
  if (!confirm(DeleteQuestion())) return;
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

void TSetup::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TSetup::LayOut() {
  // Close and Help keep their distance from the right edge; the grid's
  // panel grows with the window on all four sides.
  for (auto [button, box] : {std::pair{ButtonClose, layout::kButtonClose}, std::pair{ButtonHelp, layout::kButtonHelp}}) {
    button->setGeometry(width() - (layout::kSetupClientWidth - box.left), box.top, box.width, box.height);
  }
  Panel1->setGeometry(0, layout::kGridTop, width(), std::max(0, height() - layout::kGridTop));
  RxDBGrid1->setGeometry(Panel1->rect());
}

}  // namespace mimozabs
