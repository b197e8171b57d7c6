#include "store/merge.h"

#include <functional>

#include "core/pump_timer.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/paths.h"

namespace mimozabs {
namespace {

// The new content of a data file, written beside it and renamed over it only
// once it is complete and on the disk. Until then the data file is untouched.
class ReplacementFile {
 public:
  ~ReplacementFile() { Discard(); }

  // `pump` keeps the window alive while the disk works: after each piece of
  // the file has gone to the disk, and during the syncs and the rename.
  explicit ReplacementFile(std::function<void()> pump) : pump_(std::move(pump)) {}

  // Creates `target` + ".new" afresh (a stale one from an interrupted run is
  // removed first; the new one is created exclusively, never through a link).
  std::error_code Open(const std::string& target) {
    target_ = target;
    path_ = target + ".new";
    if (FileExists(path_)) {
      if (std::error_code e = RemoveFile(path_)) return e;
    }
    Result<File> file = File::CreateExclusive(path_);
    if (!file) return file.error();
    file_ = std::move(*file);
    buffer_.reserve(kBufferSize + 8192);
    return {};
  }

  bool WriteLine(std::string_view line) {
    if (error_) return false;
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferSize) WriteOut();
    return !error_;
  }

  std::error_code error() const { return error_; }

  // Writes the rest, forces it to the disk, gives it the data file's mode
  // (when there is one) and renames it over the data file.
  std::error_code Commit() {
    WriteOut();
    if (!error_) error_ = file_.Flush();
    if (!error_) error_ = file_.Sync(pump_);
    const std::error_code closed = file_.Close();
    if (!error_) error_ = closed;
    if (!error_ && FileExists(target_)) error_ = CopyPermissions(target_, path_);
    if (!error_) error_ = RenameReplace(path_, target_, pump_);
    if (!error_) path_.clear();
    return error_;
  }

  // Drops the new file; the data file stays as it was.
  void Discard() {
    if (path_.empty()) return;
    (void)file_.Close();
    if (FileExists(path_)) (void)RemoveFile(path_);
    path_.clear();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  // The file goes to the disk in pieces of this size as it is written, so
  // that the final sync is short and the window stays alive meanwhile.
  static constexpr std::size_t kSyncPiece = 4 << 20;

  void WriteOut() {
    if (error_ || buffer_.empty()) return;
    error_ = file_.WriteAll(buffer_);
    unsynced_ += buffer_.size();
    buffer_.clear();
    if (!error_ && unsynced_ >= kSyncPiece) {
      error_ = file_.Sync(pump_);
      unsynced_ = 0;
      if (pump_) pump_();
    }
  }

  std::string target_;
  std::string path_;
  File file_;
  std::string buffer_;
  std::size_t unsynced_ = 0;
  std::function<void()> pump_;
  std::error_code error_;
};

const std::string& HeaderMark() {
  static const std::string mark = Sj(u8"\"開始時間\",\"チャンネル\"");
  return mark;
}

MergeResult IoFailure(std::error_code error, const std::string& path) {
  MergeResult result;
  result.outcome = MergeResult::Outcome::kIoFailed;
  result.error = error;
  result.message = Utf8ToSjis(path) + ": " + Utf8ToSjis(error.message());
  return result;
}

MergeResult OpenFailure(std::error_code error) {
  MergeResult result;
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

  for (int n = 0; n < dataSetCount && !flags.StopRequested; ++n) {
    const std::string dataFile = DataFileName(hostFolder, n);
    flags.SkipRequested = false;
    if (!settings.DataSetTakesBS(n) || !FileExists(intermediateFile)) {
      view.ProcessPendingMessages();
      continue;
    }
    view.SetDetailText(labelStart + std::to_string(n) + labelEnd);

    TextReader input;
    if (!OpenTextForRead(input, intermediateFile)) return OpenFailure(input.error());
    bool haveLine = input.ReadLine(line);
    if (!haveLine) {
      if (input.error()) return IoFailure(input.error(), intermediateFile);
      input.Close();  // an empty intermediate file: nothing to add
      view.ProcessPendingMessages();
      continue;
    }

    bool pendingHeader = true;
    const bool existed = FileExists(dataFile);
    TextReader old;
    if (existed) {
      pendingHeader = false;
      if (!OpenTextForRead(old, dataFile)) return OpenFailure(old.error());
    }
    PumpTimer pump(view);
    ReplacementFile output([&pump] { pump.Pump(); });
    if (std::error_code e = output.Open(dataFile)) return OpenFailure(e);

    if (existed) {
      // The old lines are copied without looking at the flags; the window
      // is still kept alive through a long data file.
      std::string oldLine;
      while (old.ReadLine(oldLine)) {
        if (!output.WriteLine(oldLine)) break;
        pump.Tick();
      }
      if (old.error()) return IoFailure(old.error(), dataFile);
      if (output.error()) return IoFailure(output.error(), dataFile);
      old.Close();
    }

    while (haveLine && !flags.StopRequested && !flags.SkipRequested) {
      if (pendingHeader || line.find(mark) == std::string::npos) {
        if (!output.WriteLine(line)) return IoFailure(output.error(), dataFile);
        pendingHeader = false;
      }
      view.ProcessPendingMessages();
      haveLine = input.ReadLine(line);
    }
    if (input.error()) return IoFailure(input.error(), intermediateFile);

    if (std::error_code e = output.Commit()) return IoFailure(e, dataFile);
    input.Close();
    view.ProcessPendingMessages();
  }

  // A file that cannot be deleted stays; the next pass deletes it before it
  // parses, and every row has reached its data files.
  if (FileExists(intermediateFile)) (void)RemoveFile(intermediateFile);
  view.SetDetailText("");
  MergeResult result;
  result.outcome = flags.StopRequested ? MergeResult::Outcome::kStopped : MergeResult::Outcome::kCompleted;
  return result;
}

}  // namespace mimozabs
