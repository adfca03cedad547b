/*
 * Joins relative paths with a '/' onto the folder that LOFT_SOURCE_DIR gives at compile time.
 */
#include "platform/testing/SourceTree.h"

namespace platform::testing {

const std::string& SourceDir() {
  static const std::string dir = LOFT_SOURCE_DIR;
  return dir;
}

std::string SourcePath(const std::string& relative) {
  return SourceDir() + "/" + relative;
}

} // namespace platform::testing
