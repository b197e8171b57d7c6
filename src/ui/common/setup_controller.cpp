#include "ui/common/setup_controller.h"

#include <cctype>
#include <string_view>

#include "app/xmltv_output.h"
#include "platform/codec.h"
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

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A host name or IPv4 address: labels of letters, digits and "-", joined by
// single dots.
bool IsHostName(std::string_view host) {
  if (host.empty() || host.front() == '.' || host.back() == '.') return false;
  char before = '.';
  for (const char c : host) {
    if (c == '.') {
      if (before == '.' || before == '-') return false;
    } else if (c == '-') {
      if (before == '.') return false;
    } else if (!IsAsciiAlnum(c)) {
      return false;
    }
    before = c;
  }
  return before != '-';
}

bool IsBracketedIpv6(std::string_view host) {
  if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
  for (const char c : host.substr(1, host.size() - 2)) {
    if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
  }
  return true;
}

bool IsPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return false;
  long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value >= 1 && value <= 65535;
}

bool IsSiteBase(std::string_view address) {
  std::string_view rest;
  if (StartsWithNoCase(address, "http://")) {
    rest = address.substr(7);
  } else if (StartsWithNoCase(address, "https://")) {
    rest = address.substr(8);
  } else {
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  std::string_view host = rest;
  std::string_view port;
  const std::size_t bracket = rest.rfind(']');
  const std::size_t colon = rest.rfind(':');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (!IsPort(port)) return false;
  }
  return IsHostName(host) || IsBracketedIpv6(host);
}

// True when the text survives the way through Shift-JIS, in which the
// settings file holds it.
bool FitsShiftJis(const std::string& utf8) { return SjisToUtf8(Utf8ToSjis(utf8)) == utf8; }

}  // namespace

std::string SiteBaseRefusal(const std::string& address) {
  const std::string_view text = Trimmed(address);
  if (text.empty() || IsSiteBase(text)) return {};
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

void SetupController::FormCreate() {
  table_.SetFileName(program_folder_ + "../" + kStationConversionFileName);
  read_.fastMode = settings_.ReadSetup(host_keys::kFastMode, "") != "False";
  read_.siteBase = SjisToUtf8(settings_.ReadSetup(host_keys::kSiteBase, ""));
  read_.xmltvFile = SjisToUtf8(settings_.ReadSetup(kXmltvFileSettingKey, ""));
  view_.SetFields(read_);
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
  view_.FocusOn(SetupFocus::Grid);
}

bool SetupController::FormClose() {
  if (error_seen_) return true;  // saved already, and the window is going
  view_.PostGridEdits();
  const SetupFields fields = view_.Fields();
  if (const std::string refusal = SiteBaseRefusal(fields.siteBase); !refusal.empty()) {
    view_.Tell(refusal);
    view_.FocusOn(SetupFocus::SiteBase);
    return false;
  }
  if (!FitsShiftJis(fields.xmltvFile)) {
    view_.Tell(ui_text::kXmltvNotSjis);
    view_.FocusOn(SetupFocus::XmltvFile);
    return false;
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
  const bool close = view_.Ask(std::string(ui_text::kSaveFailed) + "\n" + failure + "\n" + ui_text::kCloseWithoutSaving);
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
  std::error_code written = settings_.WriteSetup(host_keys::kFastMode, fields.fastMode ? "True" : "False");
  // After one refused write of the file the others would say the same.
  if (!written && SiteBaseRefusal(fields.siteBase).empty()) {
    written = WriteChanged(host_keys::kSiteBase, std::string(Trimmed(fields.siteBase)), read_.siteBase);
  }
  if (!written && FitsShiftJis(fields.xmltvFile)) {
    written = WriteChanged(kXmltvFileSettingKey, std::string(Trimmed(fields.xmltvFile)), read_.xmltvFile);
  }
  if (written) add(settings_.FileName() + ": " + written.message());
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
  const bool yes = view_.Ask(ui_text::kDeleteQuestion);
  view_.FocusOn(SetupFocus::Grid);
  return yes;
}

void SetupController::ButtonHelpClick() {
  if (ConfirmConnect()) view_.OpenAddress(kHelpPage);
}

bool SetupController::ConfirmConnect() {
  if (settings_.ReadSetup(host_keys::kAskOnConnect, "") != "True") return true;
  const bool yes = view_.Ask(ui_text::kConnectQuestion);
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
