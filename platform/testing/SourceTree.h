#pragma once
// Where the tests find their fixtures: the checkout they were built from. A test does not
// take it from __FILE__, which the compiler cache makes relative to the build folder.
#include <string>

namespace platform::testing {

// The checkout's top folder, without a trailing '/'.
const std::string& SourceDir();
// A path inside the checkout, e.g. SourcePath("panels/tests/data").
std::string SourcePath(const std::string& relative);

} // namespace platform::testing
