// The XMLTV document and file: text escaping, title markers, channel ids, the
// programme elements, and the file that is replaced whole or not at all.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "platform/error_text.h"
#include "platform/codec.h"
#include "platform/fault.h"
#include "platform/held_files.h"
#include "store/programme_table.h"
#include "store/store_fixture.h"
#include "store/xml_text.h"
#include "store/xmltv_document.h"
#include "store/xmltv_file.h"
#include "support/file_holder.h"

namespace mimozabs {
namespace {

using namespace std::chrono;
using store_test::ReadBytes;
using store_test::ScratchFolder;
using store_test::WriteBytes;

std::string U(std::u8string_view text) { return {reinterpret_cast<const char*>(text.data()), text.size()}; }

struct TextCase {
  const char* name;
  std::string in;
  std::string out;
};

TEST(XmlText, EscapesMarkupKeepsTextAndDropsWhatXmlForbids) {
  const std::vector<TextCase> cases = {
      {"plain Japanese", U(u8"ニュース７"), U(u8"ニュース７")},
      {"markup", "R&B <live> \"best\" 'x'", "R&amp;B &lt;live&gt; &quot;best&quot; 'x'"},
      {"a reference stays text", "&amp;", "&amp;amp;"},
      {"tab and LF stay, CR survives the reader", "a\tb\nc\r\nd", "a\tb\nc&#13;\nd"},
      {"NUL from a broken reference", std::string("A\0B", 3), "AB"},
      {"other C0 controls", "a\x01\x08\x0B\x0C\x0E\x1F" "b", "ab"},
      {"DEL is allowed", "a\x7F" "b", "a\x7F" "b"},
      {"C1 controls", U(u8"a\u0080\u0085\u009Fb"), "ab"},
      {"noncharacters U+FFFE and U+FFFF", U(u8"a\uFFFE\uFFFFb\uFFFD"), U(u8"ab\uFFFD")},
      {"outside the BMP is allowed", U(u8"\U0001F4FA"), U(u8"\U0001F4FA")},
      {"stray and cut-short bytes", "a\xFF\x80" "b\xE3\x81", "ab"},
      {"an encoded surrogate", "a\xED\xA0\x80" "b", "ab"},
      {"overlong form of '<'", "a\xC0\xBC" "b", "ab"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(XmlText(c.in), c.out) << c.name;
}

struct MarkerCase {
  std::u8string_view title;
  std::u8string_view clean;
  // new, previously shown, premiere, last chance, subtitles, bilingual
  std::vector<bool> marks;
};

TEST(XmltvTitle, MarkersBecomeElementsAndLeaveTheTitle) {
  const std::vector<MarkerCase> cases = {
      {u8"ニュース", u8"ニュース", {0, 0, 0, 0, 0, 0}},
      {u8"【新】刑事ゼミナール", u8"刑事ゼミナール", {1, 0, 0, 0, 0, 0}},
      {u8"時代劇【再】", u8"時代劇", {0, 1, 0, 0, 0, 0}},
      {u8"映画【初】", u8"映画", {0, 0, 1, 0, 0, 0}},
      {u8"ドラマ【終】【文字】", u8"ドラマ", {0, 0, 0, 1, 1, 0}},
      {u8"時代劇【字】【二】", u8"時代劇", {0, 0, 0, 0, 1, 1}},
      {u8"クラシック倶楽部【解】【多】【無料】", u8"クラシック倶楽部", {0, 0, 0, 0, 0, 0}},
      {u8"【新】 ＢＳ特集　【再】", u8"ＢＳ特集", {1, 1, 0, 0, 0, 0}},
      {u8"名作【字幕版】", u8"名作【字幕版】", {0, 0, 0, 0, 0, 0}},
      {u8"【新】【再】", u8"【新】【再】", {1, 1, 0, 0, 0, 0}},
  };
  for (const MarkerCase& c : cases) {
    const TitleMarkers m = ReadTitleMarkers(U(c.title));
    EXPECT_EQ(m.title, U(c.clean)) << U(c.title);
    EXPECT_EQ((std::vector<bool>{m.isNew, m.previouslyShown, m.premiere, m.lastChance, m.subtitles,
                                 m.bilingual}),
              c.marks)
        << U(c.title);
  }
}

TEST(XmltvGenre, EveryCategoryCodeOfTheChartHasItsBroadcastGenre) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, ""},       {1, "Drama"},   {2, "Movie"},        {3, "Music"},
      {4, "Sports"}, {5, "Information"}, {6, "Anime"},    {7, "Variety"},
      {8, ""},       {9, "Information"}, {10, "News"},    {11, "Documentary"},
      {12, "Theatre"}, {13, ""},     {14, "Hobby/Education"}, {15, ""},
      {16, "Hobby/Education"}, {17, ""}, {-1, ""},
  };
  for (const auto& [code, en] : cases) {
    EXPECT_EQ(GenreOfCategory(code).en, en) << code;
    EXPECT_EQ(GenreOfCategory(code).ja.empty(), en.empty()) << code;
  }
  EXPECT_EQ(GenreOfCategory(10).ja, U(u8"ニュース／報道"));
  EXPECT_EQ(GenreOfCategory(16).ja, U(u8"趣味／教育"));
}

TEST(XmltvChannelIds, TheChannelNumberUniqueFallbacksAndStable) {
  const StationCodes codes = {
      {Sj(u8"WOWOW"), "200191"},   {Sj(u8"BS朝日"), "200151"},
      {Sj(u8"別のBS朝日"), "300151"},  // the same channel number
      {Sj(u8"短い"), "12"},        // no channel number
      {Sj(u8"おかしい"), "20 0;1"},  // not usable in an id
  };
  const std::vector<std::string> stations = {Sj(u8"BS朝日"), Sj(u8"WOWOW"), Sj(u8"別のBS朝日"),
                                             Sj(u8"短い"), Sj(u8"おかしい"), Sj(u8"未知")};
  const auto ids = XmltvChannelIds(stations, codes);
  EXPECT_EQ(ids.at(Sj(u8"WOWOW")), "bs191.mimozabs");
  EXPECT_EQ(ids.at(Sj(u8"BS朝日")), "bs151.mimozabs");
  EXPECT_EQ(ids.at(Sj(u8"別のBS朝日")), "bs300151.mimozabs");
  EXPECT_EQ(ids.at(Sj(u8"短い")), "bs12.mimozabs");
  for (const std::u8string_view name : {u8"おかしい", u8"未知"}) {
    const std::string& id = ids.at(Sj(name));
    EXPECT_EQ(id.size(), 2 + 16 + 9u) << id;
    EXPECT_EQ(id.rfind("st", 0), 0u) << id;
  }
  EXPECT_NE(ids.at(Sj(u8"おかしい")), ids.at(Sj(u8"未知")));
  // The same station gets the same id in another pass with other stations.
  EXPECT_EQ(XmltvChannelIds({Sj(u8"未知")}, {}).at(Sj(u8"未知")), ids.at(Sj(u8"未知")));
}

class XmltvDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(table.Open().ok()); }

  void Add(std::u8string_view station, DateTime start, DateTime end, std::u8string_view title,
           std::u8string_view memo = u8"", int category = 0, std::string url = "") {
    table.Append();
    table.SetDateTime("StartDateTime", start);
    table.SetText("TVChannel", Sj(station));
    table.SetDateTime("EndDateTime", end);
    table.SetText("Title", Sj(title));
    table.SetText("Memo", Sj(memo));
    table.SetInteger("Categorie", category);
    table.SetText("url", url.empty() ? base : url);
    table.SetText("GCODE", "");
    table.SetInteger("flag", 536870912);
    table.Post();
  }

  std::string Document() {
    XmltvSource source;
    source.siteBase = base;
    source.stationCodes = &codes;
    return XmltvDocument(table, source);
  }

  static int Count(const std::string& text, const std::string& needle) {
    int n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }

  TMemTable table = MakeTableMas();
  std::string base = "http://tv.example";
  StationCodes codes = {{Sj(u8"BS朝日"), "200151"}, {Sj(u8"WOWOW"), "200191"}};
  DateTime nine = local_days{2026y / December / 31} + 21h;
};

