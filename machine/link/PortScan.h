#pragma once
// The serial ports that exist, as COM numbers, and the auto-detection that finds the USB data
// cable's port by watching that list while the user pulls the cable out and plugs it back in.
#include <functional>
#include <string>
#include <vector>

// Lists the COM numbers of the ports present now, in any order. The default reads the
// machine's serial devices; tests install a scripted one. Returns the enumerator it replaced.
using PortEnumerator = std::function<std::vector<int>()>;
PortEnumerator SetPortEnumerator(PortEnumerator enumerator);

// The serial devices under a sysfs tty folder (normally /sys/class/tty) as COM numbers:
// ttyS<k> with a port behind it is COM k+1, as the port table's default path says; a device
// the port table names (or an earlier call numbered) keeps that number; any other ttyUSB or
// ttyACM device gets the lowest free number from 33 up, entered in the port table so that
// opening that COM number reaches it. Ascending.
std::vector<int> SysTtyComPorts(const std::string& ttyFolder = "/sys/class/tty",
                                const std::string& deviceFolder = "/dev");

// The ports present, ascending, at most 20.
std::vector<int> ScanComPorts();

// The index (port number - 1) of the first port of `current` that is not in `previous`,
// or -1.
int FindNewPort(const std::vector<int>& current, const std::vector<int>& previous);

// The auto-detection window's working state; Step is its idle pass.
struct AutoComState {
  int state = 0;
  std::vector<int> current;
  std::vector<int> previous;
  int found = -1;
  std::string label = "please remove the USB cable";
  // Called in the state that asks the user to plug in again, so that synchronous calls
  // waiting from other threads run while the window stays up.
  std::function<void()> runPendingCalls;
  // One idle pass; true when a new port was found and the window closes with OK.
  bool Step();
};
