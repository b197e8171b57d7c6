#include "store/merge.h"

#include "core/pump_timer.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/paths.h"
#include "store/replacement_file.h"

namespace mimozabs {
namespace {

const std::string& HeaderMark() {
  static const std::string mark = Sj(u8"\"開始時間\",\"チャンネル\"");
  return mark;
}

MergeResult IoFailure(std::size_t rowsMerged, std::error_code error, const std::string& path) {
  MergeResult result;
  result.rowsMerged = rowsMerged;
  result.outcome = MergeResult::Outcome::kIoFailed;
  result.error = error;
  result.message = FileErrorText(path, error);
  return result;
}

MergeResult ReadOnlyFailure(std::size_t rowsMerged, const std::string& path) {
  static const std::string reason = Sj(u8": 読み取り専用のため書き込みません");
  MergeResult result;
  result.rowsMerged = rowsMerged;
  result.outcome = MergeResult::Outcome::kIoFailed;
  result.error = std::make_error_code(std::errc::permission_denied);
  result.message = Utf8ToSjis(FullPath(path)) + reason;
  return result;
}

MergeResult OpenFailure(std::size_t rowsMerged, std::error_code error) {
  MergeResult result;
  result.rowsMerged = rowsMerged;
  result.outcome = MergeResult::Outcome::kOpenFailed;
  result.error = error ? error : std::make_error_code(std::errc::io_error);
  return result;
}

}  // namespace

std::string DataFileName(const std::string& hostFolder, int n) {
  return JoinPath(hostFolder, "tvdata" + std::to_string(n) + ".csv");
}

MergeResult MergeIntoDataSets(const std::string& hostFolder, const std::string& intermediateFile,
                              const HostSettings& settings, int dataSetCount, TransportFlags& flags,
                              PassView& view) {
  static const std::string labelStart = Sj(u8"データセット");
  static const std::string labelEnd = Sj(u8"マージ中...");
  const std::string& mark = HeaderMark();
  std::string line;
  std::size_t rowsMerged = 0;

  for (int n = 0; n < dataSetCount && !flags.StopRequested; ++n) {
    const std::string dataFile = DataFileName(hostFolder, n);
    flags.SkipRequested = false;
    if (!settings.DataSetTakesBS(n) || !FileExists(intermediateFile)) {
      view.ProcessPendingMessages();
      continue;
    }
    view.SetDetailText(labelStart + std::to_string(n) + labelEnd);

    TextReader input;
    if (!OpenTextForRead(input, intermediateFile)) return OpenFailure(rowsMerged, input.error());
    bool haveLine = input.ReadLine(line);
    if (!haveLine) {
      if (input.error()) return IoFailure(rowsMerged, input.error(), intermediateFile);
      input.Close();  // an empty intermediate file: nothing to add
      view.ProcessPendingMessages();
      continue;
    }

    PumpTimer pump(view);
    // A file marked read-only is never written, though the system (or Wine)
    // might let a rename replace it.
    if (IsMarkedReadOnly(dataFile)) return ReadOnlyFailure(rowsMerged, dataFile);
    // A data file whose in-place rewrite an earlier pass left cut short is
    // mended before its lines are read.
    if (std::error_code e = RepairInterruptedRewrite(dataFile, [&pump] { pump.Pump(); })) {
      return IoFailure(rowsMerged, e, dataFile);
    }

    bool pendingHeader = true;
    const bool existed = FileExists(dataFile);
    TextReader old;
    if (existed) {
      pendingHeader = false;
      if (!OpenTextForRead(old, dataFile)) return OpenFailure(rowsMerged, old.error());
    }
    ReplacementFile output([&pump] { pump.Pump(); });
    if (std::error_code e = output.Open(dataFile)) return OpenFailure(rowsMerged, e);

    if (existed) {
      // The old lines are copied without looking at the flags; the window
      // is still kept alive through a long data file.
      std::string oldLine;
      while (old.ReadLine(oldLine)) {
        if (!output.WriteLine(oldLine)) break;
        pump.Tick();
      }
      if (old.error()) return IoFailure(rowsMerged, old.error(), dataFile);
      if (output.error()) return IoFailure(rowsMerged, output.error(), dataFile);
      old.Close();
    }

    std::size_t rows = 0;
    while (haveLine && !flags.StopRequested && !flags.SkipRequested) {
      const bool header = line.find(mark) != std::string::npos;
      if (pendingHeader || !header) {
        if (!output.WriteLine(line)) return IoFailure(rowsMerged, output.error(), dataFile);
        pendingHeader = false;
        if (!header) ++rows;
      }
      view.ProcessPendingMessagesBetweenItems();
      haveLine = input.ReadLine(line);
    }
    if (input.error()) return IoFailure(rowsMerged, input.error(), intermediateFile);

    if (std::error_code e = output.Commit()) {
      // A holder that allows writing but not replacing (most readers): the
      // same bytes are written into the file in place. A stop pressed while
      // the rename was retried ends the merge with the old file whole.
      if (!output.RenameRefused()) return IoFailure(rowsMerged, e, dataFile);
      if (flags.StopRequested) break;
      if ((e = output.CommitInPlace())) return IoFailure(rowsMerged, e, dataFile);
    }
    rowsMerged += rows;
    input.Close();
    view.ProcessPendingMessages();
  }

  // A file that cannot be deleted stays; the next pass deletes it before it
  // parses, and every row has reached its data files.
  if (FileExists(intermediateFile)) (void)RemoveFile(intermediateFile);
  view.SetDetailText("");
  MergeResult result;
  result.rowsMerged = rowsMerged;
  result.outcome = flags.StopRequested ? MergeResult::Outcome::kStopped : MergeResult::Outcome::kCompleted;
  return result;
}

}  // namespace mimozabs
