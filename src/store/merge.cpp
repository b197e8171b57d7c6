#include "store/merge.h"

#include "core/pump_timer.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/text_file.h"
#include "platform/paths.h"
#include "store/replacement_file.h"

namespace mimozabs {
namespace {

const std::string& HeaderMark() {
  static const std::string mark = Sj(u8"\"開始時間\",\"チャンネル\"");
  return mark;
}

const std::string& ReadOnlyReason() {
  static const std::string reason = Sj(u8": 読み取り専用のため書き込みません");
  return reason;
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
  static const std::string changedSince = Sj(u8": 書き込みが中断された後に変更されているため修復しません");
  const std::string& mark = HeaderMark();
  std::string line;
  MergeResult result;
  // A failure of one file: told once, and the merge goes on with the next
  // data set (or ends, for the intermediate file).
  const auto fail = [&result](MergeResult::Outcome outcome, std::string message) {
    if (result.errors.empty()) result.outcome = outcome;
    result.errors.push_back(std::move(message));
  };
  const auto openFailed = [&fail](std::error_code error, const std::string& path) {
    if (!error) error = std::make_error_code(std::errc::io_error);
    fail(MergeResult::Outcome::kOpenFailed, FileErrorText(path, error));
  };
  const auto ioFailed = [&fail](std::error_code error, const std::string& path) {
    fail(MergeResult::Outcome::kIoFailed, FileErrorText(path, error));
  };
  for (int n = 0; n < dataSetCount && !flags.StopRequested; ++n) {
    const std::string dataFile = DataFileName(hostFolder, n);
    flags.SkipRequested = false;
    PumpTimer pump(view);
    // A data file whose in-place write an earlier pass left cut short is
    // mended before anything else, with rows for it or not.
    if (FileExists(RewriteFileName(dataFile)) || FileExists(RewriteStateFileName(dataFile))) {
      // Not even mended while marked read-only: the kept copy waits.
      if (IsMarkedReadOnly(dataFile)) {
        fail(MergeResult::Outcome::kIoFailed, Utf8ToSjis(FullPath(dataFile)) + ReadOnlyReason());
        continue;
      }
      const RepairResult repair = RepairInterruptedRewrite(dataFile, [&pump] { pump.Pump(); });
      if (repair.error) {
        ioFailed(repair.error, dataFile);  // never merged into while torn
        continue;
      }
      if (repair.outcome == RepairResult::Outcome::kChangedSince) {
        fail(MergeResult::Outcome::kIoFailed, Utf8ToSjis(FullPath(dataFile)) + changedSince);
      }
    }
    if (!settings.DataSetTakesBS(n) || !FileExists(intermediateFile)) {
      view.ProcessPendingMessages();
      continue;
    }
    view.SetDetailText(labelStart + std::to_string(n) + labelEnd);

    TextReader input;
    bool opened = false;
    {
      // The program's own file: a scanner that holds it is waited for long.
      HeldFileBudget patient(kOwnFileHeldPatience);
      opened = OpenTextForRead(input, intermediateFile);
    }
    if (!opened) {
      openFailed(input.error(), intermediateFile);
      break;
    }
    bool haveLine = input.ReadLine(line);
    if (!haveLine) {
      if (input.error()) {
        ioFailed(input.error(), intermediateFile);
        break;
      }
      input.Close();  // an empty intermediate file: nothing to add
      view.ProcessPendingMessages();
      continue;
    }

    // A file marked read-only is never written, though the system (or Wine)
    // might let a rename replace it.
    if (IsMarkedReadOnly(dataFile)) {
      fail(MergeResult::Outcome::kIoFailed, Utf8ToSjis(FullPath(dataFile)) + ReadOnlyReason());
      continue;
    }

    bool pendingHeader = true;
    const bool existed = FileExists(dataFile);
    TextReader old;
    if (existed) {
      pendingHeader = false;
      if (!OpenTextForRead(old, dataFile)) {
        openFailed(old.error(), dataFile);
        continue;
      }
    }
    ReplacementFile output([&pump] { pump.Pump(); });
    if (std::error_code e = output.Open(dataFile)) {
      openFailed(e, dataFile);
      continue;
    }

    if (existed) {
      // The old lines are copied without looking at the flags; the window
      // is still kept alive through a long data file.
      std::string oldLine;
      while (old.ReadLine(oldLine)) {
        if (!output.WriteLine(oldLine)) break;
        pump.Tick();
      }
      if (old.error() || output.error()) {
        ioFailed(old.error() ? old.error() : output.error(), dataFile);
        continue;
      }
      old.Close();
    }

    std::size_t rows = 0;
    bool written = true;
    while (haveLine && !flags.StopRequested && !flags.SkipRequested) {
      const bool header = line.find(mark) != std::string::npos;
      if (pendingHeader || !header) {
        if (!output.WriteLine(line)) {
          written = false;
          break;
        }
        pendingHeader = false;
        if (!header) ++rows;
      }
      view.ProcessPendingMessagesBetweenItems();
      haveLine = input.ReadLine(line);
    }
    if (!written) {
      ioFailed(output.error(), dataFile);
      continue;
    }
    if (input.error()) {
      ioFailed(input.error(), intermediateFile);
      break;
    }

    if (std::error_code e = output.Commit()) {
      // A holder that allows writing but not replacing (most readers): the
      // same bytes are written into the file in place. A stop pressed while
      // the rename was retried ends the merge with the old file whole.
      if (!output.RenameRefused()) {
        ioFailed(e, dataFile);
        continue;
      }
      if (flags.StopRequested) break;
      if ((e = output.CommitInPlace())) {
        ioFailed(e, dataFile);
        continue;
      }
    }
    result.rowsMerged += rows;
    input.Close();
    view.ProcessPendingMessages();
  }

  // A file that cannot be deleted stays; the next pass deletes it before it
  // parses, and every row has reached its data files.
  if (result.errors.empty() && FileExists(intermediateFile)) (void)RemoveFile(intermediateFile);
  view.SetDetailText("");
  if (result.errors.empty() && flags.StopRequested) result.outcome = MergeResult::Outcome::kStopped;
  return result;
}

}  // namespace mimozabs
