#pragma once
// The dispatch layer's devices of the writers of other firms' languages.
#include "plotting/Korvid.h"

// The writer's device of a writer family; nil for the other families.
const KorvidDevice* WriterDevice(KorvidFamily family);
