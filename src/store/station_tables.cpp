/*
 * Keeps two station lists as in-memory tables: one translates listing names into the host's names,
 * the other collects the stations seen with their channel numbers. Both are built closed; the
 * functions that add rows open them when needed, append only names that Locate does not find, and
 * normally close them again to write the file. Converting a name only reads, so the conversion
 * table has to be open by then.
 */
#include "store/station_tables.h"

#include "platform/codec.h"

namespace mimozabs {

std::vector<FieldDef> TableTVFields() {
  return {
      {"OldChannel", FieldKind::kText, 256, Sj(u8"元のTV局名")},
      {"NewChannel", FieldKind::kText, 256, Sj(u8"新しいTV局名")},
  };
}

TMemTable MakeTableTV() {
  TMemTable table(TableTVFields());
  table.SetBackupExtension(kStationBackupExtension);
  return table;
}

std::vector<FieldDef> TableTVChDataFields() {
  return {
      {"TVChannel", FieldKind::kText, 256, ""},
      {"TVChannelNo", FieldKind::kText, 16, ""},
      {"TVURL", FieldKind::kText, 255, ""},
  };
}

TMemTable MakeTableTVChData() {
  TMemTable table(TableTVChDataFields());
  table.SetBackupExtension(kStationBackupExtension);
  return table;
}

const std::vector<std::pair<std::string, std::string>>& DefaultConversions() {
  static const std::vector<std::pair<std::string, std::string>> pairs = {
      {Sj(u8"ＮＨＫ ＢＳ ｈｉ"), Sj(u8"NHKハイビジョン")},
      {Sj(u8"スター・チャンネル"), Sj(u8"スターCH")},
      {Sj(u8"ＢＳーｉ"), Sj(u8"BS-i")},
      {Sj(u8"ＢＳジャパン"), Sj(u8"BSジャパン")},
      {Sj(u8"ＢＳフジ"), Sj(u8"BSフジ")},
      {Sj(u8"ＢＳ朝日"), Sj(u8"BS朝日")},
      {Sj(u8"ＢＳ日テレ"), Sj(u8"BS日テレ")},
      {Sj(u8"ＮＨＫ ＢＳ１"), Sj(u8"ＮＨＫ衛星第一")},
      {Sj(u8"ＮＨＫ ＢＳ２"), Sj(u8"ＮＨＫ衛星第二")},
      {Sj(u8"ＢＳ１１"), Sj(u8"BSイレブン")},
      {Sj(u8"ＴｗｅｌｌＶ"), Sj(u8"トゥエルビ")},
      {Sj(u8"ウェザーニュース"), Sj(u8"ウェザーニュース")},
  };
  return pairs;
}

TableStatus EnsureDefaultConversions(TMemTable& tableTV) {
  if (!tableTV.Active()) {
    TableStatus opened = tableTV.Open();
    // A failed open returns without a Close, so no default is added to a table that was only
    // partly read.
    if (!opened.ok()) return opened;
  }
  for (const auto& [oldName, newName] : DefaultConversions()) {
    if (tableTV.Locate("OldChannel", oldName)) continue;
    tableTV.Append();
    tableTV.SetText("OldChannel", oldName);
    tableTV.SetText("NewChannel", newName);
    tableTV.Post();
  }
  // The close runs even when no pair was missing, and its failure is the result of the whole call.
  return tableTV.Close();
}

std::string ConvertStationName(const TMemTable& tableTV, std::string_view name) {
  if (!tableTV.Active()) return std::string(name);
  const int oldField = tableTV.FieldIndex("OldChannel");
  const int newField = tableTV.FieldIndex("NewChannel");
  // Rows are walked by index because Locate would move the cursor and cancel a pending edit.
  for (std::size_t i = 0; i < tableTV.RecordCount(); ++i) {
    const Row& row = tableTV.RowAt(i);
    const auto* oldName = std::get_if<std::string>(&row[static_cast<std::size_t>(oldField)]);
    if (oldName == nullptr || *oldName != name) continue;
    const auto* newName = std::get_if<std::string>(&row[static_cast<std::size_t>(newField)]);
    if (newName != nullptr && !newName->empty()) return *newName;
    // The first matching row decides: if its new name is empty, later rows with the same old name
    // are not tried.
    return std::string(name);
  }
  return std::string(name);
}

namespace {

// Blank after removing leading and trailing blanks and control characters.
bool IsBlank(std::string_view text) {
  // Without the unsigned cast, Shift-JIS bytes from 0x80 up could be negative and count as blank.
  for (const char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace

TableStatus RecordStations(TMemTable& tableTVChData, const std::vector<std::string>& stationNames,
                           const std::vector<std::string>& stationIds, bool close) {
  if (!tableTVChData.Active()) {
    TableStatus opened = tableTVChData.Open();
    if (!opened.ok()) return opened;
  }
  for (std::size_t i = 0; i < stationNames.size(); ++i) {
    const std::string& name = stationNames[i];
    if (IsBlank(name)) continue;
    if (tableTVChData.Locate("TVChannel", name)) continue;  // the row stays as it is
    // A name with no id at its index is still recorded, with an empty channel number.
    const std::string_view id = i < stationIds.size() ? std::string_view(stationIds[i]) : std::string_view();
    tableTVChData.Append();
    tableTVChData.SetText("TVChannel", name);
    tableTVChData.SetText("TVChannelNo", ChannelNumberOfCode(id));
    // Once posted, the row is found by the next Locate, so a name listed twice gets one row with
    // its first number.
    tableTVChData.Post();
  }
  if (!close) return {};
  return tableTVChData.Close();
}

std::string_view ChannelNumberOfCode(std::string_view code) {
  // "1234567" gives "456", "1234" gives "4" and "123" gives nothing. The result points into the
  // caller's bytes.
  return code.size() > 3 ? code.substr(3, 3) : std::string_view();
}

void NoteStationCodes(StationCodes& codes, const std::vector<std::string>& stationNames,
                      const std::vector<std::string>& stationIds) {
  for (std::size_t i = 0; i < stationNames.size(); ++i) {
    if (IsBlank(stationNames[i])) continue;
    // The first entry wins even when its code is empty; a later code for that name does not
    // replace it.
    codes.try_emplace(stationNames[i], i < stationIds.size() ? stationIds[i] : std::string());
  }
}

}  // namespace mimozabs
