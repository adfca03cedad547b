#pragma once
// The tent design file (.TNT): header, body, comment, stored views and the comment again, on
// the field primitives of the open binary file. Version 1 is written; 0 and 1 are read alike.
#include <cstdint>

#include "tent/TentModel.h"

constexpr uint16_t TentFileVersion = 1;
// The length of a file this program writes.
constexpr int32_t TentFileSize = 2198;

// The open file is read into a fresh tent; only a file read whole whose values lie in the
// Dimensions dialog's ranges (no corner at the pole) replaces the current tent,
// its owner word, comment and stored views. False with "Unable to read tent" otherwise, or
// with the version message for a version other than 0 and 1.
bool ReadTentFile();
// The open file is written whole; false with "Unable to save tent" when any field failed.
bool WriteTentFile();

// The body (the fields after the owner word up to the comment) of T, in the direction of
// the file primitives.
void RWTentBody(TentRecord& T);
void RWTentBody();
