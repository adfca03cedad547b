#pragma once
// The dorava design file (.PGD): header, body, comment, stored views and the comment again,
// on the field primitives of the open binary file. Version 2 is written; 1 and 2 are read,
// a version-1 file's pole records derived from its plan and its one pole height.
#include <cstdint>

#include "dorava/DoravaModel.h"

constexpr uint16_t DoravaFileVersion = 2;
// The length of a file this program writes.
constexpr int32_t DoravaFileSize = 2300;

// The open file is read into a fresh design; only a file read whole whose values lie in the
// dialogs' ranges replaces the current design, its owner word, comment and stored views.
// False with "Unable to read Dorava" otherwise, or with the version message for a version
// other than 1 and 2 (read on only with the diagnostics on). The caller then runs
// SetupShape.
bool ReadDorava();
// The open file is written whole; false with "Unable to save Dorava" when any field failed.
bool WriteDorava();

// The body (the fields after the owner word up to the comment) of R, in the direction of
// the file primitives; a version-1 read derives the pole records.
void ReadWriteDoravaBody(DoravaRecord& R, int32_t version);
void ReadWriteDoravaBody(int32_t version);
