#pragma once
// The problem report as a design program's tests take it through the window's Bug Report:
// written and read back, its head and the tail from the design section on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "sail/tests/SailTestUtil.h"
#include "testing/FixtureBytes.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"

namespace designtest {

using testsupport::Bytes;

inline constexpr size_t ReportHead = 2 + 2 + 50 * 2;

inline uint16_t WordAt(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The report's tail from the design section on: the tag, the design as its file holds it,
// and the sections after it.
inline Bytes Tail(const Bytes& design, std::vector<std::pair<uint16_t, Bytes>> after) {
  Bytes t(2 + design.size());
  t[0] = 5;
  std::copy(design.begin(), design.end(), t.begin() + 2);
  for (const auto& [tag, body] : after) {
    t.push_back(static_cast<uint8_t>(tag));
    t.push_back(0);
    t.insert(t.end(), body.begin(), body.end());
  }
  return t;
}

inline bool EndsWith(const Bytes& file, const Bytes& tail) {
  return file.size() >= tail.size() && Bytes(file.end() - tail.size(), file.end()) == tail;
}

inline Bytes WriteReport(TviewScreen& w) {
  sailtest::MessageLog log;
  w.Click("BugReport");
  EXPECT_TRUE(log.Saw("This will create a file that can be sent to Qel"));
  // The message names the file written.
  EXPECT_TRUE(log.Saw("The following file has been created : \"" + BugReportPath() + "\""));
  return testsupport::ReadFileBytes(BugReportPath());
}

// The report read back as the developer does: the diagnostics on, "read it" answered Yes.
inline std::vector<std::string> ReadReport(TviewScreen& w, const Bytes& file) {
  testsupport::WriteFileBytes(BugReportPath(), file);
  SetDebugOn(true);
  sailtest::MessageLog log({{"read it", platform::mrYes}});
  w.Click("BugReport");
  SetDebugOn(false);
  return log.texts();
}

inline bool Saw(const std::vector<std::string>& texts, const std::string& part) {
  for (const std::string& t : texts)
    if (t.find(part) != std::string::npos) return true;
  return false;
}

} // namespace designtest
