// Speed of the programme store: closing and reopening the programme table,
// the sort on "TVChannel;StartDateTime", and the merge into a host data file
// beside a plain `cp` of the same data file. Each is run at half, once and
// twice the pass-sized input (50,000 rows, a 50 MB data file), so that the
// growth with the input shows side by side.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "core/host_settings.h"
#include "core/quiet_view.h"
#include "platform/codec.h"
#include "store/merge.h"
#include "store/programme_table.h"

namespace mimozabs {
namespace {

using namespace std::chrono;

// Holds the scratch directory for the benchmarks that write files: the constructor makes it under
// a unique name, and the destructor deletes it with everything in it. Path() ends in a slash, so
// callers append a file name directly.
class BenchFolder {
 public:
  BenchFolder() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable string
    // of our own.
    std::string pattern = (std::filesystem::temp_directory_path() / "mimozabs-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern + "/";
  }
  ~BenchFolder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One folder for the whole process, made on first use and removed at normal exit. The benchmarks
// share it, so each removes its large files when it ends.
BenchFolder& Folder() {
  static BenchFolder folder;
  return folder;
}

// Binary mode keeps the CRLF line ends as they are, and truncation replaces what an earlier
// iteration left.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A table of `rows` programmes in the order a parse pass appends them: page
// by page, station by station, so that the sort has real work to do.
void FillProgrammes(TMemTable& table, int rows) {
  // The fixed seed gives the same rows in each run, and a smaller table is an exact prefix of a
  // larger one, so the sizes stay comparable.
  std::mt19937 random(7);
  const std::string memo = Sj(u8"番組の内容。出演者、あらすじ、見どころなどを紹介します。");
  const DateTime base = DateTime{local_days{year{2009} / 7 / 13}};
  for (int i = 0; i < rows; ++i) {
    // Starts fall on half-hour slots 0 to 3999, at most 83 days and 7.5 hours after the base. With
    // 12 stations that makes 48,000 distinct sort keys, so 50,000 rows must contain equal keys.
    const DateTime start = base + minutes{30 * static_cast<int>(random() % 4000)};
    table.Append();
    table.SetDateTime("StartDateTime", start);
    table.SetText("TVChannel", Sj(u8"BS朝日") + std::to_string(random() % 12));
    table.SetDateTime("EndDateTime", start + minutes{30});
    table.SetText("Title", Sj(u8"[新]ドラマ「") + std::to_string(i) + Sj(u8"」第1話"));
    table.SetText("Memo", memo + std::to_string(i));
    table.SetInteger("Categorie", static_cast<std::int32_t>(i % 17));
    table.SetText("url", "http://tv.example/schedule/" + std::to_string(i) + ".html");
    table.SetText("GCODE", "");
    table.SetInteger("flag", 536870912);
    table.Post();
  }
}

void BM_TableCloseAndReopen(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TMemTable table = MakeTableMas();
  table.SetFileName(Folder().Path() + "mimozabsd.dat");
  if (!table.Open().ok()) std::abort();
  FillProgrammes(table, rows);
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (!table.Close().ok()) std::abort();
    if (!table.Open().ok()) std::abort();
    bytes = std::filesystem::file_size(table.FileName());
  }
  // The rows must have survived every round trip through the file; otherwise the timing would
  // describe lost data.
  if (table.RecordCount() != static_cast<std::size_t>(rows)) std::abort();
  state.SetItemsProcessed(state.iterations() * rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  (void)table.Close();
  // The library may call this function several times for one size, and the other sizes use the
  // same file name, so each call has to begin without the rows of the last.
  std::filesystem::remove(table.FileName());
}
BENCHMARK(BM_TableCloseAndReopen)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TableSort(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  TMemTable source = MakeTableMas();
  if (!source.Open().ok()) std::abort();
  FillProgrammes(source, rows);
  const std::string csv = source.SaveToCsv();
  TMemTable table = MakeTableMas();
  for (auto _ : state) {
    state.PauseTiming();
    // Sorting leaves the table in order, so the unsorted rows are loaded again, untimed, before
    // each sort.
    if (!table.LoadFromCsv(csv, "bench").ok()) std::abort();
    state.ResumeTiming();
    table.Sort("TVChannel;StartDateTime");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_TableSort)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The merge inputs for `rows` new rows and a data file of rows * 1000 bytes
// (50,000 rows: 50 MB), made once per size.
struct MergeInput {
  std::string intermediate;
  std::string data;
};

// Building an input is slow, so it is kept per row count. References into a std::map stay valid
// when later sizes are inserted, so callers can hold the result.
const MergeInput& InputFor(int rows) {
  static std::map<int, MergeInput> inputs;
  auto found = inputs.find(rows);
  if (found != inputs.end()) return found->second;
  TMemTable table = MakeTableMas();
  if (!table.Open().ok()) std::abort();
  FillProgrammes(table, rows);
  MergeInput input;
  input.intermediate = table.SaveToCsv();
  const std::size_t dataSize = static_cast<std::size_t>(rows) * 1000;
  // Takes the first row after the first line. The 300 bytes must include that row's CRLF, because
  // the loop below cuts there.
  const std::string oneRow = input.intermediate.substr(input.intermediate.find("\r\n") + 2, 300);
  // The data file begins with the same first line as the intermediate file, then repeats that one
  // row until the size is reached, overshooting by less than a row. For 25,000 rows the target is
  // 25,000,000 bytes.
  input.data = input.intermediate.substr(0, input.intermediate.find("\r\n") + 2);
  while (input.data.size() < dataSize) input.data += oneRow.substr(0, oneRow.find("\r\n") + 2);
  return inputs.emplace(rows, std::move(input)).first->second;
}

// Settings for a single data set that accepts BS, so the merge has one target file, the one
// written as index 0.
class AllTakeBS : public HostSettings {
 public:
  std::string ReadHostSetting(const std::string&) const override { return {}; }
  bool DataSetTakesBS(int) const override { return true; }
  int ReadDataSetCount() const override { return 1; }
};

void BM_MergeIntoDataFile(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const MergeInput& input = InputFor(rows);
  const std::string host = Folder().Path();
  const std::string intermediate = host + "mimozabsd.dat";
  AllTakeBS settings;
  QuietView view;
  for (auto _ : state) {
    // Both files are written afresh so that each merge starts from the same input. The sync gets
    // these writes to disk before the clock resumes, keeping them out of the measured time.
    state.PauseTiming();
    WriteBytes(DataFileName(host, 0), input.data);
    WriteBytes(intermediate, input.intermediate);
    ::sync();
    TransportFlags flags;
    state.ResumeTiming();
    const MergeResult result = MergeIntoDataSets(host, intermediate, settings, 1, flags, view);
    // A merge that stopped early would look fast, so any other outcome ends the run.
    if (result.outcome != MergeResult::Outcome::kCompleted) std::abort();
  }
  state.counters["data_MB"] = static_cast<double>(input.data.size()) / 1e6;
  state.SetItemsProcessed(state.iterations() * rows);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (input.data.size() + input.intermediate.size())));
  std::filesystem::remove(DataFileName(host, 0));
}
// Wall time is used because waiting for the disk does not show up as CPU time. The count is fixed
// at 5 since the untimed setup alone writes up to 100 MB of data file per iteration.
BENCHMARK(BM_MergeIntoDataFile)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// `cp` of the same data file, and `cp` followed by a flush to the disk as the
// merge makes one.
void CopyWithCp(benchmark::State& state, bool thenSync) {
  const int rows = static_cast<int>(state.range(0));
  const MergeInput& input = InputFor(rows);
  const std::string from = Folder().Path() + "tvdata0.csv";
  const std::string to = Folder().Path() + "copy.csv";
  // The && lets sync run only after a successful cp, and naming the file limits the flush to the
  // copy. The time includes starting the shell and its commands.
  const std::string command = "cp '" + from + "' '" + to + "'" + (thenSync ? " && sync '" + to + "'" : "");
  for (auto _ : state) {
    state.PauseTiming();
    WriteBytes(from, input.data);
    // With the old copy gone, cp creates a new file each time instead of overwriting one.
    std::filesystem::remove(to);
    ::sync();
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) std::abort();
  }
  state.counters["data_MB"] = static_cast<double>(input.data.size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.data.size()));
  std::filesystem::remove(from);
  std::filesystem::remove(to);
}

void BM_PlainCp(benchmark::State& state) { CopyWithCp(state, false); }
void BM_CpThenSync(benchmark::State& state) { CopyWithCp(state, true); }
// The work happens in child processes, whose CPU time is not this process's own, so wall time is
// what counts here.
BENCHMARK(BM_PlainCp)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CpThenSync)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
}  // namespace mimozabs
