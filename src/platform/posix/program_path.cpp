#include "platform/program_path.h"

#include <filesystem>
#include <system_error>

#include "platform/own_version.h"
#include "platform/version.h"
#include "platform/version_block.h"

namespace mimozabs {
namespace {

// The program's own version resource, in the Windows form, in an ELF section
// of its own that ReadVersion finds in the program file. It lives beside the
// program path because every program that asks where it lies is linked with
// this file, and so carries its version.
constexpr version_block::Entry kEntries[] = {
    {u"CompanyName", u"mimozabs"},
    {u"FileDescription", u"TVミモザ(BS)プラグイン"},
    {u"FileVersion", own_version::kText},
    {u"InternalName", u"mimozabs"},
    {u"LegalCopyright", u"Copyright (C) mimozabs developers"},
    {u"OriginalFileName", u"mimozabs"},
    {u"ProductName", u"TVミモザ(BS)プラグイン"},
    {u"ProductVersion", own_version::kText},
};
constexpr version_block::StringTable kTables[] = {{0x0411, 0x03A4, kEntries}};
constexpr version_block::Translation kTranslations[] = {{0x0411, 0x03A4}};
constexpr version_block::Spec kSpec = {own_version::kNumbers, own_version::kNumbers, kTables,
                                       kTranslations};

constexpr std::size_t kBlockSize = [] {
  version_block::FixedOut<1> out;
  version_block::Write(out, kSpec);
  return out.size;
}();

constexpr auto kBuiltBlock = [] {
  version_block::FixedOut<kBlockSize> out;
  version_block::Write(out, kSpec);
  return out.bytes;
}();

// Kept by the linker even though no code reads it.
[[gnu::used, gnu::retain, gnu::section(".mimozabs_version")]] const std::array<std::uint8_t,
                                                                             kBlockSize>
    kSectionBlock = kBuiltBlock;

}  // namespace

std::string ProgramFilePath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return path.string();
}

std::string ProgramFolder() {
  const std::string file = ProgramFilePath();
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

}  // namespace mimozabs
