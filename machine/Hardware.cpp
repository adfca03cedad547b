/*
 * Names the machine types and sorts the current one into families by its number.
 */
#include "machine/Hardware.h"

// The position is the type number: an entry inserted mid-list would shift later names away from
// the numbers tested below.
const char* const MachineTypeNames[MachineTypeCount] = {
    "No Plotter",
    "Tandrel ANC Plotter",
    "Tandrel HP Plotter",
    "Ulmek ANC Plotter",
    "Ulmek HP Plotter",
    "Ulmek HP Cutter",
    "Standard HP Plotter",
    "Verarov Plotter",
    "Verarov Cutter",
    "ZKT Cutter",
    "DXF Cutter",
    "Quintar Plotter mkI",
    "Quintar Plotter mkII",
    "Quintar Cutter mkI",
    "Quintar Cutter mkII",
    "Cutter Hot Knife mkI",
    "Cutter Hot Knife mkII",
    "Quintar Cutter mkIII",
    "NTV",
    "Plexo Plotter",
    "Other Cutter",
    "Digitiser",
    "PlexoCan Plotter",
    "Plot2",
    "Cut2",
};

bool IsPicMachine() {
  int t = MachineType.get();
  // Types 18 (NTV) and 21 (Digitiser) fall in the gaps and give false.
  return (t >= 11 && t <= 17) || t == 19 || t == 20 || t == 22;
}

bool IsCarrMachine() {
  int t = MachineType.get();
  return t == 23 || t == 24;
}

bool StopReplyInverted() {
  int t = MachineType.get();
  return t == 14 || t == 16 || t == 17;
}