TEST_F(XmltvDocumentTest, ProgrammesInOrderOfStationAndStartWithTheirElements) {
  Add(u8"WOWOW", nine + 3h, nine + 3h + 30min, u8"映画【初】【字】", u8"監督：A & B <特別版>", 2,
      base + "/schedule/200191202701010000.action");
  Add(u8"BS朝日", nine, nine + 1h, u8"【新】ドラマ【終】", u8"", 1);

  EXPECT_EQ(Document(),
            U(u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              u8"<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
              u8"<tv generator-info-name=\"mimozabs ") +
                XmltvGeneratorName().substr(9) +
                U(u8"\" source-info-url=\"http://tv.example\">\n"
                  u8"  <channel id=\"bs151.mimozabs\">\n"
                  u8"    <display-name lang=\"ja\">BS朝日</display-name>\n"
                  u8"  </channel>\n"
                  u8"  <channel id=\"bs191.mimozabs\">\n"
                  u8"    <display-name lang=\"ja\">WOWOW</display-name>\n"
                  u8"  </channel>\n"
                  u8"  <programme start=\"20261231210000 +0900\" stop=\"20261231220000 +0900\" "
                  u8"channel=\"bs151.mimozabs\">\n"
                  u8"    <title lang=\"ja\">ドラマ</title>\n"
                  u8"    <category lang=\"ja\">ドラマ</category>\n"
                  u8"    <category lang=\"en\">Drama</category>\n"
                  u8"    <last-chance />\n"
                  u8"    <new />\n"
                  u8"  </programme>\n"
                  u8"  <programme start=\"20270101000000 +0900\" stop=\"20270101003000 +0900\" "
                  u8"channel=\"bs191.mimozabs\">\n"
                  u8"    <title lang=\"ja\">映画</title>\n"
                  u8"    <desc lang=\"ja\">監督：A &amp; B &lt;特別版&gt;</desc>\n"
                  u8"    <category lang=\"ja\">映画</category>\n"
                  u8"    <category lang=\"en\">Movie</category>\n"
                  u8"    <url>http://tv.example/schedule/200191202701010000.action</url>\n"
                  u8"    <premiere />\n"
                  u8"    <subtitles type=\"teletext\" />\n"
                  u8"  </programme>\n"
                  u8"</tv>\n"));
}

