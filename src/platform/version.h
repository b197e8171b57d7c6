// The version texts of a program file, read from its Windows version resource
// (VS_VERSIONINFO): the first translation entry names the string table
// "\StringFileInfo\" + language + code page, whose entries fill the fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace mimozabs {

// Shift-JIS texts, each at most 256 bytes (a double-byte character counts
// two and is never cut in half); empty when the resource lacks the key.
struct TVersion {
  std::string CompanyName;
  std::string FileDescription;
  std::string FileVersion;
  std::string InternalName;
  std::string LegalCopyright;
  std::string LegalTrademarks;
  std::string OriginalFileName;
  std::string ProductName;
  std::string ProductVersion;
  std::string Comments;
  std::string ScrnSave;
};

// The eleven fields in their order, with the key each is read from.
struct VersionField {
  const char* name;  // field name, e.g. "ScrnSave"
  const char* key;   // resource key, e.g. "SCRNSAVE"
  std::string TVersion::*member;
};
std::span<const VersionField, 11> VersionFields();

// The version texts of `file` (a UTF-8 path). Files with the extensions ".exe", ".dll",
// ".scr", ".ocx" or ".jpn" (or the start of one of them) and files without an
// extension (as programs on this system are named) are read: a PE image by
// its resource directory, an ELF image by its ".mimozabs_version" section.
// Every other file, and one that cannot be read, gives empty fields.
TVersion ReadVersion(const std::string& file);

// The fields from a VS_VERSIONINFO block itself.
TVersion ReadVersionBlock(std::span<const std::uint8_t> block);

// The fields from the bytes of a PE or ELF image (no extension rule).
TVersion ReadVersionFromImage(std::span<const std::uint8_t> image);

// Name of the ELF section that carries the version block of this program.
inline constexpr const char* kVersionSectionName = ".mimozabs_version";

}  // namespace mimozabs
