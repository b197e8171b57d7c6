// The in-memory table: fields, cursor, editing, search and sort.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/codec.h"
#include "store/programme_table.h"
#include "store/table.h"

namespace mimozabs {
namespace {

using namespace std::chrono;

// Exercises TMemTable directly: setting and reading fields, moving the cursor, editing, searching
// and sorting. Values can be set only between Append or Edit and the Post or Cancel that ends it.
// AddRow wraps that sequence for the tests, and Titles reads the rows back in their present order
// as the usual check. Titles moves the cursor, so a test that cares about the position looks at it
// first.
DateTime At(int hh, int mm = 0) {
  return DateTime{local_days{year{2009} / 7 / 13}} + hours{hh} + minutes{mm};
}

TMemTable OpenMas() {
  TMemTable t = MakeTableMas();
  EXPECT_TRUE(t.Open().ok());
  return t;
}

// A null channel or a missing start leaves that field null, which the sort test needs to set apart
// from empty text.
void AddRow(TMemTable& t, const char* channel, std::optional<DateTime> start, const char* title) {
  t.Append();
  if (channel != nullptr) t.SetText("TVChannel", channel);
  if (start) t.SetDateTime("StartDateTime", *start);
  t.SetText("Title", title);
  t.Post();
}

std::vector<std::string> Titles(TMemTable& t) {
  std::vector<std::string> out;
  t.First();
  // The loop below reads a row before it moves, so an empty table has to leave here.
  if (t.IsEmpty()) return out;
  do out.push_back(t.AsText("Title")); while (t.Next());
  return out;
}

TEST(TableFields, SetByNameIgnoresCaseAndKeepsAppendOrder) {
  TMemTable t = OpenMas();
  AddRow(t, "a", At(1), "one");
  t.Append();
  t.SetText("tvchannel", "b");
  t.SetText("TITLE", "two");
  t.SetInteger("FLAG", 5);
  t.SetText("filler", "ignored");
  t.Post();
  EXPECT_EQ(t.RecordCount(), 2u);
  // Positions count from 0, and Post leaves the cursor on the row just added.
  EXPECT_EQ(t.RecNo(), 1u);
  EXPECT_EQ(t.AsText("TVChannel"), "b");
  EXPECT_EQ(t.AsInteger("flag"), 5);
  EXPECT_TRUE(t.IsNull("Filler"));
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"one", "two"}));
}

TEST(TableFields, EmptyFieldDiffersFromEmptyText) {
  TMemTable t = OpenMas();
  t.Append();
  t.SetText("GCODE", "");
  t.Post();
  EXPECT_FALSE(t.IsNull("GCODE"));
  EXPECT_TRUE(t.IsNull("url"));
  // A null field reads as empty text too, so IsNull is the only way to tell them apart.
  EXPECT_EQ(t.AsText("url"), "");
  t.Edit();
  t.SetEmpty("GCODE");
  t.Post();
  EXPECT_TRUE(t.IsNull("GCODE"));
}

TEST(TableFields, MisuseThrows) {
  TMemTable t = OpenMas();
  EXPECT_THROW(t.SetText("Title", "x"), std::logic_error);  // not appending
  t.Append();
  EXPECT_THROW(t.SetText("NoSuchField", "x"), std::logic_error);
  // A text setter on a date field and an integer setter on a text field throw instead of
  // converting.
  EXPECT_THROW(t.SetText("StartDateTime", "x"), std::logic_error);
  EXPECT_THROW(t.SetInteger("Title", 1), std::logic_error);
  // The failed calls did not end the append; Cancel does, and drops the row.
  t.Cancel();
  EXPECT_EQ(t.RecordCount(), 0u);
  TMemTable closed = MakeTableMas();
  EXPECT_THROW(closed.Append(), std::logic_error);
}

struct CutCase {
  std::string text;
  std::size_t size;
  std::string want;
};

TEST(TableFields, TextIsCutNeverInsideADoubleByteCharacter) {
  // Kana here take two bytes, so a limit of 5 on three of them keeps two, or four bytes.
  const CutCase cases[] = {
      {Sj(u8"あいう"), 5, Sj(u8"あい")},
      {Sj(u8"あいう"), 4, Sj(u8"あい")},
      {Sj(u8"aあい"), 4, Sj(u8"aあ")},
      {Sj(u8"aｱあ"), 3, Sj(u8"aｱ")},  // half-width katakana is one byte
      {"abc", 3, "abc"},
      {"abc", 0, ""},
      {std::string("\x82", 1), 1, std::string("\x82", 1)},  // a lone lead byte at the end
  };
  for (const CutCase& c : cases) EXPECT_EQ(CutToBytes(c.text, c.size), c.want) << c.size;

  TMemTable t = OpenMas();
  t.Append();
  std::string longTitle;
  for (int i = 0; i < 200; ++i) longTitle += Sj(u8"番");
  // The one-byte x makes the limit reachable: 1 + 127 * 2 = 255. Without it the cut would stop at
  // 254.
  t.SetText("Title", "x" + longTitle);
  t.SetText("GCODE", std::string(30, 'g'));
  t.Post();
  EXPECT_EQ(t.AsText("Title").size(), 255u);
  EXPECT_EQ(t.AsText("GCODE"), std::string(20, 'g'));
}

