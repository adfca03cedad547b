#include "panels/RWPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "panels/NestList.h"
#include "panels/dxf/DXFImport.h"
#include "panels/import/ImportASCII.h"
#include "panels/import/ImportEastman.h"
#include "panels/import/ImportHPGL.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/ImportNTV.h"
#include "panels/import/ImportVerarov.h"
#include "panels/import/PltReading.h"
#include "platform/files/RtlFile.h"

DocStatus NestDocStatus;
std::string NestComment;
bool ImportOkToAll = false;
bool ImportCancelToAll = false;

namespace {

const char* const DamagedFileText = "damaged file";

// Old colour index to panel colour (red in the low byte).
constexpr int32_t ColourTable[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// What a name or a curve text can hold in memory: a length byte and 255 characters.
constexpr int MaxShortString = 255;

bool KnownCurveType(uint8_t type) {
  return type == SplineCurveType || type == LineCurveType || type == CrossCurveType ||
         type == CircleCurveType || type == BSplineCurveType;
}

void PutLE(uint8_t* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bytes of a line curve's block of `count` points: the count, the points, the box, the
// curved byte, two spare integers and two spare reals.
constexpr int32_t LineBlockSize(int32_t count) {
  return 2 + 12 * count + 24 + 1 + 4 + 12;
}

uint32_t GetLE(const uint8_t* in, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i)
    v |= uint32_t{in[i]} << (8 * i);
  return v;
}

// ---------------------------------------------------------------------------------------
// Field transfers of the record routines. Each record is one routine written against these
// transfers, so that the bytes are the same whichever carries them:
// - FileFields goes through the field primitives in the direction of FileReading;
// - ImageFields stages what the writer writes and hands it to the file layer in blocks of
//   up to 1 MB, since the file layer writes every field straight through and a nest of
//   thousands of panels would otherwise cost a system call per field;
// - MemoryFields reads the records of an indexed file from a copy of the file's bytes that
//   the file layer reads in one block, so that no record is read past the region it must
//   lie in (the end of that region is a damaged file).
// A transfer that has a message or an error of its own (an Integer beyond 16 bits, a point
// array longer than a file can hold) is handed to the primitive itself at that place of
// the file.

struct FileFields {
  bool Reading() const { return FileReading; }
  void Byte(uint8_t& b) { ReadWriteByte(b); }
  void Word(uint16_t& w) { ReadWriteWord(w); }
  void Word(int16_t& w) { ReadWriteWord(w); }
  void Integer(int32_t& i) { ReadWriteInteger(i); }
  void Long(int32_t& l) { ReadWriteLongInt(l); }
  void Real(double& x) { ReadWriteReal(x); }
  void Point(Point2D& p) { ReadWritePoint(p); }
  void Block(void* bytes, int32_t count) {
    if (count > 0) ReadWriteBlock(bytes, static_cast<uint16_t>(count));
  }
  // Reads and drops a field's bytes that memory cannot hold.
  void Skip(int32_t count) {
    uint8_t scratch[4096];
    while (count > 0 && FileError == 0) {
      uint16_t n = static_cast<uint16_t>(std::min<int32_t>(count, sizeof scratch));
      ReadWriteBlock(scratch, n);
      count -= n;
    }
  }
  void SpareReals(uint16_t n) { ReadWriteSpareReals(n); }
  void SpareIntegers(uint16_t n) { ReadWriteSpareIntegers(n); }
  void Line(Curve& c) {
    uint8_t curved = c.isCurved;
    ReadWriteLineCurveData(c.line, c.box, curved, FileReading);
    c.isCurved = curved;
  }
  void Spline(SplineRec& spline) { ReadWriteSpline(spline, FileReading); }
};

class ImageFields {
public:
  ImageFields() : base_(GlobalFilePos()) {}

  bool Reading() const { return false; }
  void Byte(uint8_t& b) {
    if (uint8_t* out = Room(1)) *out = b;
  }
  void Word(uint16_t& w) { Put(w, 2); }
  void Word(int16_t& w) { Put(static_cast<uint16_t>(w), 2); }
  void Integer(int32_t& i) {
    if (i > 32767 || i < -32767) {
      Flush();
      ReadWriteInteger(i);
      base_ = GlobalFilePos();
    } else {
      Put(static_cast<uint16_t>(i), 2);
    }
  }
  void Long(int32_t& l) { Put(static_cast<uint32_t>(l), 4); }
  void Real(double& x) {
    if (uint8_t* out = Room(6)) DoubleToReal48(x, out);
  }
  void Point(Point2D& p) {
    Real(p.x);
    Real(p.y);
  }
  void Block(const void* bytes, int32_t count) {
    if (count <= 0) return;
    if (uint8_t* out = Room(count)) std::memcpy(out, bytes, static_cast<size_t>(count));
  }
  // Only reading skips: what memory holds always fits its field.
  void Skip(int32_t) {}
  void SpareReals(uint16_t n) { Zeros(6 * n); }
  void SpareIntegers(uint16_t n) { Zeros(2 * n); }
  void Line(Curve& c) {
    LineArray& line = c.line;
    RealRect& box = c.box;
    uint8_t curved = c.isCurved;
    if (line.count < 0 || line.count > MaxPointArray) {
      Flush();
      ReadWriteLineCurveData(line, box, curved, false);
      return;
    }
    // The whole block in one piece of the buffer: its count, points, box, curved byte and
    // spares.
    const int32_t count = line.count;
    uint8_t* out = Room(LineBlockSize(count));
    if (!out) return;
    PutLE(out, static_cast<uint16_t>(count), 2);
    out += 2;
    for (int32_t i = 0; i < count; ++i, out += 12) {
      DoubleToReal48(line.points[i].x, out);
      DoubleToReal48(line.points[i].y, out + 6);
    }
    DoubleToReal48(box.xMin, out);
    DoubleToReal48(box.yMin, out + 6);
    DoubleToReal48(box.xMax, out + 12);
    DoubleToReal48(box.yMax, out + 18);
    out[24] = curved;
    std::memset(out + 25, 0, 4 + 12);
  }
  void Spline(SplineRec& spline) {
    if (spline.count < 0 || spline.count > MaxPointArray) {
      Flush();
      ReadWriteSpline(spline, false);
      return;
    }
    int32_t count = spline.count;
    Integer(count);
    SpareIntegers(2);
    SpareReals(2);
    Real(spline.shelfSlope);
    for (int32_t i = 0; i < count; ++i)
      Point(spline.points[i]);
  }
  int32_t Position() const { return base_ + used_; }

  void Flush() {
    if (used_ > 0) ReadWriteLargeBlock(buffer_.get(), static_cast<size_t>(used_));
    base_ += used_;
    used_ = 0;
  }

private:
  static constexpr int32_t Capacity = 1 << 20;

  // Room for the next n bytes (at most a line block); nil while an error is pending, when
  // nothing reaches the file any more.
  uint8_t* Room(int32_t n) {
    if (used_ + n > Capacity) Flush();
    if (FileError != 0) return nullptr;
    uint8_t* out = buffer_.get() + used_;
    used_ += n;
    return out;
  }
  void Put(uint32_t v, int n) {
    if (uint8_t* out = Room(n)) PutLE(out, v, n);
  }
  void Zeros(int32_t n) {
    if (uint8_t* out = Room(n)) std::memset(out, 0, static_cast<size_t>(n));
  }

  std::unique_ptr<uint8_t[]> buffer_{new uint8_t[Capacity]};
  int32_t used_ = 0;
  int32_t base_;
};

class MemoryFields {
public:
  // `bytes` holds the file from `filePos` on; records must end before `end` (relative).
  MemoryFields(const uint8_t* bytes, int32_t end, int32_t filePos)
      : bytes_(bytes), end_(end), filePos_(filePos) {}

  bool Reading() const { return true; }
  void Byte(uint8_t& b) {
    if (const uint8_t* in = Take(1)) b = *in;
  }
  void Word(uint16_t& w) {
    if (const uint8_t* in = Take(2)) w = static_cast<uint16_t>(GetLE(in, 2));
  }
  void Word(int16_t& w) {
    if (const uint8_t* in = Take(2)) w = static_cast<int16_t>(GetLE(in, 2));
  }
  void Integer(int32_t& i) {
    if (const uint8_t* in = Take(2)) i = static_cast<int16_t>(GetLE(in, 2));
  }
  void Long(int32_t& l) {
    if (const uint8_t* in = Take(4)) l = static_cast<int32_t>(GetLE(in, 4));
  }
  void Real(double& x) {
    if (const uint8_t* in = Take(6)) x = Real48ToDouble(in);
  }
  void Point(Point2D& p) {
    Real(p.x);
    Real(p.y);
  }
  void Block(void* bytes, int32_t count) {
    if (count <= 0) return;
    if (const uint8_t* in = Take(count)) std::memcpy(bytes, in, static_cast<size_t>(count));
  }
  void Skip(int32_t count) { Take(count); }
  void SpareReals(uint16_t n) { Take(6 * n); }
  void SpareIntegers(uint16_t n) { Take(2 * n); }
  void Line(Curve& c) {
    LineArray& line = c.line;
    RealRect& box = c.box;
    const int32_t at = cursor_;
    int32_t count = 0;
    Integer(count);
    if (FileError != 0) return;
    uint8_t curved = c.isCurved;
    if (count < 0 || count > MaxPointArray) {
      AtFilePlace(at);
      ReadWriteLineCurveData(line, box, curved, true);
      c.isCurved = curved;
      return;
    }
    FreePointArray(line);
    NewLine(count, count, line, 0);
    // The rest of the block in one piece: points, box, curved byte and spares.
    const uint8_t* in = Take(LineBlockSize(count) - 2);
    if (!in) return;
    for (int32_t i = 0; i < count; ++i, in += 12)
      line.points[i] = {Real48ToDouble(in), Real48ToDouble(in + 6)};
    box = {Real48ToDouble(in), Real48ToDouble(in + 6), Real48ToDouble(in + 12),
           Real48ToDouble(in + 18)};
    c.isCurved = in[24];
  }
  void Spline(SplineRec& spline) {
    const int32_t at = cursor_;
    int32_t count = 0;
    Integer(count);
    if (FileError != 0) return;
    if (count < 0 || count > MaxPointArray) {
      AtFilePlace(at);
      ReadWriteSpline(spline, true);
      return;
    }
    KillSpline(spline);
    NewSpline(count, count, spline, 0);
    SpareIntegers(2);
    SpareReals(2);
    Real(spline.shelfSlope);
    for (int32_t i = 0; i < count; ++i)
      Point(spline.points[i]);
    if (FileError == 0) FitSpline(spline);
  }

  void SeekTo(int32_t filePos) { cursor_ = filePos - filePos_; }
  // A record ran past the end of its region.
  bool Overran() const { return overran_; }

private:
  const uint8_t* Take(int32_t n) {
    if (FileError != 0) return nullptr;
    if (cursor_ < 0 || n > end_ - cursor_) {
      // As a read past the end would: every later field is skipped.
      overran_ = true;
      FileError = platform::ioReadPastEnd;
      return nullptr;
    }
    const uint8_t* in = bytes_ + cursor_;
    cursor_ += n;
    return in;
  }
  void AtFilePlace(int32_t at) { GlobalFileSeek(filePos_ + at); }

  const uint8_t* bytes_;
  int32_t end_;
  int32_t filePos_;
  int32_t cursor_ = 0;
  bool overran_ = false;
};

// ---------------------------------------------------------------------------------------
// The records

template <class F> void PanelFields(F& f, Panel2D* p) {
  if (!f.Reading()) {
    int32_t index = PanelIndexOfColour(p->colour);
    if (index >= 0) p->colourIndex = index;
  }
  f.Word(p->panelKind);
  f.Word(p->spareWord);
  f.Word(p->panelNumber);
  f.Word(p->drawingOrder);
  f.Word(p->compactOrder);
  if (p->colourIndex > 32000 || p->colourIndex < -32000) ShowMsg("error oldpanelColor");
  f.Integer(p->colourIndex);
  f.Byte(p->mirrorY);
  f.Byte(p->mirrorX);
  f.Byte(p->selected);
  f.Real(p->heightRef);
  // The file keeps the rotation of the unmirrored sense.
  bool oneMirror = (p->mirrorX != 0) != (p->mirrorY != 0);
  if (f.Reading()) {
    f.Real(p->rotation);
    if (oneMirror && FileError == 0) p->rotation = -p->rotation;
  } else {
    double stored = oneMirror ? -p->rotation : p->rotation;
    f.Real(stored);
  }
  f.Real(p->box.xMin);
  f.Real(p->box.yMin);
  f.Real(p->box.xMax);
  f.Real(p->box.yMax);
  f.Point(p->origin);
  f.Real(p->factorA);
  f.Real(p->factorB);
  if (p->group > 32000 || p->group < -32000) ShowMsg("error panelGroupID");
  f.Integer(p->group);
  f.SpareIntegers(2);
  if (p->panelKind != TextPanel) return;
  f.Word(p->textWord1);
  f.SpareReals(2);
  f.Real(p->slant);
  f.Real(p->textScale);
  if (p->textScale == 0) p->textScale = 1.0;
  f.Word(p->textWord2);
  f.SpareIntegers(2);
  f.SpareReals(3);
}

// On reading `c` is nil and receives the new curve (nil after a file error). A curve of a
// type this system does not know is kept, without geometry, only until its panel's texts
// and nicks are read (their records follow the curves in curve order); then it is dropped.
template <class F> void CurveRecord(F& f, Curve*& c) {
  const bool reading = f.Reading();
  uint8_t type = reading ? 0 : c->curveType;
  f.Byte(type);
  if (reading) {
    if (FileError != 0) return;
    if (KnownCurveType(type)) {
      c = newCurvePtr(type, 0, 0, 0, 0, 0, 0, 0, nullptr);
      if (!c) OutOfRam();
    } else {
      c = new Curve();
      c->curveType = type;
    }
  }
  uint8_t zero = 0;
  uint8_t markCode = c->markCode();
  f.Byte(markCode);
  c->setMarkCode(markCode);
  f.Byte(c->isOutline);
  f.Byte(c->penStyle);
  f.Byte(zero);
  uint8_t flags[5] = {c->hasText(), c->rightAngleAtStart(), c->rightAngleAtEnd(),
                      c->tangentAtStart(), c->tangentAtEnd()};
  f.Byte(flags[0]);
  f.Byte(flags[1]);
  f.Byte(flags[2]);
  f.Integer(c->contour);
  f.Byte(flags[3]);
  f.Byte(flags[4]);
  c->setHasText(flags[0]);
  c->setRightAngleAtStart(flags[1]);
  c->setRightAngleAtEnd(flags[2]);
  c->setTangentAtStart(flags[3]);
  c->setTangentAtEnd(flags[4]);
  double outerSeam = c->outerSeam();
  f.Real(outerSeam);
  c->setOuterSeam(outerSeam);
  double profileOffset = c->profileOffset();
  f.Real(profileOffset);
  c->setProfileOffset(profileOffset);
  f.Point(c->startPoint);
  f.Point(c->endPoint);
  double innerSeam = c->innerSeam();
  f.Real(innerSeam);
  c->setInnerSeam(innerSeam);
  f.SpareReals(2);
  // Only bit 0 is kept (a save writes the flags from the curve's nicks).
  uint8_t extraFlags = c->nicks() ? 1 : 0;
  f.Byte(extraFlags);
  c->extraFlags = extraFlags & 1;
  zero = 0;
  f.Byte(zero);
  f.SpareIntegers(2);
  switch (c->curveType) {
  case SplineCurveType:
    f.Spline(c->spline);
    break;
  case LineCurveType:
  case BSplineCurveType:
    f.Line(*c);
    break;
  case CrossCurveType:
    break;
  case CircleCurveType: {
    double radius = c->radius();
    f.Real(radius);
    c->setRadius(radius);
    break;
  }
  default:
    ShowMsg("2 in readWriteCurve");
    break;
  }
}

template <class F> void WriteCurves(F& f, Curve* first) {
  for (Curve* c = first; c && FileError == 0; c = c->next) {
    uint16_t marker = 1;
    f.Word(marker);
    CurveRecord(f, c);
  }
  uint16_t end = 0;
  f.Word(end);
}

template <class F> void CurveTexts(F& f, Curve* first) {
  const bool reading = f.Reading();
  for (Curve* c = first; c && FileError == 0; c = c->next) {
    if (!c->hasText()) continue;
    uint16_t n = 0;
    char chars[MaxShortString];
    if (!reading && c->text()) {
      n = static_cast<uint16_t>(std::min<size_t>(c->text()->size(), MaxShortString));
      std::memcpy(chars, c->text()->data(), n);
    }
    f.Word(n);
    if (reading) {
      if (FileError != 0) return;
      int32_t kept = std::min<int32_t>(n, MaxShortString);
      f.Block(chars, kept);
      f.Skip(n - kept);
      if (FileError != 0) return;
      delete c->text();
      delete c->textStyle();
      c->setText(new std::string(chars, static_cast<size_t>(kept)));
      c->setTextStyle(new TextStyle());
    } else {
      f.Block(chars, n);
    }
    TextStyle spare;
    TextStyle* s = c->textStyle() ? c->textStyle() : &spare;
    uint8_t zero = 0;
    f.Byte(s->kind);
    f.Real(s->height);
    f.Real(s->along);
    f.Real(s->across);
    f.Byte(s->otherEnd);
    f.Byte(s->rotate180);
    f.Byte(s->otherSide);
    f.Byte(s->textOnly);
    f.Byte(zero);
    f.SpareIntegers(3);
    f.SpareReals(4);
  }
}

template <class F> void Nicks(F& f, Curve* first) {
  for (Curve* c = first; c && FileError == 0; c = c->next) {
    if (!(c->extraFlags & 1)) continue;
    if (f.Reading() && !c->nicks()) c->setNicks(new NickBlock());
    NickBlock spare;
    NickBlock* n = c->nicks() ? c->nicks() : &spare;
    f.Real(n->size);
    f.Real(n->anglePerNick);
    f.Real(n->balance);
    f.SpareReals(7);
  }
}

// Everything of a panel record after its marker word.
template <class F> void WritePanelRecord(F& f, Panel2D* p) {
  PanelFields(f, p);
  uint16_t nameSize = 0;
  uint8_t name[MaxShortString + 1] = {};
  if (p->name) {
    size_t length = std::min<size_t>(p->name->size(), MaxShortString);
    name[0] = static_cast<uint8_t>(length);
    std::memcpy(name + 1, p->name->data(), length);
    nameSize = static_cast<uint16_t>(length + 1);
  }
  f.Word(nameSize);
  f.Block(name, nameSize);
  WriteCurves(f, p->firstCurve);
  f.Real(p->fabricWidth);
  CurveTexts(f, p->firstCurve);
  f.Long(p->colour);
  uint16_t reserved = 0;
  f.Word(reserved);
  Nicks(f, p->firstCurve);
  f.Word(p->fillStyle);
  f.SpareReals(5);
}

void DropUnknownCurves(Panel2D* panel) {
  Curve* c = panel->firstCurve;
  while (c) {
    Curve* next = c->next;
    if (!KnownCurveType(c->curveType)) {
      TakeCurveOutOfList(panel->firstCurve, c);
      // It holds no geometry: freed as the mark it is closest to.
      c->curveType = CrossCurveType;
      KillCurvePtr(c);
    }
    c = next;
  }
}

template <class F> void ReadCurves(F& f, Curve*& head) {
  head = nullptr;
  Curve* last = nullptr;
  for (;;) {
    uint16_t word = 0;
    f.Word(word);
    if (FileError != 0 || word == 0) return;
    Curve* c = nullptr;
    CurveRecord(f, c);
    if (!c) return;
    c->prev = last;
    if (last)
      last->next = c;
    else
      head = c;
    last = c;
    if (FileError != 0) return;
  }
}

template <class F>
void PanelRecord(F& f, int version, int subVersion, Panel2D*& list, Panel2D*& last) {
  Panel2D* p = NewPanel2D();
  if (!p) OutOfRam();
  // Linked at once, so that whatever the rest of the record holds is freed with the nest.
  if (last)
    last->next = p;
  else
    list = p;
  last = p;

  PanelFields(f, p);
  uint16_t nameSize = 0;
  f.Word(nameSize);
  if (FileError != 0) return;
  if (nameSize > 0) {
    uint8_t name[MaxShortString + 1];
    int32_t kept = std::min<int32_t>(nameSize, MaxShortString + 1);
    f.Block(name, kept);
    f.Skip(nameSize - kept);
    if (FileError != 0) return;
    if (subVersion > 1 || nameSize <= 2) {
      size_t length = std::min<size_t>(name[0], static_cast<size_t>(kept - 1));
      p->name = new std::string(reinterpret_cast<char*>(name + 1), length);
    }
  }
  ReadCurves(f, p->firstCurve);
  if (FileError != 0) return;
  if (version == PanelFileFirstVersion) {
    NumberContoursByJoins(p, 0.00001);
    p->rotation = 0;
    // Outside the table, so that the old colour becomes the default green below.
    if (p->colourIndex == 0) p->colourIndex = 32768;
    p->factorA = p->factorB = 1.0;
    p->origin = {p->box.xMin, p->box.yMin};
    if (p->mirrorY) p->origin.y = p->box.yMax;
    if (p->mirrorX) p->origin.x = p->box.xMax;
  }
  if (subVersion == 0) {
    p->fabricWidth = FabricWidth.get();
  } else {
    f.Real(p->fabricWidth);
    CurveTexts(f, p->firstCurve);
  }
  if (subVersion < 3) {
    p->colour = PanelColourOfIndex(p->colourIndex);
  } else {
    uint16_t reserved = 0;
    f.Long(p->colour);
    f.Word(reserved);
  }
  Nicks(f, p->firstCurve);
  if (subVersion >= 4) {
    f.Word(p->fillStyle);
    f.SpareReals(5);
  }
  DropUnknownCurves(p);
}

// ---------------------------------------------------------------------------------------
// Reading

bool ReadNativeNest();

// Set when the native read was refused for the file's own damage (a record or an index that
// does not fit, a point count over its block, a file cut short), as against a version this
// program does not read or a file it cannot open.
bool NativeNestDamaged = false;

void ShowDamaged() {
  NativeNestDamaged = true;
  ShowMsg(DamagedFileText);
}

bool ReadNativeNestChecked() {
  NativeNestDamaged = false;
  bool ok = ReadNativeNest();
  if (!ok && (FileError == platform::ioReadPastEnd || FileError == PointCountError))
    NativeNestDamaged = true;
  // The messages of the reader name the record's fault; this one says, in the user's words,
  // which file it was and that it is the file that is at fault.
  if (!ok && NativeNestDamaged)
    ShowMsg("The nest file \"" + NestFileName.get() + "\" is damaged and cannot be opened.");
  return ok;
}

// The indexed layout, from the current position (the end of the header) on. False on a
// damaged index or record, or a file error (each reported).
bool ReadIndexedPanels(int subVersion, Panel2D*& last) {
  const int32_t headerEnd = GlobalFilePos();
  int32_t size = 0;
  CurrentFileSize(size);
  const int32_t end = size - 4;
  // The least a file holds after its header: the end word and the index position.
  if (end < headerEnd + 2) {
    ShowDamaged();
    return false;
  }
  // The rest of the file in one read, into memory left unset since the read fills it all.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size - headerEnd)]);
  ReadWriteLargeBlock(bytes.get(), static_cast<size_t>(size - headerEnd));
  if (FileError != 0) return false;
  auto at = [&bytes, headerEnd](int32_t filePos) { return bytes.get() + (filePos - headerEnd); };

  const int32_t indexPos = static_cast<int32_t>(GetLE(at(end), 4));
  if (indexPos < headerEnd + 2 || indexPos > end || (end - indexPos) % 6 != 0 ||
      GetLE(at(indexPos - 2), 2) != 0) {
    ShowDamaged();
    return false;
  }
  const int32_t count = (end - indexPos) / 6;
  // Records lie between the header and the end word.
  MemoryFields f(bytes.get(), indexPos - 2 - headerEnd, headerEnd);
  ShowPanelFileProgress("reading", "panel", end - indexPos);
  bool damaged = false;
  for (int32_t k = 0; k < count; ++k) {
    SetPanelFileProgress(6 * k);
    const int32_t q = static_cast<int32_t>(GetLE(at(indexPos + 6 * k + 2), 4));
    if (q < headerEnd + 2 || q > indexPos - 2 - PanelFieldsSize || GetLE(at(q - 2), 2) != 1) {
      damaged = true;
      break;
    }
    f.SeekTo(q);
    PanelRecord(f, PanelFileVersion, subVersion, NestList, last);
    if (FileError != 0) {
      damaged = f.Overran();
      break;
    }
    SetPanelFileNumber(std::to_string(k + 1));
  }
  ClosePanelFileProgress();
  if (damaged) ShowDamaged();
  return !damaged && FileError == 0;
}

bool ReadNativeNest() {
  uint8_t version = 0;
  ReadWriteByte(version);
  if (FileError != 0) return false;
  if (version == PanelFileFirstVersion) {
    InformationBox("updating file structure");
  } else if (version != PanelFileVersion) {
    InformationBox("Sorry - incorrect version, can not be read");
    if (DebugOn()) DebugWarn("version " + std::to_string(version));
    return false;
  }
  uint8_t subVersion = 0;
  uint16_t reserved = 0;
  ReadWriteByte(subVersion);
  ReadWriteWord(reserved);
  if (FileError == 0 && reserved != 0) {
    uint16_t more = 0;
    ReadWriteWord(more);
  }
  if (subVersion >= 2) {
    std::string comment;
    ReadWriteString(comment);
    if (FileError == 0) NestComment = comment;
  }
  if (FileError != 0) return false;

  Panel2D* last = nullptr;
  if (version == PanelFileFirstVersion) {
    for (;;) {
      uint16_t word = 0;
      ReadWriteWord(word);
      if (FileError != 0 || word == 0) break;
      ReadPanelRecord(PanelFileFirstVersion, subVersion, last);
      if (FileError != 0) break;
    }
    if (FileError != 0) return false;
  } else if (!ReadIndexedPanels(subVersion, last)) {
    return false;
  }
  if (last) last->next = nullptr;
  RenumberDrawingOrder();
  ShiftZeroContours();
  return true;
}

bool ImportNest(const std::string& ext, bool batch) {
  ImportRoutine importer = FindImporter(ext);
  if (!importer) {
    ShowMsg("Sorry - " + ext + " files can not be imported by this version");
    return false;
  }
  NestDocStatus.importing = 1;
  ImportRequest request{NestFileName.get(), ext, batch};
  bool ok = RunImport([&] { return importer(request); });
  ShiftZeroContours();
  NestDocStatus.modified = 1;
  NestDocStatus.untitled = 1;
  NestDocStatus.importing = 0;
  RenumberDrawingOrder();
  NestDocStatus.reserved = 0;
  NestComment.clear();
  return ok;
}

// The importers, one line each.
struct ImportEntry {
  const char* ext;
  ImportRoutine read;
};
const ImportEntry ImportTable[] = {
    {".IGL", ImportHPGL},
    {".EIN", ImportHPGL},
    {".NTV", ImportNTV},
    {".DXF", ImportDXF},
    {".TXT", ReadEastmanFile},
    {".UC", ReadVerarovFile},
    {".DAT", ImportSailMakerASCII},
};

const ImportEntry* FindImportEntry(const std::string& ext) {
  for (const ImportEntry& e : ImportTable)
    if (ext == e.ext) return &e;
  return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------

int32_t PanelColourOfIndex(int32_t index) {
  if (index < 0 || index > 15) return DefaultPanelColour;
  return ColourTable[index];
}

int32_t PanelIndexOfColour(int32_t colour) {
  for (int32_t i = 0; i < 16; ++i)
    if (ColourTable[i] == colour) return i;
  return -1;
}

std::string NestFileExt(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot, 4);
  for (char& c : ext)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

bool IsImportExtension(const std::string& ext) {
  return FindImportEntry(ext) != nullptr;
}

ImportRoutine FindImporter(const std::string& ext) {
  const ImportEntry* e = FindImportEntry(ext);
  return e ? e->read : nullptr;
}

void readWriteCurve(Curve*& curve, bool reading) {
  FileFields f;
  if (reading) curve = nullptr;
  bool saved = FileReading;
  FileReading = reading;
  CurveRecord(f, curve);
  FileReading = saved;
}

void ReadCurveList(Curve*& head) {
  FileFields f;
  ReadCurves(f, head);
}

void WriteCurveList(Curve* first) {
  FileFields f;
  WriteCurves(f, first);
}

void ReadWritePanelFields(Panel2D* panel) {
  FileFields f;
  PanelFields(f, panel);
}

void ReadWriteCurveTexts(Curve* first, bool reading) {
  bool saved = FileReading;
  FileReading = reading;
  FileFields f;
  CurveTexts(f, first);
  FileReading = saved;
}

void ReadWriteNicks(Curve* first, bool reading) {
  bool saved = FileReading;
  FileReading = reading;
  FileFields f;
  Nicks(f, first);
  FileReading = saved;
}

void ReadPanelRecord(int version, int subVersion, Panel2D*& last) {
  FileReading = true;
  FileFields f;
  PanelRecord(f, version, subVersion, NestList, last);
}

bool ReadNestingFile(bool batch) {
  FileReading = true;
  Panel2D* previous = ExchangeNestList(nullptr);
  const std::string previousComment = NestComment;
  const DocStatus previousStatus = NestDocStatus;

  const std::string ext = NestFileExt(NestFileName.get());
  if (!batch) {
    ImportOkToAll = false;
    ImportCancelToAll = false;
  }
  auto restore = [&] {
    ClosePanelFileProgress();
    Panel2D* read = ExchangeNestList(previous);
    KillPanelList(read);
    NestComment = previousComment;
    NestDocStatus = previousStatus;
  };
  bool ok = false;
  try {
    ok = IsImportExtension(ext) ? ImportNest(ext, batch) : ReadNativeNestChecked();
  } catch (...) {
    // An abandoned read (a failed seek, a reader's own error) leaves the nest as it was.
    restore();
    throw;
  }
  if (ok)
    KillPanelList(previous);
  else
    restore();
  return ok;
}

void WriteNestingFile() {
  WriteNestingFile(NestList, NestComment);
}

void WriteNestingFile(Panel2D* list, const std::string& nestComment) {
  FileReading = false;
  ImageFields f;
  uint8_t version = PanelFileVersion;
  uint8_t subVersion = PanelFileSubVersion;
  uint16_t reserved = 0;
  uint8_t comment[256] = {};
  size_t length = std::min<size_t>(nestComment.size(), MaxShortString);
  comment[0] = static_cast<uint8_t>(length);
  std::memcpy(comment + 1, nestComment.data(), length);
  f.Byte(version);
  f.Byte(subVersion);
  f.Word(reserved);
  f.Block(comment, sizeof comment);

  int count = 0;
  for (Panel2D* p = list; p; p = p->next)
    ++count;
  ShowPanelFileProgress("writing", "panel", count);
  int written = 0;
  for (Panel2D* p = list; p; p = p->next) {
    SetPanelFileProgress(written);
    uint16_t marker = 1;
    f.Word(marker);
    if (FileError != 0) continue;
    p->filePosition = f.Position();
    WritePanelRecord(f, p);
    ++written;
    SetPanelFileNumber(std::to_string(written));
  }
  ClosePanelFileProgress();
  uint16_t end = 0;
  f.Word(end);
  int32_t indexPos = f.Position();
  for (Panel2D* p = list; p; p = p->next) {
    if (p->panelKind == TextPanel)
      f.Word(p->textWord1);
    else
      f.SpareIntegers(1);
    f.Long(p->filePosition);
  }
  if (FileError == 0) f.Long(indexPos);
  f.Flush();
}

bool StoreSelectedPanels() {
  struct Link {
    Panel2D* panel;
    Panel2D* next;
  };
  std::vector<Link> links;
  Panel2D* head = nullptr;
  Panel2D* tail = nullptr;
  for (Panel2D* p = NestList; p; p = p->next)
    links.push_back({p, p->next});
  for (const Link& l : links) {
    if (!l.panel->selected) continue;
    if (tail)
      tail->next = l.panel;
    else
      head = l.panel;
    tail = l.panel;
  }
  if (!head) return false;
  tail->next = nullptr;

  // The selection is linked up on its own while it is written, and the nest's links are put
  // back afterwards.
  auto relink = [&] {
    for (const Link& l : links)
      l.panel->next = l.next;
  };
  try {
    WriteNestingFile(head, NestComment);
  } catch (...) {
    // A value that cannot be stored ended the write: nothing is saved, nothing deleted.
    ClosePanelFileProgress();
    BinFile.Discard();
    relink();
    throw;
  }
  CloseBinFile();
  const bool stored = FileError == 0;
  relink();
  if (stored) DeleteSelectedPanels();
  return stored;
}

bool OpenNestingFile(const std::string& path, bool batch) {
  const std::string previousName = NestFileName.get();
  const bool import = IsImportExtension(NestFileExt(path));
  NestFileName.set(path);
  if (!ResetFileChecked(path, import)) {
    NestFileName.set(previousName);
    return false;
  }
  platform::RtlFile& file = import ? TxtFile : BinFile;
  bool ok = false;
  try {
    ok = ReadNestingFile(batch);
  } catch (...) {
    file.Discard();
    NestFileName.set(previousName);
    throw;
  }
  if (import)
    CloseTxtFile();
  else
    CloseBinFile();
  if (!ok) NestFileName.set(previousName);
  return ok;
}

// ---------------------------------------------------------------------------------------

void NumberContoursByJoins(Panel2D* panel, double tolerance) {
  Curve* c = panel->firstCurve;
  while (c && c->isOutline == 1)
    c = c->next;
  int32_t contour = 1;
  for (; c; c = c->next) {
    c->contour = contour;
    if (c->curveType == CircleCurveType) {
      ++contour;
    } else if (c->next && (std::abs(c->next->startPoint.x - c->endPoint.x) >= tolerance ||
                           std::abs(c->next->startPoint.y - c->endPoint.y) >= tolerance)) {
      ++contour;
    }
  }
}

void ShiftZeroContours() {
  for (Panel2D* p = NestList; p; p = p->next) {
    Curve* first = p->firstCurve;
    while (first && first->isOutline == 1)
      first = first->next;
    if (!first || first->contour != 0) continue;
    for (Curve* c = p->firstCurve; c; c = c->next)
      if (c->isOutline != 1) ++c->contour;
  }
}

void RenumberDrawingOrder() {
  RenumberDrawingOrder(NestList);
}

void RenumberDrawingOrder(Panel2D* list) {
  // Picking the smallest order again and again, the first in the list on ties, is a stable
  // sort; orders of 32,000 and more are never picked and keep their value.
  std::vector<Panel2D*> picked;
  for (Panel2D* p = list; p; p = p->next)
    if (p->drawingOrder < 32000) picked.push_back(p);
  std::stable_sort(picked.begin(), picked.end(), [](const Panel2D* a, const Panel2D* b) {
    return a->drawingOrder < b->drawingOrder;
  });
  for (size_t i = 0; i < picked.size(); ++i)
    picked[i]->drawingOrder = static_cast<uint16_t>(i + 1);
}
