/*
 * Checks the functions that take paths apart and put them together, comparing strings without
 * creating any files. One table row holds the expected answers of four functions for the same
 * path, and the table is chosen by platform because roots and separators differ.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace mimozabs {
namespace {

// root is the length of the leading part that trimming must leave whole; 0 means there is none.
struct PathCase {
  std::string path;
  bool absolute;
  std::size_t root;
  std::string name;     // FileNameOf
  std::string trimmed;  // WithoutTrailingSeparator
};

#ifdef _WIN32
// "C:" and "C:data" have a root of 2 but are not absolute, as they depend on the drive's current
// folder. For a share the root takes in server, share and the separator after them: 2 + 6 + 1 + 5
// + 1 = 15.
const PathCase kCases[] = {
    {"C:\\host\\plugin\\", true, 3, "", "C:\\host\\plugin"},
    {"c:/host/ytk.ini", true, 3, "ytk.ini", "c:/host/ytk.ini"},
    {"C:\\", true, 3, "", "C:\\"},
    {"C:", false, 2, "C:", "C:"},
    {"C:data", false, 2, "C:data", "C:data"},
    {"\\\\server\\share\\tv\\", true, 15, "", "\\\\server\\share\\tv"},
    {"\\\\server\\share\\", true, 15, "", "\\\\server\\share\\"},
    {"\\data/", true, 1, "", "\\data"},
    {"/srv/tv", true, 1, "tv", "/srv/tv"},
    {"plugin\\..\\ytk.ini", false, 0, "ytk.ini", "plugin\\..\\ytk.ini"},
};
#else
// Trimming stops at the root, so "//" becomes "/" and not an empty path.
const PathCase kCases[] = {
    {"/host/plugin/", true, 1, "", "/host/plugin"},
    {"/", true, 1, "", "/"},
    {"//", true, 1, "", "/"},
    {"plugin/../ytk.ini", false, 0, "ytk.ini", "plugin/../ytk.ini"},
    // "\" is a byte of a name on Linux.
    {"C:\\host\\", false, 0, "C:\\host\\", "C:\\host\\"},
    {"/srv/a\\b", true, 1, "a\\b", "/srv/a\\b"},
};
#endif

TEST(PathsTest, RootsNamesAndTrailingSeparators) {
  for (const PathCase& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
    EXPECT_EQ(PathRootLength(c.path), c.root);
    EXPECT_EQ(FileNameOf(c.path), c.name);
    EXPECT_EQ(WithoutTrailingSeparator(c.path), c.trimmed);
  }
}

TEST(PathsTest, JoinsWithOneSeparator) {
  // A separator is added only where none is there, and an empty folder adds none, since "/ytk.ini"
  // would point to the root.
  const std::string s(1, PathSeparator());
  EXPECT_EQ(JoinPath("host", "ytk.ini"), "host" + s + "ytk.ini");
  EXPECT_EQ(JoinPath("host/", "ytk.ini"), "host/ytk.ini");
  EXPECT_EQ(JoinPath("", "ytk.ini"), "ytk.ini");
  EXPECT_EQ(WithTrailingSeparator("host"), "host" + s);
  EXPECT_EQ(WithTrailingSeparator(""), "");
#ifdef _WIN32
  EXPECT_EQ(JoinPath("host\\", "ytk.ini"), "host\\ytk.ini");
#endif
}

TEST(PathsTest, LexicallyNormalDropsDotSegments) {
  EXPECT_EQ(LexicallyNormal("/srv/tv/plugin/../data/./x"), "/srv/tv/data/x");
  // ".." cannot climb above the root and is dropped there. In a relative path, "a" is cancelled by
  // the ".." after it, and the ones left over stay in front.
  EXPECT_EQ(LexicallyNormal("/../a//b/"), "/a/b");
  EXPECT_EQ(LexicallyNormal("../a/../../b"), "../../b");
  EXPECT_EQ(LexicallyNormal("a/.."), ".");
#ifdef _WIN32
  EXPECT_EQ(LexicallyNormal("Z:\\host\\plugin\\..\\ytk.ini"), "Z:\\host\\ytk.ini");
  EXPECT_EQ(LexicallyNormal("C:\\..\\a"), "C:\\a");
#endif
}

}  // namespace
}  // namespace mimozabs
