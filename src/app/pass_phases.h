// The phases that a pass runs, in order. The engine's implementation calls the
// station tables, the download, the parse pass and the merge; tests fake them.
#pragma once

namespace mimozabs {

class PassPhases {
 public:
  virtual ~PassPhases() = default;
  virtual void EnsureDefaultConversions() = 0;
  virtual void PurgeCache() = 0;
  virtual void DownloadCharts() = 0;
  virtual void ParseChartPages() = 0;
  virtual void MergeIntoDataSets() = 0;
  // Closes the station conversion table and the programme table if open.
  virtual void CloseTables() = 0;
};

}  // namespace mimozabs
