#include "parse/chart_page.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "parse/byte_text.h"
#include "parse/batch_pipeline.h"
#include "parse/cell_rules.h"
#include "parse/converted_page.h"
#include "parse/dash_rules.h"
#include "parse/hex_references.h"
#include "parse/page_landmarks.h"
#include "parse/html_parser.h"
#include "parse/programme_text.h"
#include "platform/codec.h"
#include "platform/error_text.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sjis_case.h"
#include "platform/temp_files.h"
#include "store/date_time_text.h"
#include "store/station_tables.h"
#include "text/cache_page_name.h"
#include "text/date_text.h"
#include "text/int_text.h"
#include "text/page_convert.h"
#include "text/sjis_search.h"
#include "text/width_fold.h"

namespace mimozabs {
namespace {

using std::chrono::days;
using std::chrono::hours;
using std::chrono::minutes;

// "No start": the zero of the system's date-time values, 1899-12-30. Every
// start read from a link lies after it, however odd its digits.
constexpr DateTime kNoStart{Date{std::chrono::year{1899} / 12 / 30}};

constexpr std::int32_t kFlagSoon = 536870913;  // bits 29 and 0
constexpr std::int32_t kFlagLater = 536870912;  // bit 29

struct Literals {
  std::string bar = Sj(u8"―");
  std::string month = Sj(u8"月");
  std::string day = Sj(u8"日");
};

const Literals& L() {
  static const Literals literals;
  return literals;
}

const std::string& DashBar() { return L().bar; }

// A date from numbers that may be out of range; nothing when they form no
// valid date.
std::optional<Date> MakeDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < -32767 || year > 32767) {
    return std::nullopt;
  }
  const std::chrono::year_month_day ymd{std::chrono::year{year},
                                        std::chrono::month{static_cast<unsigned>(month)},
                                        std::chrono::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  return Date{ymd};
}

// The first "." at byte 1, 2 or 3 and everything before it go (a channel
// number in front of a station name).
void DropChannelNumber(std::string& text) {
  // Only the characters that start in the first three bytes can hold it.
  for (std::size_t at = 0; at < 3 && at < text.size(); at = SjisNextChar(text, at)) {
    if (text[at] == '.') {
      text.erase(0, at + 1);
      return;
    }
  }
}

// Removes the temporary file however the reader ends.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string path) : path_(std::move(path)) {}
  // One that cannot be removed goes with the leftover clean-up of a later pass.
  ~TempFileGuard() { (void)RemoveFile(path_); }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  std::string path_;
};

// The error names the page by its whole path and says why in Japanese.
[[noreturn]] void Fail(const std::string& path, std::u8string_view what, std::error_code error) {
  std::string message = Utf8ToSjis(FullPath(path) + ": ") + Sj(what);
  if (error) message += Utf8ToSjis(" (" + ErrorReason(error) + ")");
  throw std::runtime_error(message);
}

// A programme cell as the page gave it, before its texts are cleaned.
struct RowDraft {
  DateTime start{};
  DateTime end{};
  std::string station;
  std::string title;
  std::string memo;
  std::string urlPath;
  int category = 0;
  bool soon = false;  // starts before 04:00 of the day after today
};

// Rows handed on in batches of this many (each hand-over may wake the helper
// thread); a page of fewer rows never starts one.
constexpr std::size_t kDraftBatch = 1024;

// Walks the page's nodes as the tokenizer cuts them, one at a time: every
// rule looks no further back than the state it keeps itself, so no node
// outlives its turn.
class ChartPageReader : public THTMLNodeSink {
 public:
  ChartPageReader(const std::string& path, ChartPageContext& context)
      : path_(path),
        c_(context),
        now_(context.clock.NowSeconds()),
        fields_(context.tableMas),
        rowsBefore_(context.tableMas.RecordCount()),
        pump_([this] { c_.view.ProcessPendingMessagesBetweenItems(); }),
        drafts_(kDraftBatch, [this](const RowDraft* rows, std::size_t count) {
          for (std::size_t i = 0; i < count; ++i) FinishRow(rows[i]);
        }) {}

  int Run() {
    try {
      Read();
    } catch (...) {
      // The rows read before the error stay in the table, as they would
      // have if each had been added at once.
      try {
        drafts_.Drain(pump_);
      } catch (...) {
      }
      throw;
    }
    drafts_.Drain(pump_);
    Judge();
    if (rows_ < 3 * static_cast<long long>(c_.stationNames.size())) return 0;
    return rows_;
  }

