#include "design/patches/Patches.h"

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefFiles.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchNest.h"
#include "platform/Errors.h"

PatchSet Patches;

namespace {
[[maybe_unused]] const bool PatchNestLinkFilled = FillPatchNestLink();
} // namespace

namespace {

constexpr uint16_t PatchFileVersion = 1;
constexpr uint8_t PatchSections = 3;
// FileError of a save abandoned for a value no field can hold.
constexpr int32_t PatchOverflowError = 205;

// Scales of plies 5, 6 and 7 that older files left at 0 are read as these.
double ReplacedLateScale(int ply) {
  return 0.5 / (ply - 1);
}

void ReplaceLateScales(PatchRec& r) {
  for (int k = 5; k <= MaxPlies; ++k)
    if (r.plyScale[k] < 0.001) r.plyScale[k] = ReplacedLateScale(k);
}

// Set by a main part read with a count or a code that no record can hold.
bool damaged = false;

// The main part of one record (149 bytes).
void RWPatchMain(PatchRec& r, uint8_t& current) {
  ReadWriteByte(r.corner);
  ReadWriteBoolean(r.curved);
  ReadWriteReal(r.firstSize);
  ReadWriteReal(r.secondSize);
  int16_t controls = static_cast<int16_t>(r.controlCount);
  int16_t plies = static_cast<int16_t>(r.plyCount);
  ReadWriteWord(controls);
  ReadWriteWord(plies);
  ReadWriteByte(r.orientation);
  ReadWriteReal(r.orientFraction);
  for (int k = 1; k <= MaxControlPoints; ++k)
    ReadWritePoint(r.control[k]);
  for (int k = 2; k <= 4; ++k)
    ReadWriteReal(r.plyScale[k]);
  ReadWriteSpareIntegers(4);
  uint8_t spare = 0;
  ReadWriteByte(spare);
  ReadWriteByte(current);
  for (int k = 5; k <= MaxPlies; ++k)
    ReadWriteReal(r.plyScale[k]);
  ReadWriteSpareReals(7);
  if (FileReading && FileError == 0) {
    // The counts index the control points and the plies: a file that holds more than a
    // record can is refused rather than read past the arrays.
    if (controls < 0 || controls > MaxControlPoints || plies < 0 || plies > MaxPlies ||
        r.corner > GaffCorner)
      damaged = true;
    r.controlCount = controls;
    r.plyCount = plies;
  }
  ReplaceLateScales(r);
}

// The ply part of one record (521 bytes).
void RWPatchPlies(PatchRec& r) {
  ReadWriteSpareReals(10);
  ReadWriteSpareIntegers(10);
  for (int k = 1; k <= MaxPlies; ++k) {
    PlyRec& p = r.ply[k];
    ReadWriteByte(p.kind);
    ReadWriteReal(p.number);
    ReadWriteReal(p.overlap);
    ReadWriteReal(p.eyeletRadius);
    ReadWriteReal(p.taper);
    ReadWriteSpareReals(3);
    ReadWriteSpareIntegers(10);
  }
}

struct PatchContents {
  PatchRec records[PatchSetSize];
  std::string reserved;
  uint8_t currentCorner = 0;
};

// The body after the header; the sections past `sections` are left as they are.
void RWPatchBody(PatchContents& c, uint8_t sections) {
  for (int i = 0; i < 3; ++i)
    RWPatchMain(c.records[i], c.currentCorner);
  if (sections >= 1) ReadWriteString(c.reserved);
  if (sections >= 2) RWPatchMain(c.records[3], c.currentCorner);
  if (sections >= 3) {
    for (PatchRec& r : c.records)
      RWPatchPlies(r);
    ReadWriteString(c.reserved);
  }
}

void RWPatchHeader(uint16_t& version, uint8_t& sections, uint16_t& owner) {
  uint8_t reserved = 0;
  ReadWriteWord(version);
  if (FileReading && (FileError != 0 || version != PatchFileVersion)) return;
  ReadWriteByte(sections);
  ReadWriteByte(reserved);
  ReadWriteWord(owner);
  if (FileReading && owner != 0) {
    uint16_t ignored = 0;
    ReadWriteWord(ignored);
  }
  ReadWriteSpareIntegers(3);
  ReadWriteSpareReals(3);
}

} // namespace

