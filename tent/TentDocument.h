#pragma once
// The tent design window's tent document (.TNT): reading a chosen file into the window,
// writing the tent under its path, the new tent and what the window shows after each. The
// file dialogs and the save question are the design window's, written once for every
// document; these are the tent's own steps in them.
#include <string>

// "Zera (*.TNT)|*.TNT"
extern const char* const TentFileFilter;
extern const char* const TentUntitledName; // "untitled.tnt"

// The path's file read into the tent, with the window's drawing held meanwhile and the
// panels erased. A read that fails leaves a new default tent captioned "untitled".
bool ReadTentPath(const std::string& path);
// The window after a tent was read: the rotation bars from its view angles, the light, the
// view rebuilt, the caption and the picture.
void TentOpened(const std::string& path);
// The tent written whole under the path; false when the file could not be created or any
// field failed, so that the tent stays modified and its save question is not answered.
bool WriteTentPath(const std::string& path);
// The first tent at show, when nothing was opened: the default tent, "untitled.tnt".
void ShowDefaultTent();
// File > New after its save question: the default tent, the caption "untitled.tnt" set
// without the window's prefix.
void NewTentDesign();