TEST_F(XmltvDocumentTest, TheSameProgrammeFromTwoPagesAppearsOnceAsTheLastRow) {
  Add(u8"BS朝日", nine, nine + 30min, u8"ニュース");
  Add(u8"BS朝日", nine, nine + 1h, u8"ニュース");  // closed up to the next programme
  Add(u8"BS朝日", nine + 1h, nine + 2h, u8"映画");
  Add(u8"BS朝日", nine + 1h, nine + 2h, u8"映画");
  Add(u8"WOWOW", nine, nine + 1h, u8"ニュース");  // another station, the same start
  const std::string document = Document();
  EXPECT_EQ(Count(document, "<programme "), 3);
  EXPECT_EQ(Count(document, "start=\"20261231210000 +0900\" stop=\"20261231220000 +0900\""), 2);
  EXPECT_EQ(Count(document, "stop=\"20261231213000 +0900\""), 0);
}

TEST_F(XmltvDocumentTest, NoStopWithoutARealEndNoUrlWithoutAPageNoDescWithoutAMemo) {
  Add(u8"BS朝日", nine, nine, u8"最後の番組", u8"　");
  const std::string document = Document();
  EXPECT_NE(document.find("<programme start=\"20261231210000 +0900\" channel=\"bs151.mimozabs\">"),
            std::string::npos)
      << document;
  EXPECT_EQ(document.find("<url>"), std::string::npos);
  EXPECT_EQ(document.find("<desc"), std::string::npos);
  EXPECT_EQ(document.find("<category"), std::string::npos);
}

TEST_F(XmltvDocumentTest, NoRowsGiveAnEmptyGuide) {
  EXPECT_EQ(Count(Document(), "<channel"), 0);
  EXPECT_NE(Document().find("<tv generator-info-name"), std::string::npos);
}

// The file: every failure the file service can have leaves the old file as
// it was and nothing beside it; success replaces it whole.
// Every failure before the rename keeps the old file; a failing folder sync
// after it is reported too, and the file is then the complete new one.
// Gives the file a mode that a new file would not get (Linux only: Windows
// files have no mode bits).
void KeepMode(const std::string& path) {
#ifndef _WIN32
  ::chmod(path.c_str(), 0640);
#else
  (void)path;
#endif
}

