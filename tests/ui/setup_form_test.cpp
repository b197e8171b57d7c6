// The setup dialog: its layout, the fast-mode box, the grid over TableTV and
// the round trip through tvconvert.csv and ytk.ini in a host folder.
#include "ui/qt/setup_form.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/held_files.h"
#include "store/station_tables.h"
#include "support/file_holder.h"
#include "support/scratch_folder.h"
#include "ui/common/addresses.h"
#include "ui/qt/plugin_application.h"
#include "ui/qt/question_box.h"
#include "ui/qt/window_placement.h"
#include "ui_test_support.h"

namespace mimozabs {
namespace {

using testing::ReadFileBytes;
using testing::WriteFileBytes;

// A host folder with the plug-in in its sub-folder "plugin".
struct HostFolder {
  testing::TestFolder host;
  std::string plugin = host / "plugin";
  HostFolder() { std::filesystem::create_directories(plugin); }

  void Settings(const std::string& setupLines) { WriteFileBytes(host / "ytk.ini", "[TSetup]\r\n" + setupLines); }
  std::string Setting(const std::string& key) const {
    return IniHostSettings(plugin).ReadSetup(key, "<missing>");
  }
  // Writes tvconvert.csv through the table itself; pairs in UTF-8.
  void Conversions(const std::vector<std::pair<std::string, std::string>>& pairs) {
    TMemTable table = MakeTableTV();
    table.SetFileName(host / kStationConversionFileName);
    (void)table.Open();  // a fixture in a fresh folder
    for (const auto& [from, to] : pairs) {
      table.Append();
      table.SetText("OldChannel", Sj(from));
      table.SetText("NewChannel", Sj(to));
      table.Post();
    }
    (void)table.Close();  // a fixture in a fresh folder
  }
  // The pairs in tvconvert.csv, in UTF-8.
  std::vector<std::pair<std::string, std::string>> ReadConversions() const {
    TMemTable table = MakeTableTV();
    table.SetFileName(host / kStationConversionFileName);
    (void)table.Open();  // a fixture in a fresh folder
    std::vector<std::pair<std::string, std::string>> out;
    for (std::size_t i = 0; i < table.RecordCount(); ++i) {
      table.MoveTo(i);
      out.emplace_back(SjisToUtf8(table.AsText("OldChannel")), SjisToUtf8(table.AsText("NewChannel")));
    }
    return out;
  }
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The dialog shown and opened, with its questions answered by `answers`.
struct OpenDialog {
  // `firstAnswer`: the answer to the questions until the test sets another
  // (the first ones come while the dialog opens).
  explicit OpenDialog(const std::string& plugin, bool firstAnswer = true)
      : dialog(plugin), realConfirm(dialog.confirm), answer(firstAnswer) {
    dialog.confirm = [this](const QString& question, DefaultAnswer) {
      questions.push_back(question);
      return answer;
    };
    dialog.tell = [this](const QString& message) { messages.push_back(message); };
    dialog.show();
    QApplication::setActiveWindow(&dialog);
  }
  bool Opened() const { return dialog.TableTV.Active(); }
  QString Cell(int row, int column) const {
    return dialog.DataSource1->data(dialog.DataSource1->index(row, column), Qt::DisplayRole).toString();
  }
  // Types `text` into a cell through its editor; Enter when `post`.
  void Type(int row, int column, const QString& text, bool post) {
    TSetupGrid* grid = dialog.RxDBGrid1;
    grid->setFocus();
    grid->setCurrentIndex(dialog.DataSource1->index(row, column));
    grid->edit(grid->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    // Japanese text arrives through the input method, not as key presses.
    editor->selectAll();
    editor->insert(text);
    if (post) {
      QTest::keyClick(editor, Qt::Key_Return);  // the delegate commits it queued
      QTRY_VERIFY(!grid->HasOpenEditor());
    }
  }
  // Once open, closes the dialog answering No to the question a failed save
  // asks: the dialog stays, having asked that one question. The caller
  // returns when this failed (QTest::currentTestFailed()).
  void CloseRefusingAfterAFailedSave() {
    QTRY_VERIFY(Opened());
    answer = false;
    dialog.close();
    QVERIFY(dialog.isVisible());
    QCOMPARE(questions.size(), qsizetype{1});
    QVERIFY(questions.front().startsWith(QStringLiteral("設定を保存できませんでした。")));
  }

  TSetup dialog;
  // The message box that the dialog asks with by itself.
  std::function<bool(const QString&, DefaultAnswer)> realConfirm;
  QStringList questions;
  QStringList messages;
  bool answer;
};

// What a message box showed.
struct SeenBox {
  QString title;
  QString text;
  QStringList buttons;  // left to right
  QString defaultButton;
};

// Runs `ask`, which opens a modal message box, and answers that box with
// `key` once it shows; returns what it showed.
SeenBox AnswerTheNextBox(Qt::Key key, const std::function<void()>& ask) {
  SeenBox seen;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    watch.stop();
    seen.title = box->windowTitle();
    seen.text = box->text();
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    for (QAbstractButton* button : buttons) seen.buttons << button->text();
    if (box->defaultButton() != nullptr) seen.defaultButton = box->defaultButton()->text();
    QTest::keyClick(box, key);
  });
  watch.start();
  ask();
  return seen;
}

}  // namespace

class SetupFormTest : public QObject {
  Q_OBJECT

