#include "machine/setup/Hardware.h"

#include <algorithm>
#include <cmath>

#include "machine/link/PortScan.h"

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

HardwareControls HardwareControlsFor(int type, bool diagnostics) {
  // The predicates read the record; they answer for the type asked about, and the stored
  // type is back afterwards.
  const uint8_t stored = MachineType.get();
  MachineType.set(static_cast<uint8_t>(type));
  HardwareControls c;
  const bool cutter = IsCutter();
  c.knifeUp = cutter && type != 17;
  c.cutterControls = cutter;
  c.comPort = IsPicMachine() || IsCarrMachine();
  MachineType.set(stored);
  const bool railSide = type == 19 || type == 22 || type == 23 || type == 24;
  c.quintarUSB = type == 17 && diagnostics;
  c.pneumatic = (type == 19 || type == 22) && diagnostics;
  c.homeAndX = !railSide;
  c.fabricToRail = railSide;
  return c;
}

std::vector<int> HardwarePortChoices(int32_t comPortIndex) {
  std::vector<int> ports = ScanComPorts();
  const int configured = comPortIndex + 1;
  if (configured >= 1 && configured <= 300 &&
      std::find(ports.begin(), ports.end(), configured) == ports.end()) {
    ports.push_back(configured);
    std::sort(ports.begin(), ports.end());
  }
  return ports;
}

bool BoardCalibrationChanged(const uint8_t* before) {
  // A typed change of exactly a millionth comes back from the 6-byte real a few units of its
  // last place away; that must not count as more.
  constexpr double Limit = 1e-6 + 1e-9;
  for (const prefs::RealField& f : {XScale, YScale, SkewAngle, XDiff})
    if (std::abs(f.get() - f.get(before)) > Limit) return true;
  return false;
}
