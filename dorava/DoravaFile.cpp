#include "dorava/DoravaFile.h"

#include <memory>

#include "core/Filing.h"
#include "core/Messages.h"
#include "platform/Errors.h"
#include "sail/StoredViews.h"
#include "spinnaker/DesignFile.h"

namespace {

// The dorava's two differences from the design files' header: its version is an integer
// field (the same bytes for the versions there are), and its shape kind stands between two
// reserved bytes ahead of the owner word.
void RWDoravaHeaderMiddle(uint8_t& shapeKind) {
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteByte(shapeKind);
  reserved = 0;
  ReadWriteByte(reserved);
}

void RWPole(PoleRec& p) {
  ReadWriteReal(p.TopHeight);
  ReadWriteReal(p.SideLength);
  ReadWriteReal(p.SideHollow);
}

// A version-1 file knows one hollow, no links and one height for poles 2 and 4.
void DerivePoleRecords(DoravaRecord& R) {
  const double H = R.HighPoleHeight;
  for (PoleRec& p : R.poles) {
    p.SideHollow = R.CommonHollow;
    p.Link = 0;
  }
  R.poles[0].TopHeight = 0;
  R.poles[1].TopHeight = H;
  R.poles[2].TopHeight = 0;
  R.poles[3].TopHeight = H;
  const Point2D p2 = R.Pole2, p3 = R.Pole3, p4 = R.Pole4;
  R.poles[0].SideLength = Length3D({p2.x, p2.y, H});
  R.poles[1].SideLength = Length3D({p3.x - p2.x, p3.y - p2.y, H});
  R.poles[2].SideLength = Length3D({p3.x - p4.x, p3.y - p4.y, H});
  R.poles[3].SideLength = Length3D({p4.x, p4.y, H});
  R.Diagonal = Length2D(p3);
}

} // namespace

void ReadWriteDoravaBody(DoravaRecord& R, int32_t version) {
  ReadWriteSpareIntegers(8);
  for (int32_t& a : R.viewAngles)
    ReadWriteInteger(a);
  ReadWriteReal(R.HighApex);
  ReadWriteReal(R.LowApex);
  ReadWriteReal(R.LegAngle);
  ReadWriteReal(R.Height);
  ReadWritePoint(R.Pole2);
  ReadWritePoint(R.Pole3);
  ReadWritePoint(R.Pole4);
  ReadWriteReal(R.HighPoleHeight);
  ReadWriteReal(R.CommonHollow);
  if (version == 1) {
    if (FileReading) DerivePoleRecords(R);
  } else if (version == 2) {
    for (PoleRec& p : R.poles)
      RWPole(p);
    ReadWriteReal(R.Diagonal);
    ReadWriteSpareReals(6);
    for (PoleRec& p : R.poles)
      ReadWriteReal(p.Link);
  }
  ReadWriteSpareReals(7);
}

void ReadWriteDoravaBody(int32_t version) {
  ReadWriteDoravaBody(Dorava, version);
}

bool ReadDorava() {
  FileReading = true;
  DesignFileHeader h;
  ReadWriteDesignFileStart(h);
  if (FileError != 0) {
    ShowDamagedDesignFile("Unable to read Dorava");
    return false;
  }
  if (h.version != 1 && h.version != 2) {
    ShowMsg("Sorry - incorrect version, can not be read");
    if (!DebugOn()) return false;
  }
  // The fields a file leaves out (a short section count, the pole records of a version
  // read with the diagnostics on) keep the current design's values.
  auto fresh = std::make_unique<DoravaRecord>(Dorava);
  auto views = std::make_unique<StoredViewSet>(DesignViews);
  RWDoravaHeaderMiddle(fresh->ShapeKind);
  ReadWriteDesignFileOwner(h);
  ReadWriteDoravaBody(*fresh, h.version);
  ReadWriteDesignSections(h.sections, fresh->comment, *views);
  if (FileError != 0 || !DoravaValuesAllowed(*fresh)) {
    ShowDamagedDesignFile("Unable to read Dorava");
    return false;
  }
  Dorava = *fresh;
  DoravaStatus.reserved = h.owner;
  DesignViews = *views;
  return true;
}

bool WriteDorava() {
  FileReading = false;
  DesignFileHeader h;
  h.version = DoravaFileVersion;
  try {
    ReadWriteDesignFileStart(h);
    RWDoravaHeaderMiddle(Dorava.ShapeKind);
    ReadWriteDesignFileOwner(h);
    ReadWriteDoravaBody(Dorava, DoravaFileVersion);
    ReadWriteDesignSections(DesignFileSections, Dorava.comment, DesignViews);
  } catch (const platform::CommandError& e) {
    // A value no field can hold: the save is a failed write, so closing keeps the old file.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  // Judged after the last section, so that a save that failed anywhere is not called done.
  WriteHeldFields();
  if (FileError != 0) {
    ShowMsg("Unable to save Dorava");
    return false;
  }
  return true;
}
