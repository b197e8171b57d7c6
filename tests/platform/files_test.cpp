/*
 * Exercises the file functions on real files inside a scratch folder that belongs to the fixture,
 * so tests share no files. Calls that return an error code are true on failure: EXPECT_FALSE
 * around one asserts success and EXPECT_TRUE asserts an error, while calls that produce a result
 * are asked for value() or error(). The fault seam is state outside the fixture object, armed with
 * FailAt(n) and disarmed with FailAt(0), so it has to be switched off before ordinary calls can be
 * relied on again. The pattern matcher is checked from a table and touches no files.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/fault.h"
#include "platform/scratch_folder.h"

namespace mimozabs {
namespace {

using testing_support::ScratchFolder;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
// regular file's 0100600 comes back as 0600. When stat fails, the zeroed struct gives 0, which
// matches none of the modes expected below.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// googletest builds a new fixture object for each test, so dir_ starts afresh every time and names
// such as "old" or "new" can be used again.
class FilesTest : public testing::Test {
 protected:
  // Runs even when an ASSERT has left the test early, so an armed fault cannot reach the next
  // test.
  void TearDown() override { fault::FailAt(0); }
  ScratchFolder dir_;
};

TEST_F(FilesTest, WritesReadsAndAppends) {
  const std::string path = dir_ / "a.txt";
  {
    // The braces end the writer's life before the file is opened again to append. The second block
    // calls Sync but not Close, so its File is let go by leaving the scope.
    auto file = File::CreateTruncate(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->WriteAll("hello "));
    EXPECT_FALSE(file->Close());
  }
  {
    auto file = File::OpenAppend(path);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->WriteAll("world"));
    EXPECT_FALSE(file->Sync());
  }
  EXPECT_EQ(ReadWholeFile(path).value(), "hello world");
  EXPECT_EQ(FileSize(path).value(), 11u);

  // Opening alone empties the file: the size falls from 11 to 0 before anything is written and
  // while the handle is still open.
  auto file = File::CreateTruncate(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(FileSize(path).value(), 0u);

  EXPECT_EQ(File::OpenRead(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(FileSize(dir_ / "missing").error(), std::errc::no_such_file_or_directory);
}

TEST_F(FilesTest, ExclusiveCreateRefusesExistingNamesAndLinks) {
  // The old content is read back after the refusal, because an open that truncated first and
  // failed later would return the same error.
  dir_.Write("taken", "old");
  EXPECT_EQ(File::CreateExclusive(dir_ / "taken").error(), std::errc::file_exists);
  EXPECT_EQ(dir_.Read("taken"), "old");

  // The link points at a name that does not exist. An exclusive create has to count the link
  // itself as taken; following it would create "target" instead.
  ASSERT_EQ(symlink((dir_ / "target").c_str(), (dir_ / "link").c_str()), 0);
  EXPECT_EQ(File::CreateExclusive(dir_ / "link").error(), std::errc::file_exists);
  EXPECT_FALSE(FileExists(dir_ / "target"));  // the dangling link was not followed

  auto file = File::CreateExclusive(dir_ / "fresh");
  ASSERT_TRUE(file);
  // Owner read and write only: a file made this way is not readable by group or others.
  EXPECT_EQ(ModeOf(dir_ / "fresh"), 0600u);
}

TEST_F(FilesTest, CopyReplacesOrRefusesAndKeepsMode) {
  // 300003 bytes, so a copy through a smaller buffer needs several rounds, and the different last
  // three bytes show up a tail that is lost or cut short.
  dir_.Write("from", std::string(300000, 'x') + "end");
  // Set by chmod, which the umask does not touch, and different from the 0600 of an exclusive
  // create, so finding 0640 on the target shows that the mode was carried over.
  chmod((dir_ / "from").c_str(), 0640);
  dir_.Write("to", "old");
  ASSERT_FALSE(CopyFile(dir_ / "from", dir_ / "to", CopyMode::kReplace));
  EXPECT_EQ(dir_.Read("to"), dir_.Read("from"));
  EXPECT_EQ(ModeOf(dir_ / "to"), 0640u);

  dir_.Write("kept", "old");
  // The refusal must come before the target is touched, hence the check that "kept" still holds
  // "old". The same mode succeeds for a name that is free.
  EXPECT_EQ(CopyFile(dir_ / "from", dir_ / "kept", CopyMode::kFailIfExists),
            std::errc::file_exists);
  EXPECT_EQ(dir_.Read("kept"), "old");
  EXPECT_FALSE(CopyFile(dir_ / "from", dir_ / "new", CopyMode::kFailIfExists));
  EXPECT_EQ(dir_.Read("new"), dir_.Read("from"));

  // Two failures at opposite ends: first the source does not exist, then the target's folder does
  // not. The listing afterwards would show a helper file left by either, and it expects the names
  // in sorted order.
  EXPECT_TRUE(CopyFile(dir_ / "missing", dir_ / "to", CopyMode::kReplace));
  EXPECT_TRUE(CopyFile(dir_ / "from", dir_ / "no-folder/to", CopyMode::kReplace));
  // No half-written helper file stays behind.
  EXPECT_EQ(ListFiles(dir_.path(), "*").value(),
            (std::vector<std::string>{"from", "kept", "new", "to"}));
}

TEST_F(FilesTest, RenameReplacesAtomicallyAndPermissionsCopy) {
  dir_.Write("old", "old");
  chmod((dir_ / "old").c_str(), 0604);
  dir_.Write("new", "new");
  // The permissions go from the file about to be replaced onto its replacement, and this has to
  // happen before the rename, since afterwards the old file and its mode are gone. "old" thus ends
  // with the new content and still has 0604.
  ASSERT_FALSE(CopyPermissions(dir_ / "old", dir_ / "new"));
  ASSERT_FALSE(RenameReplace(dir_ / "new", dir_ / "old"));
  EXPECT_EQ(dir_.Read("old"), "new");
  EXPECT_EQ(ModeOf(dir_ / "old"), 0604u);
  EXPECT_FALSE(FileExists(dir_ / "new"));
  // The first rename used up the source, so the same call now has to report an error.
  EXPECT_TRUE(RenameReplace(dir_ / "new", dir_ / "old"));
}

// The folder of a path is synced: the path's own folder, "." for a bare
// name, "/" for a name in the root; a missing folder is an error.
TEST_F(FilesTest, SyncsTheFolderOfAPath) {
  dir_.Write("file", "x");
  EXPECT_FALSE(SyncFolderOf(dir_ / "file"));
  // Only the folder has to exist; the last part of the path is not required to.
  EXPECT_FALSE(SyncFolderOf(dir_ / "not-yet-there"));
  EXPECT_FALSE(SyncFolderOf("bare-name"));
  EXPECT_FALSE(SyncFolderOf("/bin"));
  int pumps = 0;
  // The callback is optional. Its count is not checked, because nothing here fixes how often a
  // sync calls it; the test only asks that the sync succeeds with one given.
  EXPECT_FALSE(SyncFolderOf(dir_ / "file", [&] { ++pumps; }));
  EXPECT_EQ(SyncFolderOf(dir_ / "missing/file"), std::errc::no_such_file_or_directory);
  // Here the parent is a regular file, which must give a different error from a parent that is
  // missing.
  EXPECT_EQ(SyncFolderOf(dir_ / "file/x"), std::errc::not_a_directory);
}

TEST_F(FilesTest, RemoveAndFolders) {
  dir_.Write("f", "x");
  EXPECT_FALSE(RemoveFile(dir_ / "f"));
  EXPECT_EQ(RemoveFile(dir_ / "f"), std::errc::no_such_file_or_directory);

  // CreateFolder makes one level and treats an existing folder as an error, so "a/b" fails while
  // "a" is missing. CreateFolders makes the missing parents too, and repeating it on an existing
  // folder, even with a trailing separator, is a success.
  EXPECT_FALSE(CreateFolder(dir_ / "one"));
  EXPECT_EQ(CreateFolder(dir_ / "one"), std::errc::file_exists);
  EXPECT_TRUE(CreateFolder(dir_ / "a/b"));
  EXPECT_FALSE(CreateFolders(dir_ / "a/b/c"));
  EXPECT_FALSE(CreateFolders(dir_ / "a/b/c/"));
  EXPECT_TRUE(FolderExists(dir_ / "a/b/c"));
  dir_.Write("plain", "x");
  // A regular file stands where a parent folder is needed, which CreateFolders cannot get past.
  EXPECT_TRUE(CreateFolders(dir_ / "plain/sub"));
  EXPECT_TRUE(RemoveFile(dir_ / "one"));  // folders are not files
}

TEST_F(FilesTest, ListsMatchingFilesOnly) {
  // Five "?" need exactly five characters: 10105 and 11231 fit, 1010 has four and 101050 has six.
  // The capital M fails because case counts.
  for (const char* name : {"mimozabs10105.html", "mimozabs11231.html", "mimozabs1010.html",
                           "mimozabs101050.html", "other.html", "Mimozabs10105.html"}) {
    dir_.Write(name, "x");
  }
  // The name fits the pattern, so only its being a folder can keep it out of the list.
  ASSERT_FALSE(CreateFolder(dir_ / "mimozabs20105.html"));
  EXPECT_EQ(ListFiles(dir_.path(), "mimozabs?????.html").value(),
            (std::vector<std::string>{"mimozabs10105.html", "mimozabs11231.html"}));
  EXPECT_EQ(ListFiles(dir_ / "missing", "*").error(), std::errc::no_such_file_or_directory);
}

// A dangling link among the entries does not make the listing fail.
TEST_F(FilesTest, ListingGoesPastADanglingLink) {
  dir_.Write("a.html", "x");
  // The link's own name fits "*.html", so it is left out for having no target and not for its
  // name. Both listings must still return the two real files.
  ASSERT_EQ(symlink((dir_ / "gone").c_str(), (dir_ / "b.html").c_str()), 0);
  dir_.Write("c.html", "x");
  EXPECT_EQ(ListFiles(dir_.path(), "*.html").value(), (std::vector<std::string>{"a.html", "c.html"}));
  EXPECT_EQ(ListOwnFilesWithAge(dir_.path(), "*.html").value().size(), 2u);
}

// The user's own regular files with their ages; links (also to a file),
// folders and names that do not match are not listed.
TEST_F(FilesTest, ListsOwnFilesWithTheirAges) {
  dir_.Write("old.tmp", "x");
  dir_.Write("new.tmp", "x");
  dir_.Write("ahead.tmp", "x");
  dir_.Write("other.txt", "x");
  // Both this link and the folder below have names ending in .tmp, so they test the kind of entry
  // and not the pattern. Three regular files remain.
  ASSERT_EQ(symlink((dir_ / "old.tmp").c_str(), (dir_ / "link.tmp").c_str()), 0);
  ASSERT_FALSE(CreateFolder(dir_ / "folder.tmp"));
  using namespace std::chrono;
  // The clock of file_time_type is used so that the shifted times and the stored ones are on the
  // same scale.
  const auto now = std::filesystem::file_time_type::clock::now();
  std::filesystem::last_write_time(dir_ / "old.tmp", now - hours(2));
  std::filesystem::last_write_time(dir_ / "ahead.tmp", now + minutes(10));
  const std::vector<FileAge> files = ListOwnFilesWithAge(dir_.path(), "*.tmp").value();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, "ahead.tmp");
  // A time in the future gives a negative age that is not cut off at zero: about -10 minutes plus
  // the time the test has taken, so below -9.
  EXPECT_LT(files[0].age, -minutes(9));
  EXPECT_EQ(files[1].name, "new.tmp");
  EXPECT_GE(files[1].age, milliseconds(0));
  EXPECT_LT(files[1].age, minutes(1));
  EXPECT_EQ(files[2].name, "old.tmp");
  // A minute of slack on either side allows for a slow run and for rounding of the stored time.
  EXPECT_GT(files[2].age, hours(2) - minutes(1));
  EXPECT_LT(files[2].age, hours(2) + minutes(1));
  EXPECT_EQ(ListOwnFilesWithAge(dir_ / "missing", "*").error(), std::errc::no_such_file_or_directory);
  // Giving a file to another user needs root, so the check is left out for other users. With
  // new.tmp given away, two of the three files remain.
  if (geteuid() == 0) {
    // Someone else's file, as root can make one, is not ours to list.
    ASSERT_EQ(chown((dir_ / "new.tmp").c_str(), 12345, 12345), 0);
    EXPECT_EQ(ListOwnFilesWithAge(dir_.path(), "*.tmp").value().size(), 2u);
  }
}

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

class FilePatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(FilePatternTest, Matches) {
  EXPECT_EQ(MatchesFilePattern(GetParam().name, GetParam().pattern), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilePatternTest,
    testing::Values(PatternCase{"abc", "abc", true}, PatternCase{"abc", "a?c", true},
                    PatternCase{"ac", "a?c", false}, PatternCase{"abbc", "a?c", false},
                    PatternCase{"a番c", "a?c", true}, PatternCase{"a番c", "a???c", false},
                    PatternCase{"abc", "ABC", false}, PatternCase{"", "*", true},
                    PatternCase{"x.tmp", "*.tmp", true}, PatternCase{"x.tmpx", "*.tmp", false},
                    PatternCase{"aXbXc", "a*b*c", true}, PatternCase{"abc", "abcd", false},
                    PatternCase{"abcd", "abc", false}, PatternCase{"a*", "a?", true}));

// Every fallible operation fails with EIO, untouched, when the seam says so.
TEST_F(FilesTest, FaultSeamFailsEachOperation) {
  dir_.Write("src", "data");
  // This file and the reader are opened while the seam is off, so the read, write, flush and sync
  // entries have working handles and can only fail in the operation itself.
  auto open_file = File::CreateTruncate(dir_ / "open");
  ASSERT_TRUE(open_file);
  char buffer[8];
  auto reader = File::OpenRead(dir_ / "src");
  ASSERT_TRUE(reader);

  // Stored as lambdas so that nothing runs until the loop has armed the seam; each one reduces its
  // operation to a plain error code.
  const std::vector<std::pair<const char*, std::function<std::error_code()>>> operations = {
      {"open read", [&] { return File::OpenRead(dir_ / "src").error(); }},
      {"create", [&] { return File::CreateTruncate(dir_ / "c").error(); }},
      {"append", [&] { return File::OpenAppend(dir_ / "c").error(); }},
      {"exclusive", [&] { return File::CreateExclusive(dir_ / "c").error(); }},
      {"read", [&] { return reader->Read(buffer, sizeof buffer).error(); }},
      {"write", [&] { return open_file->WriteAll("x"); }},
      {"flush", [&] { return open_file->Flush(); }},
      {"sync", [&] { return open_file->Sync(); }},
      {"rename", [&] { return RenameReplace(dir_ / "src", dir_ / "renamed"); }},
      {"sync folder", [&] { return SyncFolderOf(dir_ / "src"); }},
      {"copy", [&] { return CopyFile(dir_ / "src", dir_ / "copy", CopyMode::kReplace); }},
      {"remove", [&] { return RemoveFile(dir_ / "src"); }},
      {"size", [&] { return FileSize(dir_ / "src").error(); }},
      {"folder", [&] { return CreateFolder(dir_ / "d"); }},
      {"folders", [&] { return CreateFolders(dir_ / "e/f"); }},
      {"list", [&] { return ListFiles(dir_.path(), "*").error(); }},
      {"list with ages", [&] { return ListOwnFilesWithAge(dir_.path(), "*").error(); }},
      {"permissions", [&] { return CopyPermissions(dir_ / "src", dir_ / "open"); }},
  };
  // FailAt(1) makes the next call through the seam fail. Fired() tells the planted error from a
  // real EIO, and the seam is disarmed before the next entry arms it again.
  for (const auto& [what, run] : operations) {
    fault::FailAt(1);
    EXPECT_EQ(run(), std::errc::io_error) << what;
    EXPECT_TRUE(fault::Fired()) << what;
    fault::FailAt(0);
  }
  // "src" is neither removed nor renamed, and none of "c", "copy", "renamed", "d" or "e" has
  // appeared, so the failed calls left nothing behind.
  EXPECT_EQ(dir_.Read("src"), "data");
  EXPECT_EQ(ListFiles(dir_.path(), "*").value(), (std::vector<std::string>{"open", "src"}));

  // A failed close still gives the descriptor back; the file counts as closed.
  auto closing = File::OpenRead(dir_ / "src");
  ASSERT_TRUE(closing);
  fault::FailAt(1);
  EXPECT_EQ(closing->Close(), std::errc::io_error);
  fault::FailAt(0);
  EXPECT_FALSE(closing->is_open());
  // Closing a file that is already closed is a success and does nothing.
  EXPECT_FALSE(closing->Close());

  // Armed at the second call: the first succeeds.
  fault::FailAt(2);
  // The seam counts calls and fires once: "a" is call one and passes, "b" is call two and fails,
  // "c" passes again.
  EXPECT_FALSE(open_file->WriteAll("a"));
  EXPECT_EQ(open_file->WriteAll("b"), std::errc::io_error);
  EXPECT_FALSE(open_file->WriteAll("c"));
  fault::FailAt(0);
  // Neither "b" nor the "x" from the table reached the file. It is read while open_file is still
  // open and without a Flush, so written bytes must be visible to other readers at once.
  EXPECT_EQ(dir_.Read("open"), "ac");
}

}  // namespace
}  // namespace mimozabs
