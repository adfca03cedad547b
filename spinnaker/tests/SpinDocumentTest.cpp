// The spinnaker's document: the sample of samples/ is the program's own new spinnaker,
// written by its writer (set LOFT_WRITE_SAMPLES to write it again).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/SourceTree.h"
#include "sail/StoredViews.h"
#include "spinnaker/SpinDocument.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/tests/CorvellSet.h"

namespace {

// Reads the bytes without any line end conversion. A file that cannot be opened gives an empty
// string.
std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SpinSample, TheCommittedSampleIsWhatTheWriterWritesToday) {
  spintest::CorvellSet set;
  Spinnaker.comment = "sample spinnaker";
  // The stored views are global and are written with the document, so they and the light are set
  // to fixed values.
  DesignViews = StoredViewSet{};
  DesignViews.lightAzimuth = 0;
  DesignViews.lightElevation = -80;
  const std::string sample = platform::testing::SourcePath("samples/spinnaker.SPN");
  if (std::getenv("LOFT_WRITE_SAMPLES")) {
    ASSERT_TRUE(WriteSpinFile(sample));
  }
  // The process number keeps test programs running side by side from writing to the same file.
  const std::string written = (std::filesystem::temp_directory_path() /
                               ("spin-sample-" + std::to_string(::getpid()) + ".SPN"))
                                  .string();
  ASSERT_TRUE(WriteSpinFile(written));
  const std::string today = Contents(written);
  // Removed before the checks, so a failing comparison leaves nothing behind.
  std::filesystem::remove(written);
  EXPECT_GT(today.size(), 1000u);
  // Compared inside EXPECT_TRUE, which keeps the binary contents out of the failure text.
  EXPECT_TRUE(today == Contents(sample)) << "samples/spinnaker.SPN is out of date";
}

} // namespace
