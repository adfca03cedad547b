/*
 * Builds the bytes of a sail file in memory, without using the program's own writer. A test fills
 * a Content, changing the fields it cares about, and Build appends the header, dimensions,
 * battens, mould curves and eyelet lines in file order, then the sections that the version calls
 * for. Lines supplies eyelet lines whose values tell which line they came from. The counts are
 * written as given, so a Content can also describe a file whose counts do not fit the model.
 */
#pragma once
// Sail files written byte by byte from the layout of the format, for any version, with
// distinguishable values in every field the tests look at.
#include <cstdint>
#include <string>
#include <vector>

#include "testing/FixtureBytes.h"

namespace sailfile {

using Bytes = testsupport::Bytes;

struct Writer : testsupport::FieldWriter<Writer> {
  // A mould curve: count, spares, shelf slope, the points evenly spread with one value.
  Writer& curve(int n, double y, double shelfSlope = 0) {
    u16(n).zeros(4).zeros(12).real(shelfSlope);
    // Five points lie at 0, 0.25, 0.5, 0.75 and 1; a single point is put at 0, because the spacing
    // would divide by zero.
    for (int i = 0; i < n; ++i)
      point(n > 1 ? double(i) / (n - 1) : 0, y);
    return *this;
  }
};

struct Line {
  int kind = 0;
  double luffPos = 0.3, leechPos = 0.4, curve = 0.05;
  int number = 4;
  int flags = 0, option = 0;
  double spacing1 = 12, width = 25, spacing3 = 8;
};

// What a hand-built file holds.
struct Content {
  uint16_t version = 9;
  // Written as it stands and not derived from the other fields, so a test that changes headAngle
  // has to keep this in step.
  int flags = 1; // the head angle below is not 90
  int type = 1;
  int owner = 0;
  int bspline = 0;
  int battenCount = 3;     // as stored
  int battenRecords = 3;   // records that follow
  int firstPartCount = -1; // -1: min(10, lines)
  int fullCount = -1;      // -1: lines
  std::vector<Line> lines;
  double slot12 = 0.3; // stored value of slots 12 and 13
  std::string comment = "hand made";
  int shelfFoot = 0;
  double shelfSlope = 0;
  int viewCount = 5;
  int girth1 = 1, girth1Again = 1;
  double headAngle = 85;
  int roachFromBack = 0;
};

// Assembles the file from front to back. The order of the writes is the layout: moving one shifts
// all the fields after it. firstPartCount and fullCount must not exceed the number of lines, since
// both are used to index c.lines.
inline Bytes Build(const Content& c) {
  Writer w;
  w.u8(1).u8(c.flags).u16(c.version).u8(c.type).u16(c.owner);
  if (c.owner != 0) w.u16(0x1234);
  w.zeros(10).u16(0).u8(0);
  w.u8(c.bspline).u8(2).u8(1).u8(0).u8(0);
  w.real(11000).real(1).real(11000);
  const double dims[13] = {4200, 4100, 11500, 300, 180, 11600, 10500,
                           3000, 0,    4300,  1.5, 0.9, 0.95};
  for (double d : dims)
    w.real(d);
  w.point(0, 11000).point(4200, 10).point(180, 11000);
  for (int i = 0; i < 10; ++i)
    w.real(0.1 * i).real(1).real(1);
  w.u8(c.shelfFoot).u8(0).u8(1);
  w.u16(15).u16(30).u16(45);
  w.u8(1);
  w.real(90).real(90).real(100).real(200).real(0.02).real(50);
  w.real(3);
  w.point(0.2, 0.3).point(0.5, 0.5).point(0.8, 0.7);
  w.real(0.97).real(0.98);
  // The mask stores a negative count as its 16-bit pattern, so -4 becomes 0xFFFC.
  w.u16(c.battenCount & 0xFFFF);
  for (int i = 1; i <= c.battenRecords; ++i) {
    w.real(0.2 * i).real(0.25 * i).real(900 + i).real(40 + i).real(90);
    w.u8(1).u8(1).u8(0).zeros(2).real(0.01 * i).zeros(6);
  }
  // The last curve has two points more than there are batten records: three battens give five
  // points.
  const int points[11] = {
      4, 2, 2, 2, 5, 5, 5, 5, 2, 2, 2 + (c.battenRecords > 0 ? c.battenRecords : 0)};
  const double values[11] = {0.12, 0.45, 0.05, 0, 0.01, 0, 0, 0.02, 0.78, 0.8, 0.03};
  for (int k = 0; k < 11; ++k)
    w.curve(points[k], values[k], k == 0 ? c.shelfSlope : 0);
  int n = static_cast<int>(c.lines.size());
  int first = c.firstPartCount >= 0 ? c.firstPartCount : (n < 10 ? n : 10);
  w.u16(first & 0xFFFF);
  for (int i = 0; i < first; ++i) {
    const Line& l = c.lines[i];
    w.u16(l.kind).real(l.luffPos).real(l.leechPos).real(l.curve).u16(l.number);
  }
  if (c.version >= 1) {
    w.real(0.5).real(1).real(1);
    w.curve(2, 0.04);
  }
  if (c.bspline || c.version >= 6) {
    w.curve(2, c.slot12).curve(2, c.slot12).curve(2, 0);
  }
  if (c.bspline) w.curve(2, 0.6).curve(2, 0.6);
  if (c.version >= 2) w.str256(c.comment);
  if (c.version >= 3)
    for (int i = 0; i < first; ++i) {
      const Line& l = c.lines[i];
      w.zeros(2)
          .u16(l.flags)
          .u16(l.option)
          .zeros(24)
          .real(l.spacing1)
          .real(l.width)
          .real(l.spacing3);
    }
  if (c.version >= 5) {
    int full = c.fullCount >= 0 ? c.fullCount : n;
    w.u16(full);
    for (int i = 0; i < full; ++i) {
      const Line& l = c.lines[i];
      w.u16(l.kind).real(l.luffPos).real(l.leechPos).real(l.curve).u16(l.number);
      // The first ten lines have their flags and option in the extras of the first part, so here
      // six zero bytes stand in their place and the records stay equally long.
      if (i < 10)
        w.zeros(6);
      else
        w.zeros(2).u16(l.flags).u16(l.option);
      w.zeros(24).real(l.spacing1).real(l.width).real(l.spacing3);
    }
  }
  // The sections do not follow each other in version order: this version 4 comment comes after the
  // version 5 line list.
  if (c.version >= 4) w.str256(c.comment);
  if (c.version >= 7) w.u8(c.roachFromBack).real(c.headAngle).zeros(60);
  if (c.version >= 8) {
    w.zeros(600).zeros(200).u16(c.viewCount).real(30).real(45);
    for (int i = 1; i <= c.viewCount; ++i)
      w.u16(100 * i).u16(200 * i).u16(i).real(i).real(2 * i).zeros(18);
  }
  if (c.version >= 9) {
    w.zeros(256).zeros(252).u8(c.girth1).u8(c.girth1Again).u8(0).u8(1).str256(c.comment);
  }
  return w.b;
}

// Lines with different values in each, as many as asked.
inline std::vector<Line> Lines(int n) {
  std::vector<Line> lines(n);
  for (int i = 0; i < n; ++i) {
    lines[i].kind = i % 3;
    lines[i].luffPos = 0.05 * (i + 1);
    lines[i].leechPos = 0.04 * (i + 1);
    lines[i].number = 3 + i;
    lines[i].flags = i % 2;
    lines[i].option = i + 1;
    lines[i].spacing1 = 10 + i;
  }
  return lines;
}

} // namespace sailfile