  // One node of the page: its rule, the programme check, the progress.
  bool Node(const THTMLNode& node) override {
    if (const THTMLTag* tag = AsTag(node)) {
      HandleTag(*tag);
    } else if (const THTMLText* text = AsText(node)) {
      HandleText(*text);
    }
    CheckProgramme();
    // In fast mode the bar keeps the pass's range and counts pages only.
    ++handled_;
    if (!c_.fastMode) c_.view.SetProgressPosition(static_cast<int>(handled_));
    c_.view.ProcessPendingMessagesBetweenItems();
    return !Cancelled();
  }

 private:
  bool Cancelled() const { return c_.flags.StopRequested || c_.flags.SkipRequested; }

  // The page's rows kept out when they are known wrong, and the judgement
  // handed on.
  void Judge() {
    PageJudgement judgement;
    judgement.rows = static_cast<std::size_t>(rows_);
    judgement.encoding = conversion_.encoding;
    judgement.notInEncoding = !conversion_.InItsEncoding();
    if (walk_) {
      judgement.landmarks = walk_->Take();
      judgement.stationCodesUnusable = StationCodesUnusable(judgement.landmarks);
    }
    if (judgement.notInEncoding || judgement.stationCodesUnusable) KeepRowsOut();
    if (c_.judgement) *c_.judgement = std::move(judgement);
  }

  void KeepRowsOut() {
    TMemTable& table = c_.tableMas;
    while (table.RecordCount() > rowsBefore_) {
      table.Last();
      table.Delete();
    }
    rows_ = 0;
  }

  // Converts, tokenizes and walks the page. A large page goes through a
  // temporary file, converted alongside the reading, and its rows are
  // finished in batches; a smaller one is converted in memory and its rows
  // finished as they close.
  void Read() {
    SetPageBaseFromFileName();
    const Result<std::uint64_t> size = FileSize(path_);
    if (size && *size >= ConvertedPage::kAlongsideFrom) {
      ReadThroughTempFile();
    } else {
      ReadInMemory();
    }
  }

  void ReadInMemory() {
    finishAtOnce_ = true;
    conversion_ = ConvertPageText(path_, page_);
    if (conversion_.status != PageConversion::Status::kConverted) {
      Fail(path_, u8"ページを変換できません", conversion_.error);
    }
    const std::size_t bytes = page_.size();
    page_.append(TNodeArena::kPadding, '\0');  // the nodes view the page where it lies
    const std::string_view text(page_.data(), bytes);
    Walk([text](THTMLNodeStream& stream) {
      stream.Feed(text, true);
      stream.Finish();
    });
  }

  void ReadThroughTempFile() {
    Result<std::string> temp = c_.tempFolder.empty()
                                   ? MakeTempFileName(c_.clock)
                                   : MakeTempFileNameIn(c_.tempFolder, c_.clock);
    if (!temp) Fail(path_, u8"一時ファイルを作れません", temp.error());
    TempFileGuard guard(*temp);
    ConvertedPage converted(path_, *temp, true);
    Walk([&](THTMLNodeStream& stream) { StreamPage(*temp, converted, stream); });
    RequireConverted(converted);
  }

  // Walks the page, which `feed` hands to a stream whole: after a pass that
  // counts the nodes when the progress range is to be their number.
  template <class FeedPage>
  void Walk(FeedPage feed) {
    if (!c_.fastMode) {
      // The range is the page's node count, known before the first node is
      // read: a first pass over the page counts them without making them.
      THTMLNodeStream counter(arena_, nullptr, THTMLNodeStream::Keep::kCurrentNode, pump_);
      feed(counter);
      StartProgress(counter.NodeCount());
    }
    THTMLNodeStream stream(arena_, this, THTMLNodeStream::Keep::kCurrentNode, pump_);
    if (!Cancelled()) feed(stream);
  }

  void StartProgress(std::size_t nodes) {
    c_.view.SetProgressRange(0, static_cast<int>(nodes));
    c_.view.SetProgressPosition(0);
  }

