#pragma once
// The standard information box: a text with OK, and Cancel when asked for.
#include <string>

namespace platform {

// Returns mrOk or mrCancel.
int ShowInformationBox(const std::string& text, bool withCancel);

} // namespace platform
