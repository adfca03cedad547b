#pragma once
// The reinforcement patches of a sail: one record per corner (tack, clew, head and the
// gaff corner), each describing up to seven plies of cloth laid over the corner, the
// program-wide set of the four and the patch file (.PTC) they are read from and written to.
// The geometry that turns a record into ply outlines is in PatchGeometry.h.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Globals.h"
#include "core/maths.h"

// Corner codes: the first byte of every record and the current-corner byte.
constexpr uint8_t ClewCorner = 0;
constexpr uint8_t TackCorner = 1;
constexpr uint8_t HeadCorner = 2;
constexpr uint8_t GaffCorner = 3;
// What FindPatchCorner gives when no corner is within reach.
constexpr int NoPatchCorner = 4;

constexpr int MaxControlPoints = 3;
constexpr int MaxPlies = 7;

// Cloth directions of the plies.
constexpr uint8_t OrientLuff = 0;
constexpr uint8_t OrientHeadClew = 1;
constexpr uint8_t OrientLeech = 2;
constexpr uint8_t OrientOther = 3;

// Ply kinds.
constexpr uint8_t PlainPly = 0;
constexpr uint8_t FanPly = 1;
constexpr uint8_t RadialPly = 2;

struct PlyRec {
  uint8_t kind = PlainPly;
  double number = 4;       // fan pieces, rounded when used
  double overlap = 20;     // mm between neighbouring fan pieces
  double eyeletRadius = 0; // mm; the fan is laid round the corner eyelet
  double taper = 0;        // a fraction: 1 closes the sides to the overlap width at the centre
};

struct PatchRec {
  uint8_t corner = TackCorner;
  uint8_t curved = 1;
  double firstSize = 0.1; // fractions of the edge curves' lengths
  double secondSize = 0.1;
  int32_t controlCount = 1;
  int32_t plyCount = 0;
  uint8_t orientation = OrientHeadClew;
  double orientFraction = 0.5;
  Point2D control[MaxControlPoints + 1]; // 1-based, coefficients (a, b) in the corner frame
  double plyScale[MaxPlies + 1];         // 1-based; ply 1 is always 1
  PlyRec ply[MaxPlies + 1];              // 1-based
  // Derived by SetPatchCorner and the geometry before every use; never stored.
  Point2D firstEnd, secondEnd, firstCorner, secondCorner;
  int32_t firstSign = 1, secondSign = 1;
  SurfacePoint firstEndPoint, secondEndPoint;
  Point3D firstCorner3D, secondCorner3D;

  explicit PatchRec(uint8_t code = TackCorner);
};

// The set's order: tack, clew, head, gaff.
constexpr int PatchSetSize = 4;
constexpr uint8_t PatchSetCorners[PatchSetSize] = {TackCorner, ClewCorner, HeadCorner, GaffCorner};

struct PatchSet {
  std::array<std::unique_ptr<PatchRec>, PatchSetSize> records; // nil until created
  std::string reserved;                                        // kept through the file, never shown
  DocStatus status;
  uint8_t currentCorner = 0;

  bool Exists() const { return records[0] != nullptr; }
  PatchRec* Tack() const { return records[0].get(); }
  PatchRec* Clew() const { return records[1].get(); }
  PatchRec* Head() const { return records[2].get(); }
  PatchRec* Gaff() const { return records[3].get(); }
  // The record of a corner code; nil for another code or before the set exists.
  PatchRec* ForCorner(uint8_t code) const;
};
extern PatchSet Patches;

// The preference record's last-path slot of the patch file.
constexpr int PatchPathKind = 19;

void NewPatches();
void FreePatches();
// Sets the corner frame of each record (tack, clew, head, gaff) when the set exists.
void RebuildPatches();

// The body of the patch file on the open binary file. Reading creates the set when it does
// not exist and changes it only when the whole file was read: a wrong version ("patch
// version cannot be opened"), a short or damaged file ("Unable to read patches") leave it as
// it was and give false. Writing gives false with "Unable to save patches" when a field
// failed.
bool ReadPatches();
bool WritePatches();

// The file commands: the path and the saved state change only after the file was read or
// written whole. A failed save keeps the set modified.
bool OpenPatchFile(const std::string& path);
bool SavePatchFile(const std::string& path);
// The stored path of the patch file ("" before one was chosen).
std::string PatchFilePath();
void SetPatchFilePath(const std::string& path);
