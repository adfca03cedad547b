#pragma once
// The spinnaker program's binding of the design-model interface: the shared design code
// reaches the spinnaker through it once the program's main has bound it (BindDesignModel).
#include "sail/DesignModel.h"

DesignModel& SpinnakerDesignModel();