  // Feeds the converted page to the stream a piece at a time, as the
  // conversion writes it, until its end or until the stream stops. The nodes
  // view the piece where it lies.
  void StreamPage(const std::string& temp, ConvertedPage& converted, THTMLNodeStream& stream) {
    Result<File> file = File::OpenRead(temp);
    if (!file) {
      RequireConverted(converted);  // a failed conversion tells first
      Fail(path_, u8"変換したページを読めません", file.error());
    }
    // Below the allocator's threshold for a mapping of its own, so that the
    // pages of a pass reuse the same memory.
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    piece_.resize(kPiece + TNodeArena::kPadding);
    while (!stream.Stopped()) {
      const Result<std::size_t> got = converted.Read(*file, piece_.data(), kPiece, pump_);
      if (!got) Fail(path_, u8"変換したページを読めません", got.error());
      if (*got == 0) break;
      stream.Feed(std::string_view(piece_.data(), *got), true);
    }
    // A page whose conversion broke off gives no last node.
    if (!stream.Stopped()) RequireConverted(converted);
    stream.Finish();
  }

  // Ends the call when the conversion did not give the whole page.
  void RequireConverted(ConvertedPage& converted) {
    conversion_ = converted.Finish(pump_);
    if (conversion_.status != PageConversion::Status::kConverted) {
      Fail(path_, u8"ページを変換できません", conversion_.error);
    }
  }

  void SetPageBaseFromFileName() {
    if (const std::optional<CachePageName> page = CachePageName::Parse(FileNameOf(path_))) {
      file_month_ = static_cast<int>(page->month);
      file_day_ = static_cast<int>(page->day);
      file_digits_ = page->MonthDay();
    }
    int year = ExtractYear(now_);
    if (file_month_ < ExtractMonth(now_)) ++year;
    pageBase_ = DateOrFallback(MakeDate(year, file_month_, file_day_), year);
  }

  // The date at 05:00, or (when there is none) the date that the year and
  // the file name's digits read as, at 05:00.
  DateTime DateOrFallback(std::optional<Date> date, int year) const {
    if (date) return DateTime{*date} + hours{5};
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", year);
    const std::string text = digits + file_digits_;
    return DateTime{ParseDateText(text, c_.clock)} + hours{5};
  }

  // --- Tags ----------------------------------------------------------------

  void HandleTag(const THTMLTag& tag) {
    const std::string_view name = tag.Name;
    if (name == "!--") return;
    if (name == "TITLE") {
      in_title_ = true;
    } else if (name == "/TITLE") {
      in_title_ = false;
    } else if (name == "DIV") {
      OpenDiv(tag);
    } else if (name == "SPAN" && in_chart_) {
      cell_closed_ = false;
      span_class_.clear();
      for (const THTMLParam& param : tag.Params) {
        if (param.Name != "CLASS") continue;
        AssignSjisAsciiLower(span_class_, param.Value);
        if (walk_) walk_->Span(span_class_);
      }
    } else if (name == "/DIV" && in_chart_) {
      cell_closed_ = true;
      const bool header = div_class_ == "cell-station cell-top";
      if (header && !station_text_.empty()) CompleteStation();
      if (walk_) walk_->CloseDiv(header);
      div_class_.clear();
      div_id_.clear();
    } else if (name == "A") {
      for (const THTMLParam& param : tag.Params) {
        if (param.Name == "HREF" && in_chart_) ReadLink(param.Value);
      }
    }
  }

  void OpenDiv(const THTMLTag& tag) {
    cell_closed_ = false;
    div_class_.clear();
    div_id_.clear();
    for (const THTMLParam& param : tag.Params) {
      if (param.Name == "CLASS") {
        AssignSjisAsciiLower(div_class_, param.Value);
        if (div_class_ == "topcolumn") {
          in_chart_ = true;
          if (walk_) walk_->ChartStart();
        }
        if (SjisContains(param.Value, "genre")) {
          category_ = GenreCategory(param.Value);
          if (walk_ && in_chart_) walk_->Genre(category_ != 0, param.Value);
        }
      } else if (param.Name == "ID") {
        AssignSjisAsciiLower(div_id_, param.Value);
      } else if (param.Name == "STYLE") {
        if (const std::optional<int> duration = DurationFromStyle(param.Value)) {
          duration_ = *duration;
          if (walk_ && in_chart_) walk_->Height();
        }
      }
    }
  }

  void CompleteStation() {
    station_ = NormalizeWidth(station_text_);
    station_text_.clear();
    DropChannelNumber(station_);
    station_ = ConvertStationName(c_.tableTV, station_);
    c_.stationNames.push_back(station_);
    c_.stationIds.push_back(div_id_.size() > 17 ? div_id_.substr(17) : std::string());
  }