PatchRec::PatchRec(uint8_t code) : corner(code) {
  controlCount = code == HeadCorner ? 0 : 1;
  control[1] = {1.0, 0.2};
  control[2] = {0.9, 0.5};
  control[3] = {0.8, 1.0};
  const double scales[MaxPlies + 1] = {1, 1, 0.6, 0.4, 0.2, 0.15, 0.1, 0.05};
  for (int k = 0; k <= MaxPlies; ++k)
    plyScale[k] = scales[k];
}

PatchRec* PatchSet::ForCorner(uint8_t code) const {
  for (int i = 0; i < PatchSetSize; ++i)
    if (PatchSetCorners[i] == code) return records[i].get();
  return nullptr;
}

void NewPatches() {
  for (int i = 0; i < PatchSetSize; ++i)
    Patches.records[i] = std::make_unique<PatchRec>(PatchSetCorners[i]);
  Patches.reserved.clear();
  ClearDocStatus(Patches.status);
}

void FreePatches() {
  for (auto& r : Patches.records)
    r.reset();
}

void RebuildPatches() {
  if (!Patches.Exists()) return;
  for (auto& r : Patches.records)
    SetPatchCorner(r.get());
}

bool ReadPatches() {
  FileReading = true;
  damaged = false;
  uint16_t version = 0, owner = 0;
  uint8_t sections = 0;
  RWPatchHeader(version, sections, owner);
  if (FileError == 0 && version != PatchFileVersion) {
    InformationBox("patch version cannot be opened");
    return false;
  }
  // Read over a copy: sections an older file lacks keep the set's values (the defaults when
  // there is no set yet), and a file that breaks off or holds impossible counts changes
  // nothing.
  PatchContents c;
  for (int i = 0; i < PatchSetSize; ++i)
    c.records[i] = Patches.Exists() ? *Patches.records[i] : PatchRec(PatchSetCorners[i]);
  if (Patches.Exists()) c.reserved = Patches.reserved;
  c.currentCorner = Patches.currentCorner;
  if (FileError == 0) RWPatchBody(c, sections);
  if (FileError != 0 || damaged) {
    ShowMsg("Unable to read patches");
    return false;
  }
  if (!Patches.Exists()) NewPatches();
  for (int i = 0; i < PatchSetSize; ++i)
    *Patches.records[i] = c.records[i];
  Patches.reserved = c.reserved;
  Patches.currentCorner = c.currentCorner;
  return true;
}

bool WritePatches() {
  FileReading = false;
  uint16_t version = PatchFileVersion, owner = 0;
  uint8_t sections = PatchSections;
  if (!Patches.Exists()) NewPatches();
  PatchContents c;
  for (int i = 0; i < PatchSetSize; ++i)
    c.records[i] = *Patches.records[i];
  c.reserved = Patches.reserved;
  c.currentCorner = Patches.currentCorner;
  try {
    RWPatchHeader(version, sections, owner);
    RWPatchBody(c, sections);
  } catch (const platform::CommandError& e) {
    // A value no field can hold: the save fails, so that closing keeps the old file.
    ShowMsg(e.what());
    if (FileError == 0) FileError = PatchOverflowError;
  }
  // What the writer replaced in memory (the late scales) is the set's from now on.
  for (int i = 0; i < PatchSetSize; ++i)
    ReplaceLateScales(*Patches.records[i]);
  WriteHeldFields();
  if (FileError != 0) {
    ShowMsg("Unable to save patches");
    return false;
  }
  return true;
}

std::string PatchFilePath() {
  return DocPathSlot(PatchPathKind).get();
}

void SetPatchFilePath(const std::string& path) {
  DocPathSlot(PatchPathKind).set(path);
}

bool OpenPatchFile(const std::string& path) {
  if (!ResetFileChecked(path, false)) return false;
  bool read = ReadPatches();
  CloseBinFile();
  if (!read) return false;
  SetPatchFilePath(path);
  Patches.status.modified = 0;
  Patches.status.untitled = 0;
  RebuildPatches();
  return true;
}

bool SavePatchFile(const std::string& path) {
  if (!RewriteFileChecked(path, false)) {
    ShowMsg("Patches not saved");
    return false;
  }
  bool written = WritePatches();
  CloseBinFile();
  if (!written || FileError != 0) {
    Patches.status.modified = 1;
    ShowMsg("Patches not saved");
    return false;
  }
  SetPatchFilePath(path);
  Patches.status.modified = 0;
  Patches.status.untitled = 0;
  return true;
}
