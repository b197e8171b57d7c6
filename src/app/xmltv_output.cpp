#include "app/xmltv_output.h"

#include <exception>
#include <filesystem>
#include <vector>

#include "app/pass_controller.h"
#include "core/pump_timer.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/held_files.h"
#include "platform/paths.h"
#include "platform/pumped_call.h"
#include "store/programme_table.h"
#include "store/xmltv_document.h"
#include "store/xmltv_file.h"

namespace mimozabs {
namespace {

// True when `path` names one of the files the host reads or the plug-in
// keeps for it in the host's folder: the XMLTV file never replaces them.
// A UTF-8 path as a path object (on Windows a plain string would be read in
// the ANSI code page).
std::filesystem::path FileSystemPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool IsHostFile(const std::string& path, const std::string& programFolder, int dataSetCount) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path target = fs::weakly_canonical(FileSystemPath(path), error);
  if (error) return false;  // the write will fail and say why
  std::vector<std::string> names = {"ytk.ini", "ytk.log", "tvconvert.csv", "tvconvert.old",
                                    "tvchdata.csv", "tvchdata.old"};
  for (int n = 0; n < dataSetCount; ++n) names.push_back("tvdata" + std::to_string(n) + ".csv");
  for (const std::string& name : names) {
    const fs::path host = fs::weakly_canonical(FileSystemPath(JoinPath(JoinPath(programFolder, ".."), name)), error);
    if (!error && host == target) return true;
  }
  return false;
}

}  // namespace

XmltvOutput::XmltvOutput(XmltvOutputInputs inputs) : in_(std::move(inputs)), rows_(MakeTableMas()) {
  const std::string setting = in_.settings.ReadHostSetting(kXmltvFileSettingKey);
  bool blank = true;
  for (const char c : setting) blank = blank && static_cast<unsigned char>(c) <= ' ';
  if (!blank) path_ = PathFromSetting(setting, in_.programFolder);
}

void XmltvOutput::LogError(const std::string& sjisText) {
  static const std::string lead = Sj(u8"XMLTVファイルを書けません: ");
  in_.log.WriteLine(lead + sjisText, true);
}

void XmltvOutput::TakeRows(const std::string& intermediateFile) {
  // Without an intermediate file the merge has nothing to add either.
  if (!Enabled() || !FileExists(intermediateFile)) return;
  // The table has no file name: it is filled from the bytes and never
  // writes anything.
  TableStatus status;
  const auto pump = [this] { in_.view.ProcessPendingMessages(); };
  // The call's error is status.error, kept in full (with its message) below.
  (void)CallWhilePumping(
      [&] {
        HeldFileBudget patient(kOwnFileHeldPatience);
        Result<std::string> bytes = ReadWholeFile(intermediateFile);
        if (!bytes) {
          status = {bytes.error(), FileErrorText(intermediateFile, bytes.error())};
        } else {
          status = rows_.LoadFromCsv(*bytes, intermediateFile);
        }
        return status.error;
      },
      pump);
  if (!status.ok()) {
    LogError(status.message);
    return;
  }
  have_rows_ = true;
}

void XmltvOutput::Write() {
  if (!Enabled() || !have_rows_) return;
  if (IsHostFile(path_, in_.programFolder, in_.settings.ReadDataSetCount())) {
    LogError(Utf8ToSjis(path_) + Sj(u8": ホストのファイルです"));
    return;
  }
  PumpTimer timer(in_.view);
  XmltvSource source;
  source.siteBase = in_.siteBase;
  source.stationCodes = &in_.stationCodes;
  XmltvFileStatus status;
  try {
    const std::string document = XmltvDocument(rows_, source, [&timer] { timer.Tick(); });
    status = WriteXmltvFile(path_, document, [&timer] { timer.Pump(); });
  } catch (const std::exception& error) {  // out of memory: the host's files are written already
    status = {std::make_error_code(std::errc::not_enough_memory),
              Utf8ToSjis(path_) + ": " + error.what()};
  }
  if (!status.ok()) LogError(status.message);
}

}  // namespace mimozabs