TEST(XmltvFile, EveryFailureKeepsTheOldFileAndLeavesNothingBeside) {
  ScratchFolder folder;
  const std::string path = folder / "guide.xml";
  const std::string document(3u << 20, 'x');  // more than one piece
  WriteBytes(path, "old");
  KeepMode(path);

  int failures = 0;
  for (std::uint64_t nth = 1;; ++nth) {
    fault::FailAt(nth);
    const XmltvFileStatus status = WriteXmltvFile(path, document, [] {});
    const bool fired = fault::Fired();
    const std::string operation(fault::FiredOperation());
    fault::FailAt(0);
    if (!fired) {
      EXPECT_TRUE(status.ok()) << status.message;
      break;
    }
    ++failures;
    EXPECT_FALSE(status.ok()) << "call " << nth;
    EXPECT_NE(status.message.find("guide.xml"), std::string::npos) << status.message;
    if (operation == "sync folder") {
      EXPECT_EQ(ReadBytes(path), document) << "call " << nth;
      WriteBytes(path, "old");
      KeepMode(path);
    } else {
      EXPECT_EQ(ReadBytes(path), "old") << "call " << nth << " (" << operation << ")";
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"guide.xml"}) << "call " << nth;
  }
  EXPECT_GE(failures, 6);  // open, writes, flush, sync, rename, folder sync
  EXPECT_EQ(ReadBytes(path), document);
  EXPECT_EQ(folder.Names(), std::set<std::string>{"guide.xml"});
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "a file that was there keeps its mode";
#endif
}

TEST(XmltvFile, ANewFileIsReadableAsAnyNewFileAndAStaleNewFileGoes) {
  ScratchFolder folder;
  const std::string path = folder / "guide.xml";
  WriteBytes(path + ".new", "left by a killed pass");
#ifndef _WIN32
  const mode_t old = ::umask(022);
#endif
  const XmltvFileStatus status = WriteXmltvFile(path, "<tv/>", {});
#ifndef _WIN32
  ::umask(old);
#endif
  ASSERT_TRUE(status.ok()) << status.message;
  EXPECT_EQ(ReadBytes(path), "<tv/>");
  EXPECT_FALSE(store_test::Exists(path + ".new"));
#ifndef _WIN32
  // Windows files have no mode bits: a new file takes its folder's rights.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
#endif
}

TEST(XmltvFile, AFolderOrAMissingFolderIsAnErrorThatNamesTheFile) {
  ScratchFolder folder;
  for (const std::string& path :
       {folder / "", folder / "no/guide.xml", folder.Path() + "file/guide.xml"}) {
    WriteBytes(folder / "file", "a file, not a folder");
    const XmltvFileStatus status = WriteXmltvFile(path, "<tv/>", {});
    EXPECT_FALSE(status.ok()) << path;
    EXPECT_NE(status.message.find(Utf8ToSjis(FullPath(path))), std::string::npos) << status.message;
    EXPECT_EQ(status.message.find(".new"), std::string::npos) << "the temporary name: " << status.message;
  }
  EXPECT_EQ(folder.Names(), std::set<std::string>{"file"});
}

// A player that holds the file open sharing reading and writing (not
// deletion) keeps it from being replaced: it is written in place, whole.
// One that shares reading only keeps its old bytes, an error naming it.
TEST(XmltvFile, AHolderThatSharesWritingGetsTheFileWrittenInPlace) {
  ScratchFolder folder;
  const std::string path = folder / "guide.xml";
  const std::string document = "<?xml version=\"1.0\"?>\n<tv>\n" + std::string(3u << 20, 'x') + "</tv>\n";
  for (const testing::Sharing sharing : {testing::Sharing::kReadWrite, testing::Sharing::kRead}) {
    const bool writable = sharing == testing::Sharing::kReadWrite;
    SCOPED_TRACE(writable ? "read + write" : "read");
    WriteBytes(path, "<?xml version=\"1.0\"?>\n<tv>\nold old old old</tv>\n");
    const std::string old = ReadBytes(path);
    XmltvFileStatus status;
    {
      testing::FileHolder holder(path, sharing);
      ASSERT_TRUE(holder.Holding());
      HeldFileWait wait({}, {}, 50);
      status = WriteXmltvFile(path, document, {});
    }
    EXPECT_EQ(status.ok(), writable) << status.message;
    EXPECT_TRUE(ReadBytes(path) == (writable ? document : old)) << ReadBytes(path).size() << " bytes";
    if (!writable) {
      EXPECT_EQ(status.message.rfind(Utf8ToSjis(FullPath(path)) + ": ", 0), 0u) << status.message;
    }
    EXPECT_EQ(folder.Names(), std::set<std::string>{"guide.xml"});
  }
}

}  // namespace
}  // namespace mimozabs
