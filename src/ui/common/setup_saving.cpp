#include "ui/common/setup_saving.h"

#include "platform/codec.h"
#include "ui/common/window_texts.h"

namespace mimozabs {

std::string SaveSetup(TMemTable& tableTV, IniHostSettings& settings, bool fastMode) {
  std::string failure;
  if (tableTV.Active()) {
    const TableStatus status = tableTV.Close();
    if (!status.ok()) failure = SjisToUtf8(status.message);
  }
  const std::error_code written = settings.WriteSetup(host_keys::kFastMode, fastMode ? "True" : "False");
  if (written) {
    if (!failure.empty()) failure += '\n';
    failure += settings.FileName() + ": " + written.message();
  }
  return failure;
}

std::string CloseWithoutSavingQuestion(const std::string& failure) {
  return std::string(ui_text::kSaveFailed) + "\n" + failure + "\n" + ui_text::kCloseWithoutSaving;
}

bool FastModeFromSetting(const std::string& value) { return value != "False"; }

}  // namespace mimozabs
