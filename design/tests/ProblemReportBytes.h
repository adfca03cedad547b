#pragma once
// What the problem report tests of every design program read a report by: its head, its
// 16-bit words and what one section's writer puts in a file of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Filing.h"
#include "design/ProblemReport.h"
#include "testing/FixtureBytes.h"

namespace reporttest {

using testsupport::Bytes;

// The first word, the program kind and the 50 spare words.
constexpr size_t HeaderSize = 2 + 2 + 50 * 2;

inline uint16_t WordAt(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

inline void SetWordAt(Bytes& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// What `write` puts in a file of its own at `path`: the body its section must have.
inline Bytes WrittenAlone(const std::string& path, const std::function<void()>& write) {
  EXPECT_TRUE(RewriteFileChecked(path, false));
  FileReading = false;
  write();
  CloseBinFile();
  return testsupport::ReadFileBytes(path);
}

// One section of a report as read.
struct Section {
  uint16_t tag;
  size_t at;   // where its tag is
  size_t size; // of its body
};

// The sections of a report up to the end word (which must end the file) or the nest (whose
// body must), each body checked against `bodies`, the one its tag's writer gives alone.
inline std::vector<Section> WalkReport(const Bytes& file, uint16_t kind,
                                       const std::map<uint16_t, Bytes>& bodies) {
  std::vector<Section> sections;
  EXPECT_GE(file.size(), HeaderSize + 2);
  if (file.size() < HeaderSize + 2) return sections;
  EXPECT_EQ(0, WordAt(file, 0));
  EXPECT_EQ(kind, WordAt(file, 2));
  EXPECT_EQ(Bytes(100, 0), Bytes(file.begin() + 4, file.begin() + HeaderSize));
  size_t at = HeaderSize;
  while (at + 2 <= file.size()) {
    const uint16_t tag = WordAt(file, at);
    if (tag == ReportEndTag) {
      sections.push_back({tag, at, 0});
      EXPECT_EQ(file.size(), at + 2) << "the end word ends the file";
      return sections;
    }
    auto body = bodies.find(tag);
    if (body == bodies.end()) {
      ADD_FAILURE() << "unknown tag " << tag << " at " << at;
      return sections;
    }
    const Bytes& want = body->second;
    EXPECT_LE(at + 2 + want.size(), file.size()) << "section " << tag;
    if (at + 2 + want.size() > file.size()) return sections;
    EXPECT_EQ(want, Bytes(file.begin() + at + 2, file.begin() + at + 2 + want.size()))
        << "section " << tag;
    sections.push_back({tag, at, want.size()});
    at += 2 + want.size();
    if (tag == ReportNestTag) {
      EXPECT_EQ(file.size(), at) << "the nest ends the file";
      return sections;
    }
  }
  ADD_FAILURE() << "no end word";
  return sections;
}

} // namespace reporttest
