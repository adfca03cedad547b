#pragma once
// The sail file (.JIB, .MAN, .GEN, .GAF): one routine per part for both directions, on the
// field primitives of the open binary file. The writer writes version 9; the reader takes
// versions 0 to 9 and gives the fields an older file lacks their defaults.
#include <cstdint>

constexpr uint16_t SailFileVersion = 9;

// The open file is written whole; false when any field failed, with "Unable to save sail"
// when the open file is the sail's own (a problem report names its own file instead).
bool WriteSail(bool ownFile = true);
// The open file is read into a fresh sail; only a file read whole replaces the current
// sail, its eyelet lines and its stored views. False when the header is refused or with
// "Unable to read sail" when the file is short or damaged. The caller then runs
// PrepareSailModel.
bool ReadSail();

// The parts, on the sail being read or written (the current sail outside ReadSail).
void ReadWriteSailBody(bool reading, uint16_t version);
void ReadWriteEyeletExtras(bool reading, uint16_t version);
void ReadWriteEyeletLinesFull(bool reading);
void ReadWriteHeadSection(bool reading);
