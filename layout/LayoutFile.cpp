/*
 * Saves a panel layout to the open file and loads it back. The same field routines serve both
 * directions, switched by the global FileReading, so the order of their calls is the file format.
 * A read fills a LayoutFileData, has FirstBadField check it and only then lets Install replace the
 * live layout; a failure before that leaves the layout as it was. A write copies the live layout
 * into the same record and passes it through Body. The layout code and the version, read early,
 * decide which later sections exist.
 */
#include "layout/LayoutFile.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "core/Messages.h"
#include "layout/DesignPanel.h"

namespace {

// Each save writes this number. Body stops early for older files: version 0 has no inner seams,
// those below 2 no colours, those below 3 no closing block. Further data needs a higher number and
// a test of its own.
constexpr uint8_t FileVersion = 3;
// Far more groups or twist seams than any layout makes: a file past them is damaged.
constexpr int MaxFileRecords = 1000;

// One layout as the file holds it; a read fills a fresh one and installs it only when whole.
struct LayoutFileData {
  uint8_t version = FileVersion;
  uint8_t code = NoLayoutCode;
  TurnoverSettings turnovers;
  std::vector<PanelGroupRec> groups;
  std::vector<TwistSeam> twistSeams;
  InterfaceSettings settings[5];
  MitreSettings mitre;
  // While a read is under way the record owns the colours of its groups, so a refused file
  // releases them here. Where live groups own them, the pointers are set to null first. Copying
  // this record would give the blocks two owners.
  ~LayoutFileData() {
    for (PanelGroupRec& g : groups)
      DisposeRegionColor(g.colours);
  }
};

bool HasTwistSeams(uint8_t code) {
  // Decides for reads and writes alike whether the section is in the file. Changing the set of
  // codes would make a read of existing files lose its place.
  return code == 0 || code == 1 || code == 11 || code == 12 || code == 18;
}

bool (*const InterfacePresent[5])(uint8_t) = {LayoutHasInterface1, LayoutHasInterface2,
                                              LayoutHasInterface3, LayoutHasInterface4,
                                              LayoutHasInterface5};

void Integer16(uint16_t& w) {
  ReadWriteWord(w);
}

void Group(PanelGroupRec& g) {
  // No field may be moved, added or dropped here without shifting everything after it in the file.
  // The reserved byte and the spare real hold their places for the same reason.
  ReadWriteByte(g.kind);
  ReadWriteByte(g.subtype);
  ReadWriteByte(g.endMode);
  ReadWriteByte(g.orientation);
  ReadWriteReal(g.fabricWidth);
  ReadWriteReal(g.seamWidth);
  ReadWriteReal(g.angleLimit);
  ReadWriteReal(g.number);
  ReadWriteReal(g.ratioA);
  ReadWriteReal(g.ratioB);
  ReadWriteReal(g.ratioC);
  ReadWriteReal(g.referenceSeam);
  ReadWriteWord(g.limitWord);
  ReadWriteByte(g.twistSeams);
  ReadWriteWord(g.shelfFoot);
  ReadWriteInteger(g.key);
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteByte(g.option);
  ReadWriteReal(g.positionA);
  ReadWriteReal(g.rotateFoot);
  ReadWriteReal(g.positionB);
  ReadWriteReal(g.positionC);
  ReadWriteSpareReals(1);
}

void Interface(InterfaceSettings& s) {
  ReadWriteByte(s.squareFromLuff);
  ReadWriteByte(s.snapToSeam);
  ReadWriteReal(s.seamWidth);
  ReadWriteReal(s.seamPointFraction);
  ReadWriteReal(s.luffPosition);
  ReadWriteReal(s.leechPosition);
  ReadWriteByte(s.seamAbove);
  ReadWriteByte(s.tackEnd);
  ReadWriteByte(s.squareFromLeech);
  ReadWriteSpareIntegers(2);
  ReadWriteSpareReals(5);
}

// The word before each group and twist seam: nonzero while one follows. A read ends on the
// first error as on the closing 0.
bool MoreFollow(bool more) {
  // On a read the argument does not matter, as the word from the file replaces it; on a write the
  // callers ignore the result.
  uint16_t w = more ? 1 : 0;
  Integer16(w);
  return FileError == 0 && w != 0;
}

PanelGroupRec NewFileGroup(uint8_t code) {
  PanelGroupRec g;
  g.key = 1;
  g.number = 4;
  (void)code;
  return g;
}

void Body(LayoutFileData& d) {
  uint16_t marker = 1;
  Integer16(marker);
  ReadWriteByte(d.version);
  uint8_t reserved = 0;
  ReadWriteByte(reserved);
  ReadWriteByte(d.code);
  TurnoverSettings& t = d.turnovers;
  ReadWriteReal(t.luffOuter);
  ReadWriteReal(t.leechOuter);
  ReadWriteReal(t.footOuter);
  ReadWriteReal(t.headOuter);
  uint16_t owner = 0;
  Integer16(owner);
  // A save writes 0 here. A file with another value has one more word, which is read and dropped
  // so that the fields after it stay in place.
  if (FileReading && owner != 0) {
    uint16_t dropped = 0;
    Integer16(dropped);
  }
  ReadWriteSpareIntegers(1);
  ReadWriteSpareReals(3);

  if (FileReading) {
    while (MoreFollow(false)) {
      if (d.groups.size() >= MaxFileRecords) {
        // Set on meeting record 1001. Any nonzero FileError makes ReadConfig return false before
        // Install.
        FileError = 100;
        break;
      }
      PanelGroupRec g = NewFileGroup(d.code);
      Group(g);
      // A position below 0.009 counts as not set and becomes the middle: 0 turns into 0.5, while
      // 0.25 stays.
      if (g.positionB < 0.009) g.positionB = 0.5;
      if (g.positionC < 0.009) g.positionC = 0.5;
      if (g.key < 1) g.key = 1;
      // The list link is made by Install, and the colours have their own section after the inner
      // seams.
      g.next = nullptr;
      g.colours = nullptr;
      d.groups.push_back(g);
    }
  } else {
    for (PanelGroupRec& g : d.groups) {
      MoreFollow(true);
      Group(g);
    }
    MoreFollow(false);
  }

  if (HasTwistSeams(d.code)) {
    auto seam = [](TwistSeam& s) {
      ReadWriteReal(s.luff);
      ReadWriteReal(s.leech);
      ReadWriteByte(s.orientation);
      ReadWriteSpareIntegers(2);
      ReadWriteSpareReals(3);
    };
    if (FileReading) {
      while (MoreFollow(false)) {
        if (d.twistSeams.size() >= MaxFileRecords) {
          FileError = 100;
          break;
        }
        TwistSeam s;
        seam(s);
        d.twistSeams.push_back(s);
      }
    } else {
      for (TwistSeam& s : d.twistSeams) {
        MoreFollow(true);
        seam(s);
      }
      MoreFollow(false);
    }
  }

  // Only interfaces the code uses have a record, so the same test must hold when the file is
  // written and when it is read.
  for (int i = 0; i < 5; ++i)
    if (InterfacePresent[i](d.code)) Interface(d.settings[i]);
  if (d.code == 19) {
    ReadWriteReal(d.mitre.mitreUpLuff);
    ReadWriteReal(d.mitre.mitreSeamWidth);
    ReadWriteByte(d.mitre.mitreTopSeam);
    ReadWriteSpareIntegers(5);
    ReadWriteSpareReals(15);
  }

  // The file ends here for version 0, so the inner seams are set to off and zero instead of being
  // read.
  if (FileReading && d.version == 0) {
    t.innerSeams = 0;
    t.luffInnerInUse = t.leechInnerInUse = t.footInnerInUse = t.headInnerInUse = 0;
    t.luffInner = t.leechInner = t.footInner = t.headInner = 0;
    t.comment.clear();
    return;
  }
  ReadWriteByte(t.innerSeams);
  ReadWriteReal(t.luffInner);
  ReadWriteReal(t.leechInner);
  ReadWriteReal(t.footInner);
  ReadWriteReal(t.headInner);
  ReadWriteString(t.comment);
  if (d.version < 2) return;
  // The colours follow in the order of the groups, which must therefore all be in the list by now.
  // It also keeps the vector from growing while its records own blocks.
  for (PanelGroupRec& g : d.groups)
    if (FileError == 0) ReadWriteRegionColors(g.colours);
  if (d.version < 3) return;
  // These two codes keep two values of interface 1 here; the others put two spare reals in the
  // same place. A leech position of practically 0 is reported and the seam width set to 30, but
  // the file still loads.
  if (d.code == 16 || d.code == 17) {
    ReadWriteReal(d.settings[0].seamWidth);
    ReadWriteReal(d.settings[0].leechPosition);
    if (FileReading && FileError == 0 && std::fabs(d.settings[0].leechPosition) < 1e-6) {
      ShowMsg("Interface luff position was not saved correctly. Please enter new luff "
              "position/seam width and then re-save this file.");
      d.settings[0].seamWidth = 30;
    }
  } else {
    ReadWriteSpareReals(2);
  }
  ReadWriteSpareReals(8);
  ReadWriteSpareIntegers(10);
  ReadWriteSpareIntegers(128);
  ReadWriteSpareIntegers(128);
  ReadWriteString(t.comment);
}

double MaxGroupSeam = 200;

bool Within(double x, double lo, double hi) {
  // The bounds themselves are allowed; infinities and NaN are refused.
  return std::isfinite(x) && x >= lo && x <= hi;
}

// What the dialogs would have let through; a value outside it would run the generators
// without end or divide by nothing.
std::string FirstBadField(const LayoutFileData& d, double minTwistLuff) {
  if (d.code > NoLayoutCode) return "layout code";
  const TurnoverSettings& t = d.turnovers;
  for (double x : {t.luffOuter, t.leechOuter, t.footOuter, t.headOuter})
    if (!Within(x, 0, 1000)) return "outer seam";
  for (double x : {t.luffInner, t.leechInner, t.footInner, t.headInner})
    if (!Within(x, -1000, 1000)) return "inner seam";
  for (const PanelGroupRec& g : d.groups) {
    if (g.kind > KindTwist || g.orientation > 7) return "group kind";
    if (!Within(g.fabricWidth, 10, 100000)) return "fabric width";
    // Both tests are needed: with a fabric of 150, a seam of 160 passes the limit of 200 yet
    // leaves no width for the panel.
    if (!Within(g.seamWidth, 0, MaxGroupSeam) || g.seamWidth >= g.fabricWidth) return "seam width";
    const double maxNumber = g.kind == KindCrossCut || g.kind == KindFanCut ? 10000 : 199;
    if (!Within(g.number, 0, maxNumber)) return "number of panels";
    if (!Within(g.angleLimit, -90, 150) || !Within(g.rotateFoot, -60, 60)) return "rotation";
    if (!Within(g.referenceSeam, -0.2, 1)) return "reference seam";
    for (double r : {g.ratioA, g.ratioB, g.ratioC})
      if (!Within(r, -1e6, 1e6)) return "ratio";
    for (double p : {g.positionA, g.positionB, g.positionC})
      if (!Within(p, -1e6, 1e6)) return "position";
  }
  for (const TwistSeam& s : d.twistSeams)
    if (!Within(s.luff, minTwistLuff, 1) || !Within(s.leech, -0.5, 1) || s.orientation > 2)
      return "twist seam";
  for (const InterfaceSettings& s : d.settings)
    if (!Within(s.seamWidth, -1000, 1000) || !Within(s.seamPointFraction, -1e6, 1e6) ||
        !Within(s.luffPosition, -1e6, 1e6) || !Within(s.leechPosition, -1e6, 1e6))
      return "interface";
  if (!Within(d.mitre.mitreUpLuff, -1, 1) || !Within(d.mitre.mitreSeamWidth, -1000, 1000))
    return "mitre";
  return "";
}

void Install(LayoutFileData& d) {
  FreePanelGroups();
  DisposeAllPanels();
  ClearInterfaces();
  FreeTwistSeams();
  Layout.layoutCode = d.code;
  // Kept before the assignment, which overwrites the whole record; the file has no in-use values
  // to put there.
  const TurnoverSettings old = PanelLayout.turnovers;
  PanelLayout.turnovers = d.turnovers;
  // The values in use follow only when the turnovers dialog is confirmed.
  PanelLayout.turnovers.luffInnerInUse = old.luffInnerInUse;
  PanelLayout.turnovers.leechInnerInUse = old.leechInnerInUse;
  PanelLayout.turnovers.footInnerInUse = old.footInnerInUse;
  PanelLayout.turnovers.headInnerInUse = old.headInnerInUse;
  // Such a file has the inner seams off, so values kept from the previous layout would leave them
  // in use all the same.
  if (d.version == 0) {
    PanelLayout.turnovers.luffInnerInUse = PanelLayout.turnovers.leechInnerInUse = 0;
    PanelLayout.turnovers.footInnerInUse = PanelLayout.turnovers.headInnerInUse = 0;
  }
  // Linking at the tail keeps the groups in file order, so saving again writes them in the same
  // order. The twist seams below work the same way.
  PanelGroupRec** link = &PanelLayout.groups;
  for (PanelGroupRec& g : d.groups) {
    PanelGroupRec* n = NewPanelGroup(g.kind, g.subtype, g.key, g.endMode, g.orientation);
    *n = g;
    n->next = nullptr;
    // Otherwise the destructor of the record would dispose of colours that the live group still
    // uses.
    g.colours = nullptr; // the group in the list owns them now
    *link = n;
    link = &n->next;
  }
  TwistSeam** seamLink = &PanelLayout.twistSeams;
  for (const TwistSeam& s : d.twistSeams) {
    TwistSeam* n = NewTwistSeam();
    n->luff = s.luff;
    n->leech = s.leech;
    n->orientation = s.orientation;
    *seamLink = n;
    seamLink = &n->next;
  }
  // Codes 16 and 17 have their interface 1 values in the closing block, so the first record is
  // taken over for them as well.
  for (int i = 0; i < 5; ++i)
    if (InterfacePresent[i](d.code) || (i == 0 && (d.code == 16 || d.code == 17)))
      Layout.settings[i] = d.settings[i];
  if (d.code == 19) Layout.mitre = d.mitre;
}

} // namespace

