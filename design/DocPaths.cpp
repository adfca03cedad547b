#include "design/DocPaths.h"

#include <filesystem>
#include <system_error>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"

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

namespace {

// The folder a dialog on the stored path starts in; empty when that folder is gone. A bare
// name (a first start's untitled document) lies in the data folder, where the program runs:
// without a folder the dialog would start wherever it was last left.
std::string StartFolder(const std::string& path) {
  const std::string folder = FolderOfFile(path);
  if (folder.empty()) return DataFolder();
  return FolderExists(folder) ? folder : std::string();
}

} // namespace

OpenDialogStart StoredFileStart(const std::string& path) {
  OpenDialogStart s;
  std::error_code ec;
  if (FileExists(path)) {
    s.fileName = std::filesystem::absolute(path, ec).string();
  } else {
    const std::string folder = StartFolder(path);
    s.initialDir = folder.empty() ? DataFolder() : folder;
  }
  return s;
}

OpenDialogStart SaveAsStart(const std::string& path, bool untitled,
                            const std::string& untitledName) {
  OpenDialogStart s;
  const std::string folder = StartFolder(path);
  if (folder.empty()) {
    s.initialDir = DataFolder();
  } else {
    s.initialDir = folder;
    s.fileName = untitled ? untitledName : NamePart(path);
  }
  return s;
}

bool AskSave(const std::string& question, const DocStatus& status,
             const std::function<void()>& save) {
  if (!status.modified) return true;
  const platform::ScreenPoint mouse = platform::MousePos();
  const int answer = MessageBoxAt(question, true, true, 7, mouse.y, mouse.x);
  if (answer == platform::mrCancel) return false;
  if (answer == platform::mrNo) return true;
  save();
  return !status.modified;
}
