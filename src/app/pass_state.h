// The state that the phases of one pass share, owned by the controller.
#pragma once

#include <string>
#include <vector>

#include "core/pass_view.h"
#include "platform/clock.h"

namespace mimozabs {

struct PassState {
  // The host's data folder (file-system path, no trailing "/"); the page
  // cache lives below it.
  std::string DataDir;
  // Cache pages fetched, or tried, in this pass, in the order they were handled.
  std::vector<std::string> FetchedPages;
  int DataSetCount = 0;
  Date FirstDay{};
  Date LastDay{};
  // Start of the last fetch; the epoch counts as long ago.
  LocalMillis LastFetchTime{};
  TransportFlags Flags;
};

}  // namespace mimozabs
