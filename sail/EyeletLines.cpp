/*
 * Sets eyelet line records to their defaults and runs one field order for both reading and writing
 * the first eyelet section.
 */
#include "sail/EyeletLines.h"

#include "core/Filing.h"

EyeletLineList EyeletLines;

void InitEyeletLine(EyeletLine& line) {
  line = EyeletLine{};
}

int32_t ReadWriteEyeletFirstPart(EyeletLineList& list, bool reading) {
  int32_t count = list.count;
  ReadWriteInteger(count);
  int32_t stored = count < 0 ? 0 : count;
  if (reading) list.count = stored > MaxEyeletLines ? MaxEyeletLines : stored;
  for (int32_t i = 0; i < stored && FileError == 0; ++i) {
    // When writing a count above 200, default records from here fill the excess, so the array
    // bound holds.
    EyeletLine spare;
    EyeletLine& line = i < MaxEyeletLines ? list.lines[i] : spare;
    if (reading) InitEyeletLine(line);
    ReadWriteWord(line.kind);
    ReadWriteReal(line.luffPos);
    ReadWriteReal(line.leechPos);
    ReadWriteReal(line.curve);
    ReadWriteWord(line.number);
    if (reading) line.placed = nullptr;
  }
  return stored;
}