bool ReadConfig(double minTwistLuff) {
  FileReading = true;
  LayoutFileData d;
  // The file holds only the records its code uses. Starting from the live ones gives the others
  // values for FirstBadField, and files of code 16 or 17 without the closing block keep the
  // present ones.
  for (int i = 0; i < 5; ++i)
    d.settings[i] = Layout.settings[i];
  d.mitre = Layout.mitre;
  // The layout may sit inside another file (the problem report): its body starts here, not
  // at the start of the file.
  const int32_t start = GlobalFilePos();
  uint16_t marker = 0;
  // Read ahead only to refuse a newer form before anything else is interpreted; saves write 1.
  // Body reads the marker again, hence the seek back.
  Integer16(marker);
  if (FileError != 0) return false;
  if (marker > 1) {
    ShowMsg("Sorry - this version can not be read");
    return false;
  }
  GlobalFileSeek(start);
  Body(d);
  if (FileError != 0) return false;
  const std::string bad = FirstBadField(d, minTwistLuff);
  if (!bad.empty()) {
    ShowMsg("Damaged panel layout file: " + bad + " out of range");
    return false;
  }
  Install(d);
  return true;
}

void WriteConfig() {
  FileReading = false;
  LayoutFileData d;
  d.code = Layout.layoutCode;
  d.turnovers = PanelLayout.turnovers;
  // These are shallow copies, whose colours are still those of the live groups. The pointers must
  // be cleared before the record goes out of scope, or its destructor would dispose of them.
  for (PanelGroupRec* g = PanelLayout.groups; g; g = g->next)
    d.groups.push_back(*g);
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next)
    d.twistSeams.push_back(*s);
  for (int i = 0; i < 5; ++i)
    d.settings[i] = Layout.settings[i];
  d.mitre = Layout.mitre;
  Body(d);
  // The groups' colours stay with the groups.
  for (PanelGroupRec& g : d.groups)
    g.colours = nullptr;
}

void SetLayoutFileMaxGroupSeam(double mm) {
  // Stays in force for later reads until it is set again; writing does not check it.
  MaxGroupSeam = mm;
}
