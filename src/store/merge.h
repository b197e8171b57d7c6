// MergeIntoDataSets: appends the programme rows of the intermediate file to
// the data file "tvdata" + n + ".csv" of every host data set that takes BS.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/host_settings.h"
#include "core/pass_view.h"

namespace mimozabs {

struct MergeResult {
  enum class Outcome {
    kCompleted,   // every data set done; the intermediate file is deleted
    kStopped,     // StopRequested ended the merge; the intermediate file is deleted
    kOpenFailed,  // a file could not be opened (the first failure was an open)
    kIoFailed,    // a read, write, flush, sync or rename failed (the first failure)
  };
  Outcome outcome = Outcome::kCompleted;
  // Every failure, one log line each (Shift-JIS: the file's whole path and
  // the reason), in the order met; also a torn data file left alone. The
  // outcome is the first one's.
  std::vector<std::string> errors;
  // Programme rows (header lines not counted) that reached a data file whose
  // new content was committed, summed over the data sets.
  std::size_t rowsMerged = 0;
};

// The data file of data set n in the host folder: hostFolder + "tvdata" + n + ".csv".
std::string DataFileName(const std::string& hostFolder, int n);

// For n = 0 .. dataSetCount - 1 while StopRequested is not set: clears
// SkipRequested; mends the data file when an earlier pass was cut off while
// writing it in place (whether or not the data set takes BS now; one that
// the host changed since is left alone, an error line); when data set n
// takes BS and the intermediate file holds
// anything, writes the data file's old lines and then the intermediate
// file's lines (its header line only into a data file that did not exist) to
// a new file beside the data file, flushes it to the disk and renames it over
// the data file, which keeps its permissions, then syncs the folder. StopRequested and SkipRequested
// are tested before each line of the intermediate file; a stop or skip keeps
// the rows copied so far. Every line written ends in CR LF. A failure of a
// data file leaves it exactly as it was, is one entry of `errors`, and the
// merge goes on with the next data set; one of the intermediate file ends
// the merge. The intermediate file is deleted at the end unless something
// failed (one that cannot be deleted stays, unreported: the next pass
// deletes it), and the detail label cleared.
MergeResult MergeIntoDataSets(const std::string& hostFolder, const std::string& intermediateFile,
                              const HostSettings& settings, int dataSetCount, TransportFlags& flags,
                              PassView& view);

}  // namespace mimozabs
