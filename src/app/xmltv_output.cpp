#include "app/xmltv_output.h"

#include "app/pass_controller.h"
#include "core/pump_timer.h"
#include "platform/codec.h"
#include "platform/files.h"
#include "platform/pumped_call.h"
#include "store/programme_table.h"
#include "store/xmltv_document.h"
#include "store/xmltv_file.h"

namespace mimozabs {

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
  if (!Enabled()) return;
  // The table has no file name: it is filled from the bytes and never
  // writes anything.
  TableStatus status;
  const auto pump = [this] { in_.view.ProcessPendingMessages(); };
  (void)CallWhilePumping(
      [&] {
        Result<std::string> bytes = ReadWholeFile(intermediateFile);
        if (!bytes) {
          status = {bytes.error(), Utf8ToSjis(intermediateFile + ": " + bytes.error().message())};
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
  PumpTimer timer(in_.view);
  XmltvSource source;
  source.siteBase = in_.siteBase;
  source.stationCodes = &in_.stationCodes;
  const std::string document = XmltvDocument(rows_, source, [&timer] { timer.Tick(); });
  const XmltvFileStatus status = WriteXmltvFile(path_, document, [&timer] { timer.Pump(); });
  if (!status.ok()) LogError(status.message);
}

}  // namespace mimozabs
