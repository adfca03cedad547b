#pragma once
// The dorava design window's design document (.PGD): reading a chosen file into the window,
// writing the design under its path, the new design and what the window shows after each.
// The file dialogs and the save question are the design window's, written once for every
// document; these are the design's own steps in them.
#include <string>

// "dorava (*.PGD)|*.PGD"
extern const char* const DoravaFileFilter;
extern const char* const DoravaUntitledName; // "untitled.pgd"

// The path's file read into the design, with the window's drawing held meanwhile and the
// panels erased. A read that fails leaves a new default design captioned "untitled".
bool ReadDoravaFile(const std::string& path);
// The window after a design was read: the rotation bars from its view angles, the light,
// the view rebuilt, the caption and the picture.
void DoravaOpened(const std::string& path);
// The design written whole under the path; false when the file could not be created or any
// field failed, so that the design stays modified and its save question is not answered.
bool WriteDoravaFile(const std::string& path);
// The first design at show, when nothing was opened: the default design, "untitled.pgd".
void ShowDefaultDorava();
// File > New after its save question: the default design, the caption "untitled.pgd" set
// without the window's prefix.
void NewDoravaDesign();

// The design's section of the problem report: the design as its file holds it, the owner
// word 0.
void WriteReportDorava();
// "reading Dorava", the panels erased and the reporter's design read. Only a design read
// whole replaces the open one; it is then untitled and unmodified, so that a Save asks for
// a name and never overwrites a file of this installation with the reporter's design. False
// leaves the open design and its flags as they were.
bool ReadReportDorava();
