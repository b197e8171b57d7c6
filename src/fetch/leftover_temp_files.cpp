#include "fetch/leftover_temp_files.h"

#include "platform/files.h"
#include "platform/temp_files.h"

namespace mimozabs {

bool IsLeftoverTempFile(const FileAge& file) {
  return IsTempFileName(file.name) && file.age >= kLeftoverTempFileAge;
}

int RemoveLeftoverTempFiles(const std::string& tempFolder) {
  const Result<std::vector<FileAge>> files = ListOwnFilesWithAge(tempFolder, "_v*.tmp");
  if (!files) return 0;
  int removed = 0;
  for (const FileAge& file : *files) {
    if (!IsLeftoverTempFile(file)) continue;
    if (!RemoveFile(tempFolder + file.name)) ++removed;
  }
  return removed;
}

int RemoveLeftoverCopies(const std::string& folder) {
  const Result<std::vector<FileAge>> files = ListOwnFilesWithAge(folder, "*.copy-*");
  if (!files) return 0;
  int removed = 0;
  for (const FileAge& file : *files) {
    if (!IsCopyLeftoverName(file.name) || file.age < kLeftoverTempFileAge) continue;
    if (!RemoveFile(folder + file.name)) ++removed;
  }
  return removed;
}

}  // namespace mimozabs