TEST(TableCursor, PriorFromTheLastRowWalksToBeforeTheFirst) {
  TMemTable t = OpenMas();
  for (const char* title : {"a", "b", "c"}) AddRow(t, "x", At(1), title);
  t.Last();
  EXPECT_FALSE(t.Bof());
  std::string seen = t.AsText("Title");
  while (t.Prior()) seen += t.AsText("Title");
  // Prior returns false on the first row and leaves the cursor there, so each title is seen once.
  EXPECT_EQ(seen, "cba");
  EXPECT_TRUE(t.Bof());
  EXPECT_EQ(t.RecNo(), 0u);
  // From row 0 of three, two moves succeed and the third fails, which sets Eof.
  EXPECT_FALSE(t.Next() && t.Next() && t.Next());
  EXPECT_TRUE(t.Eof());
}

TEST(TableCursor, EmptyTableIsBeforeFirstAndAfterLast) {
  TMemTable t = OpenMas();
  t.Last();
  EXPECT_TRUE(t.Bof());
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Prior());
  // Reading a field with no current row gives null and does not throw.
  EXPECT_TRUE(t.IsNull("Title"));
  EXPECT_FALSE(t.Locate("Title", ""));
}

TEST(TableCursor, EditChangesTheCurrentRowOnly) {
  TMemTable t = OpenMas();
  for (const char* title : {"a", "b", "c"}) AddRow(t, "x", At(1), title);
  t.MoveTo(1);
  t.Edit();
  t.SetDateTime("EndDateTime", At(3));
  // Reads during an edit see the pending value before Post.
  EXPECT_EQ(t.AsDateTime("EndDateTime"), At(3));  // the row being edited
  t.Post();
  EXPECT_EQ(t.AsDateTime("EndDateTime"), At(3));
  t.First();
  EXPECT_EQ(t.AsDateTime("EndDateTime"), std::nullopt);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"a", "b", "c"}));
  t.MoveTo(1);
  t.Delete();
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"a", "c"}));
}

TEST(TableLocate, FirstExactMatchInCurrentOrder) {
  TMemTable t = OpenMas();
  AddRow(t, "BS", At(1), "1");
  AddRow(t, "bs", At(2), "2");
  AddRow(t, "bs", At(3), "3");
  // The cursor is on the last row here, so finding the second shows that the search starts from
  // the top. Case and trailing spaces both count in the comparison.
  EXPECT_TRUE(t.Locate("TVChannel", "bs"));
  EXPECT_EQ(t.AsText("Title"), "2");
  EXPECT_FALSE(t.Locate("TVChannel", "Bs"));
  EXPECT_FALSE(t.Locate("TVChannel", "bs "));
  EXPECT_TRUE(t.Locate("Title", "1"));
  EXPECT_EQ(t.RecNo(), 0u);
}

TEST(TableSort, StationThenStartStableEmptyFirst) {
  TMemTable t = OpenMas();
  AddRow(t, "b", At(5), "b5");
  AddRow(t, "a", At(9), "a9-first");
  AddRow(t, nullptr, At(1), "none");
  AddRow(t, "a", std::nullopt, "a-empty");
  AddRow(t, "a", At(9), "a9-second");
  AddRow(t, "", At(0), "emptytext");
  AddRow(t, "a", At(2), "a2");
  // Null sorts before empty text, and empty text before any other. The two rows at 9 have equal
  // keys and must keep the order they were added in.
  t.Sort("TVChannel;StartDateTime");
  // Sorting moves the cursor from the last added row to the first.
  EXPECT_EQ(t.RecNo(), 0u);
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"none", "emptytext", "a-empty", "a2", "a9-first",
                                                 "a9-second", "b5"}));
  EXPECT_THROW(t.Sort("TVChannel;Nope"), std::logic_error);
}

TEST(TableSort, TextOrderIsTheShiftJisByteOrder) {
  // 82A0 (あ) < 8341 (ア) < 92A9 (朝) < B1 (ｱ, one byte): byte order, not code points.
  TMemTable t = OpenMas();
  // Bytes must compare as unsigned: as signed values, those from 80 up would be negative and sort
  // before Z.
  const std::string names[] = {Sj(u8"ｱ"), Sj(u8"朝"), Sj(u8"ア"), Sj(u8"あ"), "Z", "a"};
  for (const auto& n : names) AddRow(t, n.c_str(), At(1), n.c_str());
  t.Sort("TVChannel");
  EXPECT_EQ(Titles(t), (std::vector<std::string>{"Z", "a", Sj(u8"あ"), Sj(u8"ア"), Sj(u8"朝"), Sj(u8"ｱ")}));
}

}  // namespace
}  // namespace mimozabs
