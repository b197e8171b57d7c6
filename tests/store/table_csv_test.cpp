// The table CSV form, both directions, on bytes in memory.
#include <gtest/gtest.h>

#include "platform/codec.h"
#include "store/programme_table.h"
#include "store/station_tables.h"
#include "store/table.h"

namespace mimozabs {
namespace {

using namespace std::chrono;

// Pins down the bytes TMemTable writes as CSV and what it makes of bytes it reads, with everything
// held in memory. The write tests compare against expected text spelled out by hand, the round
// trip feeds one table's output into a second, and the read tests pass in hand-made files. Text is
// Shift_JIS, made from UTF-8 literals by Sj. LoadFromCsv returns a status, and a bad cell's
// message carries the file name given to the call and the line number.
DateTime At(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
  return DateTime{local_days{year{y} / month{m} / day{d}}} + hours{hh} + minutes{mm} + seconds{ss};
}

// Every title is followed by a comma, the last one included. The final two titles are the same on
// purpose: flag and Filler share one, so a reader must tell them apart by order.
std::string MasHeader() {
  return Sj(u8"\"開始時間\",\"チャンネル\",\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"URL\","
            u8"\"GCODE\",\"予備\",\"予備\",\r\n");
}

TMemTable OpenMas() {
  TMemTable t = MakeTableMas();
  // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
  // function that returns a table.
  EXPECT_TRUE(t.Open().ok());
  return t;
}

TEST(TableCsvWrite, ProgrammeRowsByteForByte) {
  TMemTable t = OpenMas();
  t.Append();
  // Midnight is written as the date alone, "26/12/2008", while the end at 00:30 below gets its
  // full time with seconds.
  t.SetDateTime("StartDateTime", At(2008, 12, 26));
  t.SetText("TVChannel", Sj(u8"BS朝日"));
  t.SetDateTime("EndDateTime", At(2008, 12, 26, 0, 30));
  t.SetText("Title", "100%");
  // Covers three escapes at once: CR becomes %c, LF becomes %n and a quote is doubled, so the cell
  // reads a%c%nb""c"".
  t.SetText("Memo", "a\r\nb\"c\"");
  t.SetInteger("Categorie", 4);
  t.SetText("Url", "http://x/");
  t.SetText("GCODE", "");
  // Filler keeps no value even when it is set, so its cell has no quotes. GCODE above, set to the
  // same empty text, is written as a quoted empty cell.
  t.SetText("Filler", "");
  t.SetInteger("Flag", 536870913);
  t.Post();
  t.Append();
  // Only two fields are set. The others must come out as nothing between commas, which is how the
  // form tells a null field from empty text.
  t.SetDateTime("StartDateTime", At(2008, 12, 25, 21));
  t.SetInteger("Categorie", -7);
  t.Post();

  const std::string expected =
      MasHeader() + "\"26/12/2008\"," + Sj(u8"\"BS朝日\"") +
      ",\"26/12/2008 00:30:00\",\"100%%\",\"a%c%nb\"\"c\"\"\",\"4\",\"http://x/\",\"\",\"536870913\",,\r\n"
      "\"25/12/2008 21:00:00\",,,,,\"-7\",,,,,\r\n";
  EXPECT_EQ(t.SaveToCsv(), expected);
}

TEST(TableCsvWrite, EmptyTableIsHeaderAlone) {
  TMemTable t = OpenMas();
  EXPECT_EQ(t.SaveToCsv(), MasHeader());
  TMemTable back = MakeTableMas();
  // The table is loaded without being opened first, and a header with no rows is a success.
  ASSERT_TRUE(back.LoadFromCsv(MasHeader(), "mimozabsd.dat").ok());
  EXPECT_EQ(back.RecordCount(), 0u);
  EXPECT_TRUE(back.Bof());
  EXPECT_TRUE(back.Eof());
}

TEST(TableCsvWrite, NulAndPercentEscapesAreOnePass) {
  TMemTable t = OpenMas();
  t.Append();
  // The length is given because the literal holds a NUL that would otherwise end it. One pass
  // turns % into %% and NUL into %0; escaping NUL first and doubling percent signs afterwards
  // would turn that %0 into %%0.
  t.SetText("Title", std::string("%0\0%n%", 6));
  t.Post();
  const std::string csv = t.SaveToCsv();
  EXPECT_NE(csv.find("\"%%0%0%%n%%\""), std::string::npos) << csv;
}

// The form in pieces is the same bytes, cut at line ends, whatever the piece
// size; a writer that answers false gets no further piece.
TEST(TableCsvWrite, PiecesAreWholeLinesOfTheSameBytes) {
  TMemTable t = OpenMas();
  for (int i = 0; i < 50; ++i) {
    t.Append();
    t.SetDateTime("StartDateTime", At(2024, 1, 5, i % 24, i));
    // Every title ends in characters that need escaping, until the 255-byte field cuts the tail
    // off from i = 37 on (259 x's).
    t.SetText("Title", std::string(static_cast<std::size_t>(i * 7), 'x') + "%\"");
    t.SetInteger("Categorie", i);
    t.Post();
  }
  const std::string whole = t.SaveToCsv();
  // One byte forces a cut after every line, and twice the whole size leaves room for everything in
  // one piece.
  for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{100}, std::size_t{4096}, whole.size() * 2}) {
    SCOPED_TRACE(pieceBytes);
    std::string joined;
    std::size_t pieces = 0;
    t.WriteCsv(
        [&](std::string_view piece) {
          // The size is tested first, since size() - 2 would wrap around on a shorter piece and
          // make substr throw.
          EXPECT_TRUE(piece.size() >= 2 && piece.substr(piece.size() - 2) == "\r\n");
          joined.append(piece);
          ++pieces;
          return true;
        },
        pieceBytes);
    EXPECT_EQ(joined, whole);
    if (pieceBytes == 1) {
      EXPECT_EQ(pieces, 51u);  // the header, then every row alone
    }
  }
  std::size_t calls = 0;
  // The writer answers true, true, false, so the count must stop at 3; a fourth call would mean
  // the false was ignored.
  t.WriteCsv([&](std::string_view) { return ++calls < 3; }, 1);
  EXPECT_EQ(calls, 3u);
}

