#include "ui/common/setup_controller.h"

#include <string_view>

#include "app/pass_controller.h"
#include "app/xmltv_output.h"
#include "fetch/site_address.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "store/station_tables.h"
#include "ui/common/addresses.h"
#include "ui/common/error_report.h"
#include "ui/common/window_texts.h"

namespace mimozabs {
namespace {

std::string WithSlash(std::string folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += '/';
  return folder;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when the text survives the way through Shift-JIS, in which the
// settings file holds it.
bool FitsShiftJis(const std::string& utf8) { return SjisToUtf8(Utf8ToSjis(utf8)) == utf8; }

// The dialog's settings as the settings text holds them.
SetupFields FieldsOf(const std::string& sjisText) {
  const auto value = [&sjisText](const char* key) {
    return SjisToUtf8(ini::FindValue(sjisText, host_keys::kSetup, key).value_or(""));
  };
  SetupFields fields;
  fields.fastMode = value(host_keys::kFastMode) != "False";
  fields.siteBase = value(host_keys::kSiteBase);
  fields.xmltvFile = value(kXmltvFileSettingKey);
  return fields;
}

}  // namespace

std::string SiteBaseRefusal(const std::string& address) {
  const std::string_view text = TrimmedSiteBase(address);
  if (text.empty() || IsListingsSiteBase(text)) return {};
  return ui_text::kSiteBaseRefused;
}

SetupController::SetupController(const std::string& programFolder, SetupView& view,
                                 std::function<LogSink*()> startLog)
    : program_folder_(WithSlash(programFolder)),
      view_(view),
      start_log_(std::move(startLog)),
      settings_(program_folder_),
      table_(MakeTableTV()),
      grid_(table_) {}

std::string SetupController::XmltvFileRefusal(const std::string& path) const {
  const std::string_view text = Trimmed(path);
  if (!FitsShiftJis(path)) return ui_text::kXmltvNotSjis;
  if (text.empty()) return {};
  // A folder is no file to write: named as one, or one that is there.
  if (text.back() == '/' || text.back() == '\\' ||
      FolderExists(PathFromSetting(Utf8ToSjis(text), program_folder_))) {
    return ui_text::kXmltvIsFolder;
  }
  return {};
}

bool SetupController::ReadSettings() {
  const Result<std::string> text = settings_.ReadText();
  settings_read_ = static_cast<bool>(text);
  if (settings_read_) {
    read_ = FieldsOf(*text);
    view_.SetFields(read_);
  } else {
    settings_error_ = text.error();
  }
  view_.SetSettingsEditable(settings_read_);
  return settings_read_;
}

void SetupController::FormCreate() {
  table_.SetFileName(program_folder_ + "../" + kStationConversionFileName);
  // Unread, the fields show the defaults and cannot be changed; nothing of
  // them is written.
  view_.SetFields(read_);
  ReadSettings();
}

void SetupController::OfferSettingsRetry() {
  while (!settings_read_) {
    const std::string question = std::string(ui_text::kSettingsUnreadable) + "\n" +
                                 SjisToUtf8(FileErrorText(settings_.FileName(), settings_error_)) + "\n" +
                                 ui_text::kRetryReading;
    if (!view_.Ask(question, DefaultAnswer::kYes)) break;
    ReadSettings();
  }
}

void SetupController::FormActivate() {
  if (activated_) return;
  activated_ = true;
  if (!table_.Active()) {
    const TableStatus opened = table_.Open();
    grid_.Reset();
    view_.ShowRows();
    if (!opened.ok()) {
      // Unreadable, or read only up to a bad line: the rows are shown, but
      // closing would not write them back, so nothing may be changed.
      read_only_ = true;
      view_.SetGridReadOnly();
      view_.Tell(std::string(ui_text::kTableUnreadable) + "\n" + SjisToUtf8(opened.message));
    }
  }
  OfferSettingsRetry();
  view_.FocusOn(SetupFocus::Grid);
}

bool SetupController::FormClose() {
  if (error_seen_) return true;  // saved already, and the window is going
  view_.PostGridEdits();
  const SetupFields fields = view_.Fields();
  if (settings_read_) {
    if (const std::string refusal = SiteBaseRefusal(fields.siteBase); !refusal.empty()) {
      view_.Tell(refusal);
      view_.FocusOn(SetupFocus::SiteBase);
      return false;
    }
    if (const std::string refusal = XmltvFileRefusal(fields.xmltvFile); !refusal.empty()) {
      view_.Tell(refusal);
      view_.FocusOn(SetupFocus::XmltvFile);
      return false;
    }
  }
  const std::string failure = Save(fields);
  if (failure.empty()) return true;
  // The table was written while a setting was not: its rows come back from
  // the file just written, so that the grid stays as it was, editable.
  if (!table_.Active() && !read_only_) {
    const TableStatus reopened = table_.Open();
    grid_.Reset();
    if (!reopened.ok()) {
      read_only_ = true;
      view_.SetGridReadOnly();
    }
  }
  view_.ShowRows();
  // いいえ by default: Enter keeps the edits.
  const bool close = view_.Ask(std::string(ui_text::kSaveFailed) + "\n" + failure + "\n" + ui_text::kCloseWithoutSaving,
                               DefaultAnswer::kNo);
  if (!close) view_.FocusOn(SetupFocus::Grid);
  return close;
}

std::string SetupController::Save(const SetupFields& fields) {
  std::string failure;
  const auto add = [&failure](const std::string& line) {
    if (!failure.empty()) failure += '\n';
    failure += line;
  };
  if (table_.Active()) {
    const TableStatus status = table_.Close();
    if (!status.ok()) add(SjisToUtf8(status.message));
  }
  // A settings file that could not be read gets nothing written over it;
  // of one that was read, only the values the user changed are written.
  if (!settings_read_) return failure;
  std::error_code written;
  if (fields.fastMode != read_.fastMode) {
    written = settings_.WriteSetup(host_keys::kFastMode, fields.fastMode ? "True" : "False");
    if (!written) read_.fastMode = fields.fastMode;
  }
  // After one refused write of the file the others would say the same.
  if (!written && SiteBaseRefusal(fields.siteBase).empty()) {
    written = WriteChanged(host_keys::kSiteBase, std::string(TrimmedSiteBase(fields.siteBase)), read_.siteBase);
  }
  if (!written && XmltvFileRefusal(fields.xmltvFile).empty()) {
    written = WriteChanged(kXmltvFileSettingKey, std::string(Trimmed(fields.xmltvFile)), read_.xmltvFile);
  }
  if (written) add(SjisToUtf8(FileErrorText(settings_.FileName(), written)));
  return failure;
}

std::error_code SetupController::WriteChanged(const char* key, const std::string& utf8, std::string& before) {
  // A key the user left as it was stays untouched in the host's file.
  if (utf8 == before) return {};
  const std::error_code written = settings_.WriteSetup(key, Utf8ToSjis(utf8));
  if (!written) before = utf8;
  return written;
}

bool SetupController::ConfirmDelete(int row) {
  if (!CanEdit() || row < 0 || row >= grid_.RowCount()) return false;
  if (grid_.PendingRow() == row) return true;  // a new row goes without a question
  const bool yes = view_.Ask(ui_text::kDeleteQuestion, DefaultAnswer::kYes);
  view_.FocusOn(SetupFocus::Grid);
  return yes;
}

void SetupController::ButtonHelpClick() {
  if (ConfirmConnect()) view_.OpenAddress(kHelpPage);
}

bool SetupController::ConfirmConnect() {
  // A settings file that cannot be read does not say the user may go
  // online unasked.
  const Result<std::string> text = settings_.ReadText();
  if (text && ini::FindValue(*text, host_keys::kSetup, host_keys::kAskOnConnect) != "True") return true;
  const bool yes = view_.Ask(ui_text::kConnectQuestion, DefaultAnswer::kYes);
  view_.FocusOn(SetupFocus::Grid);
  return yes;
}

void SetupController::HandleCurrentError() noexcept {
  try {
    std::string text;
    try {
      throw;
    } catch (const std::exception& error) {
      text = ErrorTextForLog(error);
    } catch (...) {
      text = "unknown error";
    }
    if (!log_started_ && start_log_) {
      log_started_ = true;
      log_ = start_log_();
    }
    if (error_seen_) {
      // Shown once: a later error (say, while the first one is shown) is
      // only logged.
      if (log_ != nullptr) log_->WriteLine(text, true);
      return;
    }
    error_seen_ = true;
    // The rows first, while they can still be saved.
    std::string failure;
    try {
      view_.PostGridEdits();
      failure = Save(view_.Fields());
    } catch (...) {
      failure = read_only_ ? std::string() : std::string(ui_text::kSaveFailed);
    }
    const bool logged = log_ != nullptr && log_->WriteLine(text, true);
    std::string message = std::string(ui_text::kErrorHappened) + "\n" + SjisToUtf8(text);
    if (logged) message += std::string("\n") + ui_text::kErrorLogged;
    if (!failure.empty()) message += std::string("\n") + ui_text::kSaveFailed + "\n" + failure;
    view_.Tell(message);
    view_.CloseNow();
  } catch (...) {
    // Reporting never throws itself.
  }
}

}  // namespace mimozabs
