#pragma once
// A report's lines against a golden text typed by hand: the lines joined, each ended by a
// line feed, compared byte for byte with the file; a differing report is written under the
// same name to the test output folder, to be looked at beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"

namespace layouttest {

inline std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines)
    all += l + "\n";
  return all;
}

// `folder` is the golden file's folder in the source tree: "layout/tests/data".
inline void ExpectGoldenLines(const std::vector<std::string>& lines, const std::string& folder,
                              const std::string& name) {
  std::ifstream in(platform::testing::SourcePath(folder + "/" + name), std::ios::binary);
  std::stringstream want;
  want << in.rdbuf();
  const std::string got = JoinedLines(lines);
  if (got != want.str()) {
    std::ofstream(uitest::TestOutputDir() + "/" + name, std::ios::binary) << got;
    ADD_FAILURE() << name << " differs from its golden text; this run's is in the test output";
  }
}

} // namespace layouttest
