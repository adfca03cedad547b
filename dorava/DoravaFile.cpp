#include "dorava/DoravaFile.h"

#include <cmath>
#include <memory>

#include "core/Filing.h"
#include "core/Messages.h"
#include "platform/Errors.h"
#include "sail/StoredViews.h"

namespace {

// The header of the design files with the dorava's two differences: the version is an
// integer field and the shape kind follows the section count.
struct DoravaHeader {
  int32_t version = DoravaFileVersion;
  uint8_t sections = 3;
  uint8_t shapeKind = DoravaGore;
  uint16_t owner = 0;
};

void RWDoravaHeaderVersion(DoravaHeader& h) {
  ReadWriteInteger(h.version);
}

void RWDoravaHeaderRest(DoravaHeader& h) {
  uint8_t reserved = 0;
  ReadWriteByte(h.sections);
  ReadWriteByte(reserved);
  ReadWriteByte(h.shapeKind);
  reserved = 0;
  ReadWriteByte(reserved);
  RWDesignOwnerWord(h.owner);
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

void RWDesignOwnerWord(uint16_t& owner) {
  ReadWriteWord(owner);
  // An owner word other than 0 is followed by one more word, which nothing uses.
  if (FileReading && owner != 0) {
    uint16_t skipped = 0;
    ReadWriteWord(skipped);
  }
}

void RWDesignSections(uint8_t sections, std::string& comment, StoredViewSet& views) {
  if (sections >= 1) ReadWriteString(comment);
  if (sections >= 2) RWStoredViewBlock(views, FileReading);
  if (sections >= 3) {
    ReadWriteSpareIntegers(128);
    ReadWriteSpareIntegers(128);
    ReadWriteString(comment);
  }
}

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
  DoravaHeader h;
  RWDoravaHeaderVersion(h);
  if (FileError != 0) {
    ShowMsg("Unable to read Dorava");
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
  RWDoravaHeaderRest(h);
  fresh->ShapeKind = h.shapeKind;
  ReadWriteDoravaBody(*fresh, h.version);
  RWDesignSections(h.sections, fresh->comment, *views);
  if (FileError != 0 || !DoravaValuesAllowed(*fresh)) {
    ShowMsg("Unable to read Dorava");
    return false;
  }
  Dorava = *fresh;
  DoravaStatus.reserved = h.owner;
  DesignViews = *views;
  return true;
}

bool WriteDorava() {
  FileReading = false;
  DoravaHeader h;
  h.shapeKind = Dorava.ShapeKind;
  try {
    RWDoravaHeaderVersion(h);
    RWDoravaHeaderRest(h);
    ReadWriteDoravaBody(Dorava, DoravaFileVersion);
    RWDesignSections(h.sections, Dorava.comment, DesignViews);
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