  void ReadLink(std::string_view href) {
    const std::optional<ChartLink> link = ReadChartLink(href);
    if (!link) {
      if (walk_) walk_->Link(nullptr, false, false);
      return;
    }
    // A date or time that is not in the site's digits would read as some
    // other day or as midnight: the cell has no start, and gives no row.
    const bool date = IsLinkDate(link->date);
    const bool time = IsLinkTime(link->time);
    if (walk_) walk_->Link(&*link, date, time);
    if (link->schedule) url_path_.assign(href);
    const auto& names = c_.stationNames;
    const auto& ids = c_.stationIds;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] != station_) continue;
      if (ids[i] != link->stationId) {
        for (std::size_t j = 0; j < ids.size(); ++j) {
          if (ids[j] == link->stationId) {
            station_ = names[j];
            break;
          }
        }
      }
      break;
    }
    if (!date || !time) {
      start_ = kNoStart;
      return;
    }
    start_ = DateTime{ParseDateText(link->date, c_.clock)} + ParseTimeText(link->time);
  }

  // --- Texts -----------------------------------------------------------------

  void HandleText(const THTMLText& node) {
    const std::string_view text = node.Text;
    // A text of blanks changes nothing outside the title: it is no station
    // text, and a trimmed title or memo stays as it is with it appended.
    if (!in_title_ && TrimBytes(text).empty()) return;
    std::string rewritten;
    std::string_view s = text;
    if (text.find(DashBar()) != std::string_view::npos || text.find("&#x") != std::string_view::npos) {
      rewritten = ApplyDashRules(text);
      DecodeHexReferences(rewritten, [this] { return Cancelled(); });
      s = rewritten;
    }
    if (in_title_) {
      ReadPageTitle(s);
      in_title_ = false;
      return;
    }
    const std::string_view trimmed = TrimBytes(s);
    if (div_class_ == "cell-station cell-top" && !trimmed.empty()) {
      station_text_ += trimmed;
      DropChannelNumber(station_text_);
      return;
    }
    if (in_chart_ && !s.empty()) {
      if (span_class_ == "schedule-summary") {
        AppendTrimmed(memo_, s);
      } else if (span_class_ == "schedule-title") {
        AppendTrimmed(title_, s);
      }
    }
  }

  // collected := (collected followed by s) trimmed; collected is trimmed.
  static void AppendTrimmed(std::string& collected, std::string_view s) {
    if (collected.empty()) {
      collected.assign(TrimBytes(s));
      return;
    }
    collected.append(s);
    const std::string_view trimmed = TrimBytes(collected);
    collected.resize(static_cast<std::size_t>(trimmed.data() + trimmed.size() - collected.data()));
  }

  void ReadPageTitle(std::string_view text) {
    int year = ExtractYear(now_);
    std::string s = NormalizeWidth(TrimSpaces(text));
    if (const std::size_t bracket = SjisFind(s, "("); bracket != kSjisNpos) s.erase(bracket);
    const auto monthAt = static_cast<std::ptrdiff_t>(SjisPos(s, L().month));
    int month = TextToIntDef(TrimBytes(BytesFrom(s, 1, monthAt - 1)), 0);
    if (month == 0) month = file_month_;
    if (month < ExtractMonth(now_)) ++year;
    const auto dayAt = static_cast<std::ptrdiff_t>(SjisPos(s, L().day));
    const int day = TextToIntDef(TrimBytes(BytesFrom(s, monthAt + 2, dayAt - monthAt - 2)), 0);
    pageBase_ = DateOrFallback(MakeDate(year, month, day), year);
  }

  // --- Programmes ------------------------------------------------------------

  void CheckProgramme() {
    if (!cell_closed_ || !in_chart_) return;
    if (!title_.empty() && !station_.empty() && start_ > kNoStart) AppendRow();
    start_ = kNoStart;
    title_.clear();
    memo_.clear();
    url_path_.clear();
    cell_closed_ = false;
    category_ = 0;
  }

  // The row of the cell just closed, finished at once (a small page) or
  // handed on to be finished. The texts change places with the draft's, so
  // that no buffer is allocated anew.
  void AppendRow() {
    const DateTime end = (start_ > pageBase_ ? start_ : pageBase_) + minutes{duration_};
    duration_ = 0;
    // A start or end that the table's file form cannot hold (the year 10000
    // of a broken link or height) would make the table unreadable when it is
    // read back: the cell gives no row, as one without a link.
    if (!FitsCsvDateTime(start_) || !FitsCsvDateTime(end)) return;
    const DateTime soon = DateTime{c_.clock.Today() + days{1}} + hours{4};
    RowDraft& row = finishAtOnce_ ? draft_ : drafts_.Next();
    row.start = start_;
    row.end = end;
    row.station.assign(station_);
    row.title.swap(title_);
    row.memo.swap(memo_);
    row.urlPath.swap(url_path_);
    row.category = category_;
    row.soon = start_ < soon;
    if (finishAtOnce_) {
      FinishRow(row);
    } else {
      drafts_.Commit(pump_);
    }
    ++rows_;
  }

  // A row's texts cleaned and the row added to the table; on the pipeline's
  // helper thread for a large page, so it touches nothing but the draft,
  // the table and its own buffers.
  void FinishRow(const RowDraft& row) {
    const DateTime end = row.end;
    // The row's texts are worked on in buffers kept from row to row.
    std::string& title = finishing_.title;
    std::string& memo = finishing_.memo;
    title.assign(row.title);
    memo.assign(row.memo);
    CleanRowTexts(title, memo, end);

    std::string& url = finishing_.url;
    AssignProgrammeUrl(url, c_.siteBase, row.urlPath);
    TMemTable& table = c_.tableMas;
    const MasFields& f = fields_;
    table.Append();
    table.SetDateTime(f.start, row.start);
    table.SetText(f.channel, row.station);
    table.SetDateTime(f.end, end);
    table.SetText(f.title, title);
    table.SetText(f.memo, memo);
    table.SetText(f.url, url);
    table.SetText(f.gcode, "");
    table.SetText(f.filler, "");
    table.SetInteger(f.category, row.category);
    table.SetInteger(f.flag, row.soon ? kFlagSoon : kFlagLater);
    table.Post();
  }

  // The programme table's fields, looked up once for all rows.
  struct MasFields {
    explicit MasFields(const TMemTable& table)
        : start(Require(table, "StartDateTime")),
          channel(Require(table, "TVChannel")),
          end(Require(table, "EndDateTime")),
          title(Require(table, "Title")),
          memo(Require(table, "Memo")),
          url(Require(table, "url")),
          gcode(Require(table, "GCODE")),
          filler(Require(table, "Filler")),
          category(Require(table, "Categorie")),
          flag(Require(table, "flag")) {}
    static std::size_t Require(const TMemTable& table, std::string_view name) {
      const int index = table.FieldIndex(name);
      if (index < 0) throw std::logic_error("no field named " + std::string(name));
      return static_cast<std::size_t>(index);
    }
    std::size_t start, channel, end, title, memo, url, gcode, filler, category, flag;
  };

  const std::string& path_;
  ChartPageContext& c_;
  const DateTime now_;
  const MasFields fields_;
  const std::size_t rowsBefore_;  // the table's rows before this page
  PageConversion conversion_;
  std::optional<LandmarkWalk> walk_ = c_.judge ? std::optional<LandmarkWalk>(std::in_place, c_.stationIds)
                                               : std::nullopt;

  int file_month_ = 0;
  int file_day_ = 0;
  std::string file_digits_;  // the month and day digits of the file name
  DateTime pageBase_{};
  bool in_title_ = false;
  bool in_chart_ = false;
  bool cell_closed_ = false;
  std::string div_class_;
  std::string div_id_;
  std::string span_class_;
  std::string station_text_;
  std::string station_;
  DateTime start_ = kNoStart;
  int duration_ = 0;
  int category_ = 0;
  std::string title_;
  std::string memo_;
  std::string url_path_;
  int rows_ = 0;
  std::size_t handled_ = 0;  // nodes handled so far
  TNodeArena arena_;         // the current node's bytes
  std::string piece_;        // the current piece of the converted page
  std::string page_;         // a small page, converted whole
  bool finishAtOnce_ = false;  // a small page's rows are finished as they close
  RowDraft draft_;             // the row being finished at once
  const std::function<void()> pump_;
  // The buffers of FinishRow, which may run on the pipeline's helper thread:
  // on cache lines of their own, away from what the walk reads and writes.
  struct alignas(64) Finishing {
    std::string title;
    std::string memo;
    std::string url;
  } finishing_;
  // Last, so that its helper thread stops before anything it uses goes.
  BatchPipeline<RowDraft> drafts_;
};

}  // namespace

int ParseChartPage(const std::string& path, ChartPageContext& context) {
  ChartPageReader reader(path, context);
  return reader.Run();
}

}  // namespace mimozabs
