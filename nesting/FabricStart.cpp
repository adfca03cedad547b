/*
 * Moves the fabric start and the flaw table between the nesting preferences and a FabricStartEdit
 * copy, and edits the flaw list inside that copy. Flaw records lie packed from the front of a
 * fixed byte buffer and hold their distances as Real48 values. Adding, deleting and re-sorting
 * keep the records gapless and move the current index along with them.
 */
#include "nesting/FabricStart.h"

#include <algorithm>
#include <cstring>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefNesting.h"

int16_t ShownFabricStartMode(int16_t stored) {
  return stored >= 0 && stored <= 2 ? stored : 0;
}

void LoadFabricStartEdit(FabricStartEdit& edit) {
  edit.mode = ShownFabricStartMode(FabricStartMode.get());
  edit.across = FabricStartAcross.get();
  edit.up = FabricStartUp.get();
  std::memcpy(edit.flaws, FlawTable.ptr(), sizeof edit.flaws);
  // A count beyond the table would walk off it.
  edit.count = std::clamp<int>(FlawCount.get(), 0, MaxFlaws);
  edit.current = edit.count > 0 ? 1 : 0;
}

void StoreFabricStart(const FabricStartEdit& edit) {
  FabricStartMode.set(edit.mode);
  FabricStartAcross.set(edit.across);
  FabricStartUp.set(edit.up);
}

void StoreFabricFlaws(const FabricStartEdit& edit) {
  std::memcpy(FlawTable.ptr(), edit.flaws, sizeof edit.flaws);
  FlawCount.set(static_cast<int16_t>(edit.count));
}

// Indices are 1-based: index 1 is byte 0 and index 3 is byte 80. Index 0 would point before the
// buffer, so callers rule out an empty list first.
uint8_t* FlawRecord(FabricStartEdit& edit, int index) {
  return edit.flaws + (index - 1) * FlawRecordSize;
}

double FlawValue(const FabricStartEdit& edit, int index, int offset) {
  return Real48ToDouble(edit.flaws + (index - 1) * FlawRecordSize + offset);
}

bool AddFlaw(FabricStartEdit& edit) {
  if (edit.count >= MaxFlaws) {
    ShowMsg("cannot add any more locations");
    return false;
  }
  ++edit.count;
  uint8_t* flaw = FlawRecord(edit, edit.count);
  if (edit.count == 1) {
    std::memset(flaw, 0, FlawRecordSize);
    DoubleToReal48(1000, flaw + FlawAcross);
    DoubleToReal48(100, flaw + FlawUp);
    DoubleToReal48(50, flaw + FlawAcrossTol);
    DoubleToReal48(50, flaw + FlawUpTol);
  } else {
    std::memcpy(flaw, flaw - FlawRecordSize, FlawRecordSize);
    DoubleToReal48(Real48ToDouble(flaw + FlawAcross) + 1000, flaw + FlawAcross);
  }
  edit.current = edit.count;
  return true;
}

bool DeleteFlaw(FabricStartEdit& edit) {
  if (edit.count < 1 || edit.current < 1) return false;
  uint8_t* flaw = FlawRecord(edit, edit.current);
  // The ranges overlap, hence memmove. With four flaws and the second current, 80 bytes move down;
  // for the last flaw the length is zero.
  std::memmove(flaw, flaw + FlawRecordSize, (edit.count - edit.current) * FlawRecordSize);
  std::memset(FlawRecord(edit, edit.count), 0, FlawRecordSize);
  --edit.count;
  if (edit.current > edit.count) edit.current = edit.count;
  return true;
}

// With flaws at 1000, 2000 and 3000, editing the first to 2500 leaves 2000 and 3000 as the others.
// The place found is 2, the record at 3000 moves up one slot, and the result is true.
bool ResortCurrentFlaw(FabricStartEdit& edit) {
  if (edit.current < 1 || edit.current > edit.count) return false;
  uint8_t moved[FlawRecordSize];
  std::memcpy(moved, FlawRecord(edit, edit.current), FlawRecordSize);
  const double across = Real48ToDouble(moved + FlawAcross);

  // Take it out, then find its place among the others.
  uint8_t* out = FlawRecord(edit, edit.current);
  std::memmove(out, out + FlawRecordSize, (edit.count - edit.current) * FlawRecordSize);
  const int others = edit.count - 1;
  int place = others + 1;
  for (int i = 1; i <= others; ++i) {
    if (FlawValue(edit, i, FlawAcross) > across) {
      place = i;
      break;
    }
  }
  uint8_t* in = FlawRecord(edit, place);
  std::memmove(in + FlawRecordSize, in, (others - place + 1) * FlawRecordSize);
  std::memcpy(in, moved, FlawRecordSize);

  const bool changed = place != edit.current;
  edit.current = place;
  return changed;
}
