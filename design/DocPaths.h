#pragma once
// What the design documents' File commands ask of a stored path.
#include <string>

// The file name without its folder.
std::string NamePart(const std::string& path);
// An empty folder is the current one and exists.
bool FolderExists(const std::string& folder);
bool FileExists(const std::string& path);
// Where the design file dialogs start when the current file's folder is gone.
inline constexpr const char* DesignFilesFolder = "c:\\quintar";

// The folder, file name and filter index a design document's file dialog starts with.
struct OpenDialogStart {
  std::string initialDir;
  std::string fileName;
  int filterIndex = 1;
};
// An Open dialog: on the stored file when it exists, else in its folder, or in the design
// files' folder when that folder is gone.
OpenDialogStart StoredFileStart(const std::string& path);
// The Save As dialog's folder and name: the current folder with the untitled name or the
// file's name, or the fallback folder and no name when the folder is gone.
OpenDialogStart SaveAsStart(const std::string& path, bool untitled,
                            const std::string& untitledName);