TEST(TableCsvRoundTrip, EveryValueSurvivesAReopen) {
  TMemTable t = OpenMas();
  // Mixes real control characters with the literal text %c%n%0, which must not come back as CR, LF
  // and NUL. In Shift_JIS 表 and ソ end in the byte 5C, the ASCII backslash, so byte-wise escape
  // handling would damage them. The length 9 covers the first literal exactly.
  const std::string nasty = std::string("\"q\" 100% ", 9) + std::string(1, '\0') + "\r\n%c%n%0" +
                            Sj(u8"表示ソ") + ",";
  t.Append();
  t.SetDateTime("StartDateTime", At(2024, 1, 5, 12, 34, 56));
  t.SetText("TVChannel", Sj(u8"ＢＳーｉ"));
  t.SetText("Title", nasty);
  t.SetText("GCODE", "");
  t.SetInteger("Categorie", std::numeric_limits<std::int32_t>::min());
  t.SetInteger("flag", 536870912);
  t.Post();
  // This row is written as ten bare commas, so it is still a row when read back, unlike a blank
  // line, which is skipped.
  t.Append();  // a row with every field empty
  t.Post();

  TMemTable back = MakeTableMas();
  ASSERT_TRUE(back.LoadFromCsv(t.SaveToCsv(), "x").ok());
  ASSERT_EQ(back.RecordCount(), 2u);
  back.First();
  EXPECT_EQ(back.AsDateTime("StartDateTime"), At(2024, 1, 5, 12, 34, 56));
  EXPECT_EQ(back.AsText("TVChannel"), Sj(u8"ＢＳーｉ"));
  EXPECT_EQ(back.AsText("Title"), nasty);
  EXPECT_FALSE(back.IsNull("GCODE"));
  EXPECT_EQ(back.AsText("GCODE"), "");
  EXPECT_TRUE(back.IsNull("url"));
  EXPECT_EQ(back.AsInteger("Categorie"), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(back.AsInteger("flag"), 536870912);
  EXPECT_TRUE(back.IsNull("Filler"));
  back.Next();
  for (const auto& f : back.Fields()) EXPECT_TRUE(back.IsNull(f.name)) << f.name;
  EXPECT_EQ(back.SaveToCsv(), t.SaveToCsv());
}

TEST(TableCsvRead, MidnightReadsBackAsMidnight) {
  TMemTable t = MakeTableMas();
  // Dates are day first, so 1/2/2009 is 1 February. Single digits and a missing seconds part are
  // accepted. Loading leaves the cursor on the first row, so no First() is needed.
  ASSERT_TRUE(t.LoadFromCsv(MasHeader() + "\"26/12/2008\",\r\n\"1/2/2009 5:07\",\r\n", "f").ok());
  ASSERT_EQ(t.RecordCount(), 2u);
  EXPECT_EQ(t.AsDateTime("StartDateTime"), At(2008, 12, 26));
  t.Next();
  EXPECT_EQ(t.AsDateTime("StartDateTime"), At(2009, 2, 1, 5, 7));
}

// Cells outside quotes, missing and extra cells, LF-only and NUL-split lines,
// empty lines, unknown and reordered columns.
TEST(TableCsvRead, HandEditedStationFile) {
  TMemTable t = MakeTableTVChData();
  using namespace std::string_literals;
  // The s suffix covers the whole joined literal and keeps the NUL inside it, which splits 104 and
  // C into two rows. Only quoted text counts: the bare 103 reads as null and the junk around 105
  // is dropped. An unclosed quote runs to the line end, giving a"b. The blank line adds no row, so
  // six remain.
  const std::string file =
      "\"tvchannelno\",\"Unknown\",\"TVChannel\"\n"
      "\n"
      "\"101\",\"zz\",\"A\",\"extra\",\"more\",\n"
      "103,\"zz\",\"B\"\r"
      "\"104\"\0\"C\"\r\n"s
      "junk\"105\",junk\"zz\",\"D\"junk\r\n"
      "\"a\"\"b\r\n";
  ASSERT_TRUE(t.LoadFromCsv(file, "tvchdata.csv").ok());
  ASSERT_EQ(t.RecordCount(), 6u);
  struct Want {
    const char* channel;
    const char* number;
  };
  const Want wants[] = {{"A", "101"}, {"B", nullptr}, {nullptr, "104"}, {nullptr, "C"},
                        {"D", "105"}, {nullptr, "a\"b"}};
  t.First();
  for (const Want& w : wants) {
    if (w.channel) EXPECT_EQ(t.AsText("TVChannel"), w.channel); else EXPECT_TRUE(t.IsNull("TVChannel"));
    if (w.number) EXPECT_EQ(t.AsText("TVChannelNo"), w.number); else EXPECT_TRUE(t.IsNull("TVChannelNo"));
    // No column of the file names TVURL, so it stays null in every row.
    EXPECT_TRUE(t.IsNull("TVURL"));
    t.Next();
  }
}

TEST(TableCsvRead, HeaderTitlesIgnoreCaseAndShareDuplicates) {
  // Both "予備" columns: the first goes to flag, the second to Filler; an
  // empty header cell takes the field at its position.
  TMemTable t = MakeTableMas();
  const std::string file = Sj(u8"\"開始時間\",,\"終了時間\",\"番組名\",\"内容\",\"カテゴリー\",\"url\","
                              u8"\"gcode\",\"予備\",\"予備\",\r\n") +
                           "\"26/12/2008\",\"ch\",,,,,\"u\",\"g\",\"7\",\"ignored\",\r\n";
  ASSERT_TRUE(t.LoadFromCsv(file, "f").ok());
  EXPECT_EQ(t.AsText("TVChannel"), "ch");
  EXPECT_EQ(t.AsText("url"), "u");
  EXPECT_EQ(t.AsText("GCODE"), "g");
  // The first of the twin columns supplies 7, and the second must not overwrite it.
  EXPECT_EQ(t.AsInteger("flag"), 7);
  EXPECT_TRUE(t.IsNull("Filler"));
}

TEST(TableCsvRead, TitleCaseFoldingLeavesDoubleByteCharactersAlone) {
  // "ア" is 83 41 and "ャ" is 83 61: folding the trail byte would confuse them.
  TMemTable t(std::vector<FieldDef>{{"a", FieldKind::kText, 10, Sj(u8"ア")}});
  ASSERT_TRUE(t.LoadFromCsv(Sj(u8"\"ャ\",\r\n\"x\",\r\n"), "f").ok());
  EXPECT_TRUE(t.IsNull("a"));
}

TEST(TableCsvRead, TextIsCutAtTheFieldSizeOnACharacterBoundary) {
  TMemTable t(std::vector<FieldDef>{{"a", FieldKind::kText, 5, "a"}});
  // The cell is six bytes in Shift_JIS, 2 + 2 + 2. Five would split い, so four are kept.
  ASSERT_TRUE(t.LoadFromCsv(Sj(u8"\"a\",\r\n\"abあい\",\r\n"), "f").ok());
  EXPECT_EQ(t.AsText("a"), Sj(u8"abあ"));
}

// One faulty row and the error it must give. The name becomes part of the test's name, so it may
// hold only letters and digits.
struct BadCell {
  const char* name;
  std::string row;
  TableErrc error;
};

class TableCsvBadCell : public ::testing::TestWithParam<BadCell> {};

TEST_P(TableCsvBadCell, StopsWithFileAndLineRowsBeforeStay) {
  TMemTable t = MakeTableMas();
  const std::string good = "\"26/12/2008\",\"ok\",\r\n";
  const std::string file = MasHeader() + good + "\r\n" + good + GetParam().row + "\r\n" + good;
  const TableStatus status = t.LoadFromCsv(file, "/host/mimozabsd.dat");
  EXPECT_EQ(status.error, make_error_code(GetParam().error));
  EXPECT_NE(status.message.find("/host/mimozabsd.dat 5"), std::string::npos) << status.message;
  EXPECT_TRUE(t.Active());
  EXPECT_EQ(t.RecordCount(), 2u);
}

// Five leading commas put the cell in the sixth column, Categorie. 2147483648 is one above the
// largest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cells, TableCsvBadCell,
    ::testing::Values(BadCell{"Letters", ",,,,,\"abc\",", TableErrc::bad_integer},
                      BadCell{"TooLarge", ",,,,,\"2147483648\",", TableErrc::bad_integer},
                      BadCell{"HalfNumber", ",,,,,\"12x\",", TableErrc::bad_integer},
                      BadCell{"NoDate", "\"tomorrow\",", TableErrc::bad_date_time},
                      BadCell{"Feb30", "\"30/02/2009\",", TableErrc::bad_date_time},
                      BadCell{"Hour24", "\"01/02/2009 24:00:00\",", TableErrc::bad_date_time},
                      BadCell{"IsoForm", "\"2009-02-01\",", TableErrc::bad_date_time}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(TableCsvRead, NothingAtAllIsAnEmptyTable) {
  // The last input is a lone header with an unknown title; like no bytes and blank lines, it loads
  // without error.
  for (const std::string_view bytes : {std::string_view(), std::string_view("\r\n\r\n"),
                                       std::string_view("\"x\"")}) {
    TMemTable t = MakeTableMas();
    EXPECT_TRUE(t.LoadFromCsv(bytes, "f").ok());
    EXPECT_EQ(t.RecordCount(), 0u);
  }
}

}  // namespace
}  // namespace mimozabs
