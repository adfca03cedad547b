#include "tent/TentFile.h"

#include <memory>

#include "core/Filing.h"
#include "core/Messages.h"
#include "platform/Errors.h"
#include "sail/StoredViews.h"
#include "spinnaker/DesignFile.h"

void RWTentBody(TentRecord& T) {
  ReadWriteSpareIntegers(9);
  for (int32_t& a : T.viewAngles)
    ReadWriteInteger(a);
  ReadWritePoint(T.TopLeft);
  ReadWritePoint(T.TopRight);
  ReadWritePoint(T.BotRight);
  ReadWriteReal(T.PoleHeight);
  ReadWriteReal(T.HighAngle);
  ReadWriteReal(T.LowAngle);
  ReadWriteReal(T.Control);
  ReadWriteReal(T.Radius);
  ReadWriteSpareReals(14);
}

void RWTentBody() {
  RWTentBody(Tent);
}

bool ReadTentFile() {
  FileReading = true;
  DesignFileHeader h;
  ReadWriteDesignFileStart(h);
  if (FileError != 0) {
    ShowDamagedDesignFile("Unable to read tent");
    return false;
  }
  if (h.version > TentFileVersion) {
    ShowMsg("Sorry - incorrect version, can not be read");
    return false;
  }
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteDesignFileOwner(h);
  // A short section count leaves the current tent's comment and views as they are.
  auto fresh = std::make_unique<TentRecord>(Tent);
  auto views = std::make_unique<StoredViewSet>(DesignViews);
  RWTentBody(*fresh);
  ReadWriteDesignSections(h.sections, fresh->comment, *views);
  if (FileError != 0 || !TentValuesAllowed(*fresh)) {
    ShowDamagedDesignFile("Unable to read tent");
    return false;
  }
  Tent = *fresh;
  TentStatus.reserved = h.owner;
  DesignViews = *views;
  return true;
}

bool WriteTentFile() {
  FileReading = false;
  DesignFileHeader h;
  h.version = TentFileVersion;
  try {
    ReadWriteDesignHeader(h);
    RWTentBody(Tent);
    ReadWriteDesignSections(DesignFileSections, Tent.comment, DesignViews);
  } catch (const platform::CommandError& e) {
    // A value no field can hold: the save is a failed write, so closing keeps the old file.
    ShowMsg(e.what());
    if (FileError == 0) FileError = FloatOverflowError;
  }
  // Judged after the last section, so that a save that failed anywhere is not called done.
  WriteHeldFields();
  if (FileError != 0) {
    ShowMsg("Unable to save tent");
    return false;
  }
  return true;
}
