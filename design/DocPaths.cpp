#include "design/DocPaths.h"

#include <filesystem>
#include <system_error>

#include "core/Filing.h"

std::string NamePart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FolderExists(const std::string& folder) {
  if (folder.empty()) return true; // a bare name lies in the current folder
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

OpenDialogStart StoredFileStart(const std::string& path) {
  OpenDialogStart s;
  if (FileExists(path)) {
    s.fileName = path;
  } else {
    const std::string folder = FolderOfFile(path);
    s.initialDir = FolderExists(folder) ? folder : DesignFilesFolder;
  }
  return s;
}

OpenDialogStart SaveAsStart(const std::string& path, bool untitled,
                            const std::string& untitledName) {
  OpenDialogStart s;
  const std::string folder = FolderOfFile(path);
  if (FolderExists(folder)) {
    s.initialDir = folder;
    s.fileName = untitled ? untitledName : NamePart(path);
  } else {
    s.initialDir = DesignFilesFolder;
  }
  return s;
}
