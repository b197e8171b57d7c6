// The station tables in the host's folder: the conversion table TableTV
// ("tvconvert.csv": station name as the listings write it, name the host
// uses) and the station data table TableTVChData ("tvchdata.csv": every
// station seen, with its channel number). Both keep their previous file
// under the extension ".old".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace mimozabs {

inline constexpr const char* kStationConversionFileName = "tvconvert.csv";
inline constexpr const char* kStationDataFileName = "tvchdata.csv";
inline constexpr const char* kStationBackupExtension = ".old";

// OldChannel, NewChannel.
std::vector<FieldDef> TableTVFields();
// A closed TableTV with backup ".old" and no file name.
TMemTable MakeTableTV();
// TVChannel, TVChannelNo, TVURL.
std::vector<FieldDef> TableTVChDataFields();
// A closed TableTVChData with backup ".old" and no file name.
TMemTable MakeTableTVChData();

// The twelve default pairs (old name, new name) in their order, Shift-JIS.
const std::vector<std::pair<std::string, std::string>>& DefaultConversions();

// Opens TableTV unless it is open, adds every default pair whose old name has
// no row yet (at the end, in the pairs' order), and closes the table, which
// writes its file. Rows that are there stay as they are.
TableStatus EnsureDefaultConversions(TMemTable& tableTV);

// NewChannel of the first row whose OldChannel is exactly `name`, when that
// row has a non-empty NewChannel; otherwise `name`. A closed table converts
// nothing. Does not move the table's cursor.
std::string ConvertStationName(const TMemTable& tableTV, std::string_view name);

// Opens TableTVChData unless it is open, appends every station of the page
// not yet in it (TVChannel the name, TVChannelNo characters 4 to 6 of the
// code at the same index), skipping names that are blank, and closes it
// (unless `close` is false: the table then stays open with its rows).
TableStatus RecordStations(TMemTable& tableTVChData, const std::vector<std::string>& stationNames,
                           const std::vector<std::string>& stationIds, bool close = true);

// The channel number of a station code as the station data table keeps it:
// its characters 4 to 6 (fewer, or none, when the code is shorter).
std::string_view ChannelNumberOfCode(std::string_view code);

// The site's station code of every station name a pass has seen (name after
// conversion, both Shift-JIS). The first code seen for a name stays, as the
// station data table keeps a station's first number.
using StationCodes = std::map<std::string, std::string, std::less<>>;

// Adds the page's stations (index-aligned names and codes) that `codes`
// does not hold yet; blank names are skipped.
void NoteStationCodes(StationCodes& codes, const std::vector<std::string>& stationNames,
                      const std::vector<std::string>& stationIds);

}  // namespace mimozabs
