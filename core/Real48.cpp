// The 6-byte real's conversions are inline in the file layer's header; only the overflow,
// which the header cannot raise without the platform's error types, lives here.
#include "core/Filing.h"
#include "platform/Errors.h"

void Real48Overflow() {
  throw platform::OverflowError();
}
