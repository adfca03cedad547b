#pragma once
// Test helpers: panel files written byte by byte from the layout of the format, a temporary
// folder, and a sample nest built by hand.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/FixtureBytes.h"

namespace plt {

using Bytes = testsupport::Bytes;
using Writer = testsupport::ByteWriter;

// The fields of a panel record's first 81 (text panels 131) bytes.
struct PanelFieldBytes {
  int kind = 0, spare = 0, number = 0, order = 1, compact = 0, colourIndex = 2;
  int mirrorY = 0, mirrorX = 0, selected = 0;
  double heightRef = 1000, storedRotation = 0;
  double box[4] = {0, 0, 0, 0};
  double origin[2] = {0, 0};
  double factorA = 1, factorB = 1;
  int group = 0;
  int textWord1 = 0, textWord2 = 0;
  double slant = 0, textScale = 1;

  void Put(Writer& w) const {
    w.u16(kind).u16(spare).u16(number).u16(order).u16(compact).u16(colourIndex);
    w.u8(mirrorY).u8(mirrorX).u8(selected).real(heightRef).real(storedRotation);
    w.real(box[0]).real(box[1]).real(box[2]).real(box[3]).point(origin[0], origin[1]);
    w.real(factorA).real(factorB).u16(group).zeros(4);
    if (kind != 1) return;
    w.u16(textWord1).zeros(12).real(slant).real(textScale).u16(textWord2).zeros(4).zeros(18);
  }
};

// A curve record's fixed 72 bytes.
struct CurveHeadBytes {
  int type = 2, mark = 0, outline = 1, pen = 0, hasText = 0;
  int raStart = 0, raEnd = 0, contour = 0, tanStart = 0, tanEnd = 0;
  double outerSeam = 0, profileOffset = 0;
  double start[2] = {0, 0}, end[2] = {0, 0};
  double innerSeam = 0;
  int extraFlags = 0;

  void Put(Writer& w) const {
    w.u8(type).u8(mark).u8(outline).u8(pen).u8(0).u8(hasText).u8(raStart).u8(raEnd);
    w.u16(contour).u8(tanStart).u8(tanEnd).real(outerSeam).real(profileOffset);
    w.point(start[0], start[1]).point(end[0], end[1]).real(innerSeam).zeros(12);
    w.u8(extraFlags).u8(0).zeros(4);
  }
};

// A straight line curve record (after its marker word): two points, its box.
inline void PutStraightLine(Writer& w, const CurveHeadBytes& head, double xMax, double yMax) {
  head.Put(w);
  w.u16(2).point(0, 0).point(1, 0).real(0).real(0).real(xMax).real(yMax).u8(0).zeros(4).zeros(12);
}

inline void PutTextRecord(Writer& w, const std::string& text, double size, double along,
                          double across, int otherEnd, int rotate, int otherSide, int textOnly) {
  w.u16(static_cast<int>(text.size())).chars(text).u8(1).real(size).real(along).real(across);
  w.u8(otherEnd).u8(rotate).u8(otherSide).u8(textOnly).u8(0).zeros(6).zeros(24);
}

inline void PutNickRecord(Writer& w, double size, double angle, double balance) {
  w.real(size).real(angle).real(balance).zeros(42);
}

// A header of the current version: 3, the sub-version, the reserved word 0, the comment
// (sub-version 2 or more).
inline void PutHeader(Writer& w, int subVersion, const std::string& comment) {
  w.u8(3).u8(subVersion).u16(0);
  if (subVersion >= 2) w.str256(comment);
}

// Ends a file of the current version: the end word, one index entry per record start given,
// and the index position.
inline void PutIndex(Writer& w, const std::vector<int32_t>& starts,
                     const std::vector<int>& textWords = {}) {
  w.u16(0);
  int32_t index = w.pos();
  for (size_t i = 0; i < starts.size(); ++i)
    w.u16(i < textWords.size() ? textWords[i] : 0).u32(starts[i]);
  w.u32(index);
}

class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pltfile-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const Bytes& bytes) const {
    std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }

private:
  std::string path_;
};

inline Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

} // namespace plt
