// TableMas: the programme table of one pass. Its file is the intermediate file
// "mimozabsd.dat" in the temporary folder; it keeps no backup.
#pragma once

#include "store/table.h"

namespace mimozabs {

// Name of the intermediate file in the temporary folder.
inline constexpr const char* kIntermediateFileName = "mimozabsd.dat";

// The ten fields of a programme row, in column order: StartDateTime,
// TVChannel, EndDateTime, Title, Memo, Categorie, url, GCODE, flag, Filler.
std::vector<FieldDef> TableMasFields();

// A closed programme table with those fields and no file name.
TMemTable MakeTableMas();

}  // namespace mimozabs