 public slots:
  void OpenUrl(const QUrl& url) { opened_.push_back(url.toString()); }

 private slots:
  void init() {
    opened_.clear();
    QSettings(QString::fromLatin1(kPlacementOrganisation), PlacementApplication()).clear();
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "OpenUrl");
  }
  void cleanup() { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

  void ComponentsAndLayout() {
    HostFolder folder;
    TSetup dialog(folder.plugin);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("TVミモザプラグイン(BS)設定"));
    QCOMPARE(dialog.pos(), QPoint(260, 107));
    // The designed 397 x 304 and the band of 58 below the grid.
    QCOMPARE(dialog.size(), QSize(397, 304 + 58));
    QCOMPARE(dialog.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(dialog.font().pointSize(), 9);
    QCOMPARE(dialog.isFastMode->text(), QStringLiteral("高速モード(番組の明細を取得しない)"));
    QCOMPARE(dialog.isFastMode->geometry(), QRect(8, 8, 241, 17));
    QCOMPARE(dialog.ButtonClose->text(), QStringLiteral("閉じる"));
    QCOMPARE(dialog.ButtonClose->geometry(), QRect(279, 8, 75, 25));
    QCOMPARE(dialog.ButtonHelp->geometry(), QRect(364, 8, 25, 25));
    QVERIFY(!dialog.ButtonClose->icon().isNull() && !dialog.ButtonHelp->icon().isNull());
    QCOMPARE(dialog.ButtonHelp->text(), QString());
    QCOMPARE(dialog.Label1->text(), QStringLiteral("TV局名の変換設定を行います。"));
    QCOMPARE(dialog.Label1->pos(), QPoint(8, 56));
    QCOMPARE(dialog.Panel1->geometry(), QRect(0, 72, 397, 232));
    QCOMPARE(dialog.RxDBGrid1->geometry(), QRect(0, 0, 397, 232));
    auto* grid = dialog.RxDBGrid1;
    QCOMPARE(dialog.DataSource1->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("元のTV局名"));
    QCOMPARE(dialog.DataSource1->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("新しいTV局名"));
    // 24 and 23 characters wide, or narrower in that ratio (see below).
    const int digit = grid->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int wide0 = digit * 24 + 4;
    const int wide1 = digit * 23 + 4;
    QVERIFY(grid->columnWidth(0) <= wide0 && grid->columnWidth(1) <= wide1);
    QVERIFY(qAbs(grid->columnWidth(0) * wide1 - grid->columnWidth(1) * wide0) <= wide0 + wide1);
    QVERIFY(!grid->verticalHeader()->isVisible());  // no row indicator
    QVERIFY(grid->showGrid());
    QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectItems);
    QCOMPARE(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Close and Help keep to the top right; the grid grows on all sides.
    dialog.show();
    dialog.resize(600, 420);
    QCOMPARE(dialog.ButtonClose->geometry(), QRect(600 - 118, 8, 75, 25));
    QCOMPARE(dialog.ButtonHelp->geometry(), QRect(600 - 33, 8, 25, 25));
    QCOMPARE(dialog.Panel1->geometry(), QRect(0, 72, 600, 420 - 72 - 58));
    QCOMPARE(dialog.RxDBGrid1->size(), QSize(600, 420 - 72 - 58));
    // The band keeps to the bottom, the edit boxes grow with the width.
    QCOMPARE(dialog.EditSiteBase->geometry(), QRect(104, 420 - 58 + 6, 600 - 104 - 8, 21));
    QCOMPARE(dialog.ButtonBrowse->geometry(), QRect(600 - 8 - 75, 420 - 58 + 33, 75, 21));
    QCOMPARE(dialog.EditXmltvFile->geometry().right() + 1 + 4, dialog.ButtonBrowse->x());
    QCOMPARE(dialog.minimumSize(), QSize(318, 73 + 58));
    // At the smallest size nothing overlaps: the check box ends before the
    // close button, its caption on two lines.
    dialog.resize(dialog.minimumSize());
    QVERIFY(dialog.isFastMode->geometry().right() < dialog.ButtonClose->x());
    QVERIFY(dialog.isFastMode->text().contains(QLatin1Char('\n')));
    QVERIFY(dialog.isFastMode->sizeHint().width() <= dialog.isFastMode->width());
    QVERIFY(dialog.EditXmltvFile->width() > 40);
  }

  // At the size it first opens with, the grid needs no horizontal scroll
  // bar, with or without a vertical one.
  void ColumnsFitTheGridAtItsFirstSize_data() {
    QTest::addColumn<int>("rows");
    QTest::newRow("no rows") << 0;
    QTest::newRow("the default pairs") << 12;
    QTest::newRow("more rows than it shows") << 40;
  }
  void ColumnsFitTheGridAtItsFirstSize() {
    QFETCH(int, rows);
    HostFolder folder;
    Pairs pairs;
    for (int i = 0; i < rows; ++i) pairs.emplace_back("ＢＳ" + std::to_string(i), "BS" + std::to_string(i));
    folder.Conversions(pairs);
    OpenDialog open(folder.plugin);
    QTRY_VERIFY(open.Opened());
    TSetupGrid* grid = open.dialog.RxDBGrid1;
    QCOMPARE(open.dialog.size(), QSize(397, 304 + 58));
    if (rows == 40) QTRY_VERIFY(grid->verticalScrollBar()->isVisible());
    QTest::qWait(20);  // the view lays itself out late
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    QVERIFY(grid->columnWidth(0) + grid->columnWidth(1) <= grid->viewport()->width());
  }

  // The questions are the program's own box: its title, はい and いいえ,
  // はい the default, いいえ on Escape; answered here by a key as a user would.
  void DeletingAsksInTheProgramsQuestionBox_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Y") << int(Qt::Key_Y) << true;
    QTest::newRow("Enter: the default") << int(Qt::Key_Return) << true;
    QTest::newRow("N") << int(Qt::Key_N) << false;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
  }
  void DeletingAsksInTheProgramsQuestionBox() {
    QFETCH(int, key);
    QFETCH(bool, deleted);
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}, {"ＷＯＷＯＷ", "WOWOW"}});
    TSetup dialog(folder.plugin);  // its own questions, not a test's
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTRY_VERIFY(dialog.TableTV.Active());
    dialog.RxDBGrid1->setFocus();
    dialog.RxDBGrid1->setCurrentIndex(dialog.DataSource1->index(0, 0));
    const SeenBox seen = AnswerTheNextBox(static_cast<Qt::Key>(key), [&] {
      QTest::keyClick(dialog.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    });
    QCOMPARE(seen.title, QStringLiteral("TVミモザ(BS)プラグイン"));
    QCOMPARE(seen.text, QStringLiteral("レコードを削除しますか?"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
    QCOMPARE(seen.defaultButton, QStringLiteral("はい(&Y)"));
    QCOMPARE(dialog.DataSource1->rowCount(), deleted ? 1 : 2);
    dialog.close();
  }

  // The connection question comes in the same box under the same title.
  void HelpAsksInTheProgramsQuestionBox() {
    HostFolder folder;
    folder.Settings("QonConnect_Checked=True\r\n");
    TSetup dialog(folder.plugin);
    dialog.show();
    const SeenBox seen = AnswerTheNextBox(Qt::Key_N, [&] { QTest::mouseClick(dialog.ButtonHelp, Qt::LeftButton); });
    QCOMPARE(seen.title, QStringLiteral("TVミモザ(BS)プラグイン"));
    QCOMPARE(seen.text, QStringLiteral("インターネットに接続しますか"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
    QCOMPARE(opened_, QStringList{});
    dialog.close();
  }

  // The toolkit's own texts are Japanese too: the standard buttons of any
  // message box and the menu of the grid's cell editor.
  void ToolkitTextsAreJapanese() {
    QMessageBox plain(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(plain.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    QCOMPARE(plain.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
    QLineEdit editor;
    const std::unique_ptr<QMenu> menu(editor.createStandardContextMenu());
    QVERIFY2(menu->actions().value(0)->text().startsWith(QStringLiteral("元に戻す(&U)")),
             qPrintable(menu->actions().value(0)->text()));
  }

  // Without the toolkit's translation the program still starts, and its
  // questions still read はい and いいえ.
  void QuestionsDoNotNeedTheToolkitTranslation() {
    QVERIFY(!LoadToolkitTranslations(*qApp, QStringLiteral("/nonexistent/translations")));
    const QList<QTranslator*> installed = qApp->findChildren<QTranslator*>();
    QVERIFY(!installed.isEmpty());
    for (QTranslator* translator : installed) QCoreApplication::removeTranslator(translator);
    QMessageBox plain(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    const QString english = plain.button(QMessageBox::Yes)->text();
    QWidget parent;
    const SeenBox seen = AnswerTheNextBox(Qt::Key_Escape, [&] { AskYesNo(&parent, TSetup::DeleteQuestion()); });
    for (QTranslator* translator : installed) QCoreApplication::installTranslator(translator);
    QCOMPARE(english, QStringLiteral("&Yes"));
    QCOMPARE(seen.buttons, (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)")}));
  }

  void FastModeBoxFollowsTheSetting_data() {
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("kept");  // the value after a close without a change
    QTest::newRow("missing") << QString() << true << QStringLiteral("<missing>");
    QTest::newRow("False") << QStringLiteral("mimozabs_fast_mode=False\r\n") << false << QStringLiteral("False");
    QTest::newRow("false, lower case") << QStringLiteral("mimozabs_fast_mode=false\r\n") << true
                                       << QStringLiteral("false");
    QTest::newRow("True") << QStringLiteral("mimozabs_fast_mode=True\r\n") << true << QStringLiteral("True");
    QTest::newRow("empty") << QStringLiteral("mimozabs_fast_mode=\r\n") << true << QString();
  }
  // Closing writes the box only when the user changed it.
  void FastModeBoxFollowsTheSetting() {
    QFETCH(QString, lines);
    QFETCH(bool, checked);
    QFETCH(QString, kept);
    HostFolder folder;
    folder.Settings(lines.toStdString());
    {
      OpenDialog open(folder.plugin);
      QCOMPARE(open.dialog.isFastMode->isChecked(), checked);
      open.dialog.close();
    }
    QCOMPARE(folder.Setting("mimozabs_fast_mode"), kept.toStdString());
    {
      OpenDialog open(folder.plugin);
      open.dialog.isFastMode->setChecked(!checked);
      open.dialog.close();
    }
    QCOMPARE(folder.Setting("mimozabs_fast_mode"), std::string(checked ? "False" : "True"));
  }

  // Edit a cell, append a row, delete one after the question, close: the
  // file holds what the grid showed, the previous file is kept as .old.
  void RoundTripThroughTheFile() {
    HostFolder folder;
    folder.Settings("mimozabs_fast_mode=True\r\nQonConnect_Checked=False\r\n");
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}, {"ＢＳ－ＴＢＳ", "BS-TBS"}, {"ＷＯＷＯＷ", "WOWOW"}});
    const std::string before = ReadFileBytes(folder.host / "tvconvert.csv");
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      QCOMPARE(open.dialog.DataSource1->rowCount(), 3);
      QCOMPARE(open.Cell(1, 0), QStringLiteral("ＢＳ－ＴＢＳ"));
      open.Type(0, 1, QStringLiteral("BSアサヒ"), true);
      // A new row at the end, by Insert.
      open.dialog.RxDBGrid1->setFocus();
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Insert);
      QCOMPARE(open.dialog.DataSource1->rowCount(), 4);
      QCOMPARE(open.dialog.RxDBGrid1->currentIndex().row(), 3);
      open.Type(3, 0, QStringLiteral("ＢＳ１１"), true);
      open.Type(3, 1, QStringLiteral("BS11"), true);
      // Deleting asks; No keeps the row.
      open.dialog.RxDBGrid1->setCurrentIndex(open.dialog.DataSource1->index(2, 0));
      open.answer = false;
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
      QCOMPARE(open.questions, (QStringList{TSetup::DeleteQuestion()}));
      QCOMPARE(open.dialog.DataSource1->rowCount(), 4);
      open.answer = true;
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
      QCOMPARE(open.dialog.DataSource1->rowCount(), 3);
      QTest::mouseClick(open.dialog.ButtonClose, Qt::LeftButton);
      QVERIFY(!open.dialog.isVisible());
    }
    QCOMPARE(folder.ReadConversions(),
             (Pairs{{"ＢＳ朝日", "BSアサヒ"}, {"ＢＳ－ＴＢＳ", "BS-TBS"}, {"ＢＳ１１", "BS11"}}));
    QCOMPARE(ReadFileBytes(folder.host / "tvconvert.old"), before);
    QCOMPARE(folder.Setting("mimozabs_fast_mode"), std::string("True"));
    QCOMPARE(folder.Setting("QonConnect_Checked"), std::string("False"));  // never written
    QSettings placement(QString::fromLatin1(kPlacementOrganisation), PlacementApplication());
    QVERIFY(placement.contains(QStringLiteral("TSetup/Left")));
    QVERIFY(placement.contains(QStringLiteral("TSetup/Width")));
  }

  void ClosingWithoutChangesRewritesTheFileAndKeepsTheOldOne() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ日テレ", "BS日テレ"}});
    const std::string before = ReadFileBytes(folder.host / "tvconvert.csv");
    WriteFileBytes(folder.host / "tvconvert.old", "older\r\n");
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      open.dialog.close();
    }
    QCOMPARE(ReadFileBytes(folder.host / "tvconvert.csv"), before);
    QCOMPARE(ReadFileBytes(folder.host / "tvconvert.old"), before);
  }

  void WithoutAFileTheGridStartsEmptyAndClosingCreatesIt() {
    HostFolder folder;
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      QCOMPARE(open.dialog.DataSource1->rowCount(), 0);
      open.dialog.RxDBGrid1->setFocus();
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Down);  // Down on no row appends
      open.Type(0, 0, QStringLiteral("ＮＨＫ　ＢＳ１"), true);
      open.dialog.close();
    }
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＮＨＫ　ＢＳ１", ""}}));
    QVERIFY(!std::filesystem::exists(folder.host / "tvconvert.old"));
  }

  // What the user typed is saved, even when the cell was never left.
  void AnEditStillOpenIsSavedOnClose() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      open.Type(0, 1, QStringLiteral("BS朝日1"), false);
      open.dialog.close();
    }
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日1"}}));
  }

  void ANewRowLeftEmptyIsDroppedWhenTheFocusLeaves() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      open.dialog.RxDBGrid1->setFocus();
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Down);  // from the last row: a new row
      QCOMPARE(open.dialog.DataSource1->rowCount(), 2);
      open.dialog.isFastMode->setFocus();
      QTRY_COMPARE(open.dialog.DataSource1->rowCount(), 1);
      // A new row with a value stays when the focus leaves.
      open.dialog.RxDBGrid1->setFocus();
      QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Insert);
      open.Type(1, 0, QStringLiteral("ＢＳ１２"), true);
      open.dialog.isFastMode->setFocus();
      QTest::qWait(10);
      QCOMPARE(open.dialog.DataSource1->rowCount(), 2);
      open.dialog.close();
    }
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日"}, {"ＢＳ１２", ""}}));
  }

  // Down (or Insert) on a new row that holds a value posts it and starts the
  // next one, so that several pairs can be typed one after another.
  void SeveralNewRowsOneAfterAnother_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("Insert") << int(Qt::Key_Insert);
  }
  void SeveralNewRowsOneAfterAnother() {
    QFETCH(int, key);
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    {
      OpenDialog open(folder.plugin);
      QTRY_VERIFY(open.Opened());
      TSetupGrid* grid = open.dialog.RxDBGrid1;
      grid->setFocus();
      grid->setCurrentIndex(open.dialog.DataSource1->index(0, 0));
      QTest::keyClick(grid, static_cast<Qt::Key>(key));
      open.Type(1, 0, QStringLiteral("ＢＳ１１"), true);
      QTest::keyClick(grid, static_cast<Qt::Key>(key));
      QCOMPARE(open.dialog.DataSource1->rowCount(), 3);
      QCOMPARE(grid->currentIndex().row(), 2);
      open.Type(2, 0, QStringLiteral("ＢＳ１２"), true);
      // Down on the new row left empty starts no further row.
      QTest::keyClick(grid, static_cast<Qt::Key>(key));
      QTest::keyClick(grid, static_cast<Qt::Key>(key));
      QCOMPARE(open.dialog.DataSource1->rowCount(), 4);
      open.dialog.close();
    }
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日"}, {"ＢＳ１１", ""}, {"ＢＳ１２", ""}}));
  }

  void HelpAsksFirstOnlyWhenTheHostSaysSo_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("opens");
    QTest::newRow("True, answered No") << QStringLiteral("True") << false << true << false;
    QTest::newRow("True, answered Yes") << QStringLiteral("True") << true << true << true;
    QTest::newRow("true, lower case") << QStringLiteral("true") << false << false << true;
    QTest::newRow("missing") << QString() << false << false << true;
  }
  void HelpAsksFirstOnlyWhenTheHostSaysSo() {
    QFETCH(QString, setting);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, opens);
    HostFolder folder;
    if (!setting.isEmpty()) folder.Settings("QonConnect_Checked=" + setting.toStdString() + "\r\n");
    OpenDialog open(folder.plugin);
    open.answer = answer;
    QTest::mouseClick(open.dialog.ButtonHelp, Qt::LeftButton);
    QCOMPARE(open.questions, asked ? QStringList{QStringLiteral("インターネットに接続しますか")} : QStringList{});
    QCOMPARE(opened_, opens ? QStringList{QString::fromLatin1(kHelpPage)} : QStringList{});
  }

  // A file that cannot be written is not reported as saved: the user is
  // asked, and No keeps the dialog open with the rows.
  void ASaveThatFailsAsksBeforeClosing() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    std::filesystem::create_directories(folder.host / "tvconvert.$$$");  // the new file cannot be made
    OpenDialog open(folder.plugin);
    open.CloseRefusingAfterAFailedSave();
    if (QTest::currentTestFailed()) return;
    QCOMPARE(open.dialog.DataSource1->rowCount(), 1);
    std::filesystem::remove(folder.host / "tvconvert.$$$");
    open.Type(0, 1, QStringLiteral("BS朝日2"), true);
    open.dialog.close();
    QVERIFY(!open.dialog.isVisible());
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日2"}}));
  }

  // From open to close by keyboard: the grid has the focus at once, on the
  // first row; after the delete question it has it again and Down moves the
  // current row.
  void TheGridHasTheFocusAtOpenAndAfterTheDeleteQuestion() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ日テレ", "BS日テレ"}, {"ＢＳ朝日", "BS朝日"}, {"ＷＯＷＯＷ", "WOWOW"}});
    OpenDialog open(folder.plugin);
    QTRY_VERIFY(open.Opened());
    TSetupGrid* grid = open.dialog.RxDBGrid1;
    QTRY_COMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(grid->currentIndex().row(), 0);
    open.answer = false;
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(open.questions.size(), qsizetype{1});
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(grid->currentIndex().row(), 1);
    open.answer = true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(open.dialog.DataSource1->rowCount(), 2);
    QCOMPARE(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    QCOMPARE(grid->currentIndex().row(), 0);
    open.dialog.close();
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ日テレ", "BS日テレ"}, {"ＷＯＷＯＷ", "WOWOW"}}));
  }

  // ytk.ini cannot be written (another program holds it, sharing only
  // reading): the failure is said, and いいえ leaves the rows as they were,
  // editable. いいえ is the question's default button: Enter keeps the edits.
  void AFailedSettingsWriteLeavesTheRowsEditable() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    folder.Settings("mimozabs_fast_mode=True\r\n");
    const HeldFileWait shortWaits({}, {}, 50);
    std::optional<testing::FileHolder> holder;
    holder.emplace(folder.host / "ytk.ini", testing::Sharing::kRead);
    QVERIFY(holder->Holding());
    OpenDialog open(folder.plugin);
    QTRY_VERIFY(open.Opened());
    open.dialog.isFastMode->setChecked(false);
    open.dialog.confirm = open.realConfirm;
    const SeenBox seen = AnswerTheNextBox(Qt::Key_Return, [&] { open.dialog.close(); });
    QVERIFY(open.dialog.isVisible());
    QVERIFY2(seen.text.startsWith(QStringLiteral("設定を保存できませんでした。")), qPrintable(seen.text));
    QVERIFY2(seen.text.contains(QString::fromStdString(FullPath(folder.host / "ytk.ini") + ": ")), qPrintable(seen.text));
    QVERIFY2(seen.text.endsWith(QStringLiteral("保存せずに閉じますか?")), qPrintable(seen.text));
    QCOMPARE(seen.defaultButton, QStringLiteral("いいえ(&N)"));
    QCOMPARE(open.dialog.DataSource1->rowCount(), 1);
    // The offscreen platform gives the window no activation back.
    QApplication::setActiveWindow(&open.dialog);
    QTRY_COMPARE(QApplication::focusWidget(), open.dialog.RxDBGrid1);
    open.Type(0, 1, QStringLiteral("BS朝日2"), true);
    QCOMPARE(open.Cell(0, 1), QStringLiteral("BS朝日2"));
    QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Insert);
    QCOMPARE(open.dialog.DataSource1->rowCount(), 2);
    holder.reset();
    open.dialog.close();
    QVERIFY(!open.dialog.isVisible());
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日2"}}));
    QCOMPARE(folder.Setting("mimozabs_fast_mode"), std::string("False"));
  }

  // ytk.ini held by a program that shares nothing: the dialog says so (the
  // whole path, the reason) and offers to read it again; the settings'
  // controls cannot be changed, and closing writes nothing over the file.
  void AnUnreadableSettingsFileIsToldAndNeverWritten() {
    HostFolder folder;
    folder.Settings("mimozabs_fast_mode=False\r\n");
    const std::string before = ReadFileBytes(folder.host / "ytk.ini");
    const HeldFileWait shortWaits({}, {}, 50);
    std::optional<testing::FileHolder> holder;
    holder.emplace(folder.host / "ytk.ini", testing::Sharing::kNone);
    QVERIFY(holder->Holding());
    OpenDialog open(folder.plugin, false);
    QTRY_VERIFY(open.Opened());
    QTRY_COMPARE(open.questions.size(), qsizetype{1});
    QVERIFY2(open.questions.front().startsWith(QStringLiteral("ホストの設定ファイルを読み込めませんでした。")),
             qPrintable(open.questions.front()));
    QVERIFY2(open.questions.front().contains(QString::fromStdString(FullPath(folder.host / "ytk.ini") + ": ")),
             qPrintable(open.questions.front()));
    for (QWidget* control : std::initializer_list<QWidget*>{open.dialog.isFastMode, open.dialog.EditSiteBase,
                                                            open.dialog.EditXmltvFile, open.dialog.ButtonBrowse}) {
      QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    }
    QVERIFY(open.dialog.isFastMode->isChecked());
    open.dialog.close();
    QVERIFY(!open.dialog.isVisible());
    holder.reset();
    QCOMPARE(ReadFileBytes(folder.host / "ytk.ini"), before);
  }

  // An unreadable tvconvert.csv is said, naming the file; the grid then
  // takes no edits and closing asks nothing.
  void AnUnreadableTableIsToldAndTheGridIsReadOnly() {
    HostFolder folder;
    std::filesystem::create_directories(folder.host / "tvconvert.csv");
    OpenDialog open(folder.plugin);
    QTRY_COMPARE(open.messages.size(), qsizetype{1});
    QVERIFY2(open.messages.front().contains(QStringLiteral("tvconvert.csv")), qPrintable(open.messages.front()));
    QVERIFY(open.messages.front().startsWith(QStringLiteral("TV局名の変換表を読み込めませんでした。")));
    QTRY_COMPARE(QApplication::focusWidget(), open.dialog.RxDBGrid1);
    QTest::keyClick(open.dialog.RxDBGrid1, Qt::Key_Insert);
    QCOMPARE(open.dialog.DataSource1->rowCount(), 0);
    open.dialog.close();
    QVERIFY(!open.dialog.isVisible());
    QVERIFY(open.questions.isEmpty());
    QVERIFY(std::filesystem::is_directory(folder.host / "tvconvert.csv"));
  }

  // The two fields below the grid: shown from ytk.ini, a refused address
  // keeps the dialog open with the field focused, the browse button fills
  // the file's box, and closing writes both.
  void TheAddressFieldsRoundTrip() {
    HostFolder folder;
    WriteFileBytes(folder.host / "ytk.ini", Sj("[TSetup]\r\nmimozabs_site_base=http://127.0.0.1:8000\r\n"));
    OpenDialog open(folder.plugin);
    QTRY_VERIFY(open.Opened());
    QCOMPARE(open.dialog.EditSiteBase->text(), QStringLiteral("http://127.0.0.1:8000"));
    QCOMPARE(open.dialog.EditXmltvFile->text(), QString());
    QCOMPARE(open.dialog.LabelSiteBase->text(), QStringLiteral("番組表サイト"));
    open.dialog.EditSiteBase->setText(QStringLiteral("listings.example"));
    open.dialog.close();
    QVERIFY(open.dialog.isVisible());
    QCOMPARE(open.messages.size(), qsizetype{1});
    QCOMPARE(QApplication::focusWidget(), open.dialog.EditSiteBase);
    open.dialog.EditSiteBase->setText(QStringLiteral("https://listings.example"));
    QString offered;
    open.dialog.chooseFile = [&](const QString& current) {
      offered = current;
      return QString::fromStdString((folder.host / "番組表.xml"));
    };
    QTest::mouseClick(open.dialog.ButtonBrowse, Qt::LeftButton);
    QCOMPARE(open.dialog.EditXmltvFile->text(), QString::fromStdString((folder.host / "番組表.xml")));
    open.dialog.close();
    QVERIFY(!open.dialog.isVisible());
    QCOMPARE(folder.Setting("mimozabs_site_base"), std::string("https://listings.example"));
    QCOMPARE(folder.Setting("mimozabs_xmltv_file"), Sj((folder.host / "番組表.xml")));
  }

  // The browse dialog (the toolkit's own here) asks before it takes a file
  // that is there; いいえ leaves the XMLTV box as it was, and so does
  // cancelling the browse dialog then.
  void TheBrowseDialogAsksBeforeAnExistingFile() {
    HostFolder folder;
    const std::string existing = folder.host / "guide.xml";
    WriteFileBytes(existing, "<tv/>");
    OpenDialog open(folder.plugin);
    QTRY_VERIFY(open.Opened());
    const QString before = QString::fromStdString(folder.host / "before.xml");
    open.dialog.EditXmltvFile->setText(before);
    QString asked;
    bool selected = false;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Escape);  // いいえ
      } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        if (!selected) {
          selected = true;
          // The name as the user types it (the dialog's own list fills in
          // the background).
          auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          QVERIFY(name != nullptr);
          name->setText(QString::fromStdString(existing));
          QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        } else if (!asked.isEmpty()) {
          files->reject();
        }
      }
    });
    watch.start();
    QTest::mouseClick(open.dialog.ButtonBrowse, Qt::LeftButton);
    watch.stop();
    QVERIFY2(asked.contains(QStringLiteral("guide.xml")), qPrintable(asked));
    QCOMPARE(open.dialog.EditXmltvFile->text(), before);
    open.dialog.close();
  }

  // In /c mode an error that reaches the event loop is the dialog's: logged,
  // shown once, the rows saved, the dialog closed.
  void AnErrorInTheEventLoopIsHandledByTheDialog() {
    HostFolder folder;
    folder.Conversions({{"ＢＳ朝日", "BS朝日"}});
    uitest::RecordingLog log;
    TSetup dialog(folder.plugin, [&log]() -> LogSink* { return &log; });
    QStringList messages;
    dialog.tell = [&](const QString& message) { messages << message; };
    dialog.show();
    QTRY_VERIFY(dialog.TableTV.Active());
    struct Throwing : QObject {
      bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("broken handler");
        return QObject::event(e);
      }
    } throwing;
    QCoreApplication::postEvent(&throwing, new QEvent(QEvent::User));
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(messages.size(), qsizetype{1});
    QVERIFY(messages.front().contains(QStringLiteral("broken handler")));
    QCOMPARE(log.lines, std::vector<std::string>{"ERROR broken handler"});
    QCOMPARE(folder.ReadConversions(), (Pairs{{"ＢＳ朝日", "BS朝日"}}));
    QVERIFY(std::filesystem::exists(folder.host / "tvconvert.old"));
  }

 private:
  QStringList opened_;
};

}  // namespace mimozabs

int main(int argc, char** argv) { return mimozabs::uitest::RunTests<mimozabs::SetupFormTest>(argc, argv); }

#include "setup_form_test.moc"
