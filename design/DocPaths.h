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
