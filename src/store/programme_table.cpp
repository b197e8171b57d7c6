/*
 * Defines the columns of the programme table and makes a table from them.
 */
#include "store/programme_table.h"

#include "platform/codec.h"

namespace mimozabs {

std::vector<FieldDef> TableMasFields() {
  return {
      {"StartDateTime", FieldKind::kDateTime, 0, Sj(u8"開始時間")},
      {"TVChannel", FieldKind::kText, 256, Sj(u8"チャンネル")},
      {"EndDateTime", FieldKind::kDateTime, 0, Sj(u8"終了時間")},
      {"Title", FieldKind::kText, 256, Sj(u8"番組名")},
      {"Memo", FieldKind::kText, 4096, Sj(u8"内容")},
      {"Categorie", FieldKind::kInteger, 0, Sj(u8"カテゴリー")},
      {"url", FieldKind::kText, 255, "URL"},
      {"GCODE", FieldKind::kText, 20, ""},
      {"flag", FieldKind::kInteger, 0, Sj(u8"予備")},
      {"Filler", FieldKind::kCalculated, 255, Sj(u8"予備")},
  };
}

TMemTable MakeTableMas() { return TMemTable(TableMasFields()); }

}  // namespace mimozabs
