#pragma once
// A test that needs a real X server runs itself again as a child process under xvfb-run, on
// the X platform, and passes or fails with the child. The child finds `childFlag` set in its
// environment and runs the test's body instead. Leak checking is off in the child: the X and
// GL libraries keep what they allocate until the process ends.
#include <string>

namespace uitest {

struct XvfbRerun {
  const char* childFlag = nullptr;
  std::string filter;                  // the tests the child runs; empty: the calling test
  std::string screen = "1280x1024x24"; // width x height x depth of the server's screen
  int timeoutMs = 300000;
  // A child that skips (no OpenGL context, say) makes the calling test skip too; otherwise
  // the child must pass its one test.
  bool childMaySkip = false;
};

bool InXvfbChild(const char* childFlag);

// Runs the child and checks its outcome with the test's own assertions; skips when xvfb-run
// is not installed. Called as the last step of the parent's test body.
void RunUnderXvfb(const XvfbRerun& run);

} // namespace uitest
