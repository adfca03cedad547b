#pragma once
// Where usable fabric starts on the table, and the flaws in it that nesting must avoid. The
// start is a triangle cut off the strip's start at the near edge (mode 1) or the far edge
// (mode 2), or none (mode 0); the flaws are up to ten boxes, kept in the order of their
// position along the table. All of it lives in the preference record; the two dialogs work
// on a copy and store it on OK.
#include <cstdint>

constexpr int MaxFlaws = 10;
constexpr int FlawRecordSize = 40;
// Offsets inside a flaw record.
constexpr int FlawAcross = 0;     // along the table, mm
constexpr int FlawUp = 6;         // across the table, mm
constexpr int FlawAcrossTol = 12; // the plus-or-minus band along the table
constexpr int FlawUpTol = 18;

// The copy the dialogs edit.
struct FabricStartEdit {
  int16_t mode = 0;
  double across = 0; // the start's length along the table
  double up = 0;     // its height across the table
  uint8_t flaws[MaxFlaws * FlawRecordSize] = {};
  int count = 0;
  int current = 0; // 1-based; 0 when there are no flaws
};

// A stored mode the buttons cannot show is taken as 0.
int16_t ShownFabricStartMode(int16_t stored);

void LoadFabricStartEdit(FabricStartEdit& edit);
void StoreFabricStart(const FabricStartEdit& edit);
void StoreFabricFlaws(const FabricStartEdit& edit);

uint8_t* FlawRecord(FabricStartEdit& edit, int index);
double FlawValue(const FabricStartEdit& edit, int index, int offset);

// "cannot add any more locations" with ten flaws, and false. The first flaw is a default
// box, a later one a copy of the one before it 1000 mm further along; it becomes current.
bool AddFlaw(FabricStartEdit& edit);
// Removes the current flaw; false when there is none.
bool DeleteFlaw(FabricStartEdit& edit);
// After the current flaw was edited: it moves before the first flaw further along than it
// (after equal ones) and stays current; true when its index changed.
bool ResortCurrentFlaw(FabricStartEdit& edit);

// The run routines of the two dialogs, placed at the mouse. True after OK.
bool RunFabricStartDialog();
// The nesting window's fabric-start button: placed 80 pixels below the mouse; `changed` is
// true when the start mode or one of its distances differs from before.
bool RunFabricDialog(bool& changed);
