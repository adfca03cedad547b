#pragma once
// The spinnaker window's Window menu items that reach its patches, panel colours, pattern
// and nest: "Patches", "Colour Panels" and "Grisveld" with design panels, "Nesting" always.
#include <vector>

#include "design/DesignProgram.h"

std::vector<DesignMenuItem> SpinPatchAndNestItems();
