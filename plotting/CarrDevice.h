#pragma once
// The dispatch layer's device of the carriage-drive machines (types 23 and 24): each hook
// forwards to the carriage-drive driver of machine/.
#include "plotting/Korvid.h"

const KorvidDevice* CarrKorvidDevice();
