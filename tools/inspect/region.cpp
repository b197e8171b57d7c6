// mimozabs-inspect region FILE: the window shape that a picture gives, as the
// region data block that the progress window stores.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "ui/common/bmp_picture.h"
#include "ui/common/region_data.h"
#ifdef MIMOZABS_INSPECT_QT
#include "ui/qt/region_qimage.h"
#endif

namespace mimozabs::inspect {
namespace {

// Fills bytes with the whole file; on false, why holds the reason that RunRegion prints. An empty
// file can still give true with no bytes, so the picture reader has to judge the content.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& why) {
  std::error_code ec;
  // Going through std::u8string makes the path count as UTF-8 on every platform, not as the local
  // narrow encoding.
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  // Tested before opening, since some systems let a folder be opened and fail only on reading.
  // With ec a failed query does not throw; it gives false and the open below reports the trouble.
  if (std::filesystem::is_directory(file, ec)) {
    why = "it is a folder";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "read error";
    return false;
  }
  return true;
}

// The build decides which decoder runs: with MIMOZABS_INSPECT_QT the Qt one, otherwise the BMP
// reader alone.
bool LoadPicture(const std::vector<unsigned char>& bytes, RegionPicture& picture,
                 std::string& error) {
#ifdef MIMOZABS_INSPECT_QT
  return PictureFromFileBytes(bytes, picture, error);
#else
  return ReadBmpPicture(bytes.data(), bytes.size(), picture, error);
#endif
}

// Returns 2 for a wrong argument count, 1 when a step fails and 0 once the region is printed.
int RunRegion(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: mimozabs-inspect region FILE\n");
    return 2;
  }
  const std::string& path = args[0];
  std::vector<unsigned char> bytes;
  std::string why;
  if (!ReadWholeFile(path, bytes, why)) {
    std::fprintf(stderr, "mimozabs-inspect: cannot read '%s': %s\n", path.c_str(), why.c_str());
    return 1;
  }
  RegionPicture picture;
  std::string error;
  if (!LoadPicture(bytes, picture, error)) {
    std::fprintf(stderr, "mimozabs-inspect: '%s' is no picture that can be read: %s\n",
                 path.c_str(), error.c_str());
    return 1;
  }
  std::vector<unsigned char> block;
  try {
    // A refused picture arrives as a RegionError, whose text is printed without the program's
    // prefix.
    block = BuildRegionData(picture);
  } catch (const RegionError& refused) {
    std::fprintf(stderr, "%s\n", refused.what());
    return 1;
  }
  RegionHeader header;
  std::vector<RegionRect> rects;
  // The output comes from decoding the finished block, so it shows what the stored bytes say, not
  // what the picture suggested.
  if (!DecodeRegionData(block.data(), block.size(), header, rects)) {
    std::fprintf(stderr, "%s\n", region_message::kNoData);
    return 1;
  }
  std::printf("header %d %d %d %d %d %d %d %d\n", header.size, header.type, header.count,
              header.rectBytes, header.bound.left, header.bound.top, header.bound.right,
              header.bound.bottom);
  for (const auto& r : rects) std::printf("%d %d %d %d\n", r.left, r.top, r.right, r.bottom);
  return 0;
}

const InspectCommand kRegion("region", "FILE", RunRegion);

}  // namespace
}  // namespace mimozabs::inspect
