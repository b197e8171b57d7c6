// What the setup dialog does, for both builds, without a toolkit: the Qt and
// the Win32 dialog are views of it (SetupView) and pass their events on.
// It opens the station conversion table TableTV once (telling the user when
// "../tvconvert.csv" cannot be read, and then keeping the grid read-only),
// asks before a row is deleted and before the help page is opened, saves the
// table and the dialog's settings on close and asks when that fails, keeping
// the rows as they were and editable, gives the grid the focus at the start
// and after every question, and handles an error that reached the dialog's
// event boundary: the rows saved when they can be, the error logged as in a
// pass and shown once, the dialog closed.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/ini_host_settings.h"
#include "core/log_sink.h"
#include "store/table.h"
#include "ui/common/station_grid.h"

namespace mimozabs {

// The dialog's fields besides the grid, as it shows them (texts UTF-8).
struct SetupFields {
  bool fastMode = true;
  std::string siteBase;   // "mimozabs_site_base"; empty: the built-in address
  std::string xmltvFile;  // "mimozabs_xmltv_file"; empty: none
};

// The places the dialog can put the focus on.
enum class SetupFocus { Grid, SiteBase, XmltvFile };

// The button that Enter presses in a question.
enum class DefaultAnswer { kYes, kNo };

class SetupView {
 public:
  virtual ~SetupView() = default;
  // A question with the buttons はい and いいえ; true for はい (UTF-8).
  virtual bool Ask(const std::string& question, DefaultAnswer byDefault) = 0;
  // A message with an OK button (UTF-8).
  virtual void Tell(const std::string& message) = 0;
  // The grid shows the StationGrid's rows anew.
  virtual void ShowRows() = 0;
  // Cells can no longer be edited, rows neither added nor deleted.
  virtual void SetGridReadOnly() = 0;
  // The focus to `where`; the grid's on its current cell, the first row's
  // when none is current.
  virtual void FocusOn(SetupFocus where) = 0;
  virtual SetupFields Fields() const = 0;
  virtual void SetFields(const SetupFields& fields) = 0;
  // The fast-mode box, the two address fields and the browse button can be
  // changed (false: shown, but not to be changed).
  virtual void SetSettingsEditable(bool editable) = 0;
  // An edit still open in a cell and a new row not yet posted are posted
  // (the grid's own bookkeeping, through its StationGrid).
  virtual void PostGridEdits() = 0;
  // Opens an address with the shell (UTF-8).
  virtual void OpenAddress(const std::string& address) = 0;
  // Closes the window at once, without FormClose's saving and questions.
  virtual void CloseNow() = 0;
};

// Why a listings site address (UTF-8, as typed) is refused: empty when it is
// blank (the built-in address) or, blanks around it aside, an address the
// pass fetches from (IsListingsSiteBase, fetch/site_address.h).
std::string SiteBaseRefusal(const std::string& address);

class SetupController {
 public:
  // `programFolder` (UTF-8): the host's files are "../ytk.ini" and
  // "../tvconvert.csv" from there. `startLog` switches the host's log on and
  // gives it; called for the first error only, may be empty (no log).
  SetupController(const std::string& programFolder, SetupView& view,
                  std::function<LogSink*()> startLog = {});

  TMemTable& Table() { return table_; }
  StationGrid& Grid() { return grid_; }
  const StationGrid& Grid() const { return grid_; }
  IniHostSettings& Settings() { return settings_; }
  // True while the grid may be edited: the table is open and was read whole.
  bool CanEdit() const { return table_.Active() && !read_only_; }
  bool ReadOnly() const { return read_only_; }

  // Sets the table's file and shows the settings in the fields. A settings
  // file that cannot be read leaves them at their defaults, not to be
  // changed, and nothing of them is written.
  void FormCreate();
  // True while the dialog's settings were read from the file.
  bool SettingsRead() const { return settings_read_; }
  // The first activation (later ones do nothing): opens the table, tells the
  // user when it cannot be read, tells when the settings file cannot be read
  // (offering to read it again), focuses the grid.
  void FormActivate();
  bool Activated() const { return activated_; }
  // The window is closing: true when it may close. Checks the fields, saves
  // the table and the settings the user changed; when saving fails, asks
  // whether to close without saving (いいえ, the default, keeps the rows as
  // they were, editable). An XMLTV path that names a folder is refused.
  bool FormClose();
  // Asks before row `row` of the grid is deleted (a new row not yet posted
  // goes without a question); true when it may be deleted.
  bool ConfirmDelete(int row);
  void ButtonHelpClick();
  // True when the help page may be opened: asks first when the host's
  // "QonConnect_Checked" is exactly "True".
  bool ConfirmConnect();
  // Call inside a catch block: an error that reached the dialog's event
  // boundary. Never throws.
  void HandleCurrentError() noexcept;

 private:
  // Writes the table and the settings; what failed (UTF-8), empty when all
  // was saved.
  std::string Save(const SetupFields& fields);
  // Writes a text setting when it differs from what the file held.
  std::error_code WriteChanged(const char* key, const std::string& utf8, std::string& before);
  // Reads the settings file into the fields; false when it cannot be read.
  bool ReadSettings();
  // While the settings file cannot be read: says so and asks whether to
  // read it again.
  void OfferSettingsRetry();
  // Why an XMLTV path (UTF-8, as typed) is refused; empty when it is not.
  std::string XmltvFileRefusal(const std::string& path) const;

  std::string program_folder_;  // ends in a separator
  SetupView& view_;
  std::function<LogSink*()> start_log_;
  IniHostSettings settings_;
  TMemTable table_;
  StationGrid grid_;
  SetupFields read_;  // as the settings file held them
  bool settings_read_ = false;
  std::error_code settings_error_;  // why the settings file could not be read
  bool activated_ = false;
  bool read_only_ = false;
  bool error_seen_ = false;
  bool log_started_ = false;
  LogSink* log_ = nullptr;
};

}  // namespace mimozabs
