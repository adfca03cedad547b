#pragma once
// What the design documents' File commands ask of a stored path, and their save question.
#include <functional>
#include <string>

#include "core/Globals.h"

// The save question of a modified document, in the program's message box at the mouse with
// Yes, No and Cancel: Yes saves (`save`: Save As while untitled) and counts as done only when
// the document is no longer modified afterwards. False is Cancel (or a save that did not
// take); an unmodified document asks nothing.
bool AskSave(const std::string& question, const DocStatus& status,
             const std::function<void()>& save);

// The file name without its folder.
std::string NamePart(const std::string& path);
// An empty folder is the current one and exists.
bool FolderExists(const std::string& folder);
bool FileExists(const std::string& path);
// The folder, file name and filter index a design document's file dialog starts with.
struct OpenDialogStart {
  std::string initialDir;
  std::string fileName;
  int filterIndex = 1;
};
// The one rule of every design document's file dialogs. An Open dialog: on the stored file
// when it exists, else in its folder, or in the data folder when that folder is gone or the
// path names none.
OpenDialogStart StoredFileStart(const std::string& path);
// The Save As dialog's folder and name: the path's folder with the untitled name or the
// file's name, or the data folder and no name when the folder is gone or the path names none.
OpenDialogStart SaveAsStart(const std::string& path, bool untitled,
                            const std::string& untitledName);
