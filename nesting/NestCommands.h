#pragma once
// The smaller commands of the nesting window: "New" (panels from the shapes dialog), "Save a
// Copy...", the comment window of the "Save As..." dialog, "Select All/Invert", the "Style"
// submenu and the colour-and-style button, "Reset Compact", and "rotate180" and "swap" of
// the popup menu over the selection.
#include <cstdint>

#include "core/PrefFiles.h"
#include "core/PrefRecord.h"

// The file "Save a Copy..." wrote last; the next copy is offered in its folder.
inline constexpr prefs::StringField<255> NestCopyPath = NestExportPath;

// The fill styles of the "Style" submenu: solid and three hatchings.
constexpr uint16_t StyleSubmenuFills[4] = {0, 5, 7, 6};

void New2Click();
void CopyToClick();
// Writes the nest to another file; the document keeps its name and status. True when the
// copy was written.
bool SaveNestCopy();
void SelectAll1Click();
void subStyle0Click();
void subStyle1Click();
void subStyle2Click();
void subStyle3Click();
void SpeedButton3Click();
void resetCompact1Click();
void rotate1801Click();
void swap1Click();

// Gives the window these commands and the colour-and-style button (its creation runs it).
void InstallNestCommands();
