/*
 * Lists the serial ports present as COM numbers and detects a replugged cable by comparing
 * successive lists. ScanComPorts calls the installed enumerator and tidies its result; the default
 * one joins the sysfs devices with the port table's. AutoComState::Step scans on its idle passes
 * and finishes when the list grows. Numbers given to USB devices are remembered between scans, so
 * that a returning device can be recognised.
 */
#include "machine/link/PortScan.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>

#include "machine/link/ComPort.h"

namespace {

std::mutex enumeratorLock;

PortEnumerator& Enumerator() {
  static PortEnumerator enumerator = [] {
    std::vector<int> ports = SysTtyComPorts();
    const std::vector<int> named = PortTableComPorts();
    ports.insert(ports.end(), named.begin(), named.end());
    return ports;
  };
  return enumerator;
}

// The numbers given to USB devices by earlier scans, so a cable that is pulled and plugged
// back in on the same device path gets its number back.
std::mutex numberedLock;
std::map<std::string, int>& Numbered() {
  static std::map<std::string, int> numbered;
  return numbered;
}

bool HasPortBehind(const std::filesystem::path& entry) {
  std::error_code ec;
  if (!std::filesystem::exists(entry / "device", ec)) return false;
  // A legacy UART slot the kernel reserves without hardware has the port type 0.
  std::ifstream type(entry / "type");
  int value = -1;
  // A missing or unreadable type file still counts as a port, since the device entry exists.
  if (type >> value) return value != 0;
  return true;
}

} // namespace

PortEnumerator SetPortEnumerator(PortEnumerator enumerator) {
  std::lock_guard<std::mutex> hold(enumeratorLock);
  std::swap(Enumerator(), enumerator);
  return enumerator;
}

std::vector<int> SysTtyComPorts(const std::string& ttyFolder, const std::string& deviceFolder) {
  namespace fs = std::filesystem;
  static const std::regex uart("ttyS([0-9]+)");
  static const std::regex usb("tty(USB|ACM)[0-9]+");
  std::vector<int> ports;
  std::vector<std::string> usbPaths;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(ttyFolder, ec)) {
    const std::string name = entry.path().filename().string();
    std::smatch m;
    if (std::regex_match(name, m, uart)) {
      if (!HasPortBehind(entry.path())) continue;
      const long k = std::stol(m[1].str());
      if (k >= 0 && k < 300) ports.push_back(int(k) + 1);
    } else if (std::regex_match(name, usb) && fs::exists(entry.path() / "device", ec)) {
      usbPaths.push_back(deviceFolder + "/" + name);
    }
  }
  // Directory order is arbitrary; sorting makes new devices take their numbers in path order.
  std::sort(usbPaths.begin(), usbPaths.end());
  std::lock_guard<std::mutex> hold(numberedLock);
  auto taken = [&](int n) { return std::find(ports.begin(), ports.end(), n) != ports.end(); };
  for (const std::string& path : usbPaths) {
    int number = 0;
    auto known = Numbered().find(path);
    // The remembered number holds only while the port table still maps it to this path. Otherwise
    // the table is searched, and last a number from 33 up is taken whose entry is empty or still
    // the default ttyS path.
    if (known != Numbered().end() && ComPortDevicePath(known->second) == path)
      number = known->second;
    for (int n = 1; n <= 300 && number == 0; ++n)
      if (ComPortDevicePath(n) == path) number = n;
    for (int n = 33; n <= 300 && number == 0; ++n) {
      if (taken(n)) continue;
      const std::string at = ComPortDevicePath(n);
      if (at == "/dev/ttyS" + std::to_string(n - 1) || at.empty()) number = n;
    }
    // A number already in this list is not given twice; the device is left out.
    if (number == 0 || taken(number)) continue;
    SetComPortDevice(number, path);
    Numbered()[path] = number;
    ports.push_back(number);
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

std::vector<int> ScanComPorts() {
  PortEnumerator enumerator;
  {
    std::lock_guard<std::mutex> hold(enumeratorLock);
    // Copied so that the enumerator runs without the lock held.
    enumerator = Enumerator();
  }
  std::vector<int> ports = enumerator ? enumerator() : std::vector<int>{};
  std::erase_if(ports, [](int n) { return n < 1 || n > 300; });
  std::sort(ports.begin(), ports.end());
  // unique drops only neighbouring duplicates, so the sort must come first; the cut to 20 then
  // keeps the lowest numbers.
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  if (ports.size() > 20) ports.resize(20);
  return ports;
}

// For current {1, 33} and previous {1} the result is 32, the index of COM 33.
int FindNewPort(const std::vector<int>& current, const std::vector<int>& previous) {
  for (int n : current)
    if (std::find(previous.begin(), previous.end(), n) == previous.end()) return n - 1;
  return -1;
}

bool AutoComState::Step() {
  auto scan = [this] {
    previous = std::move(current);
    current = ScanComPorts();
  };
  switch (state) {
  case 0:
    // The first scan only sets the baseline; compared with the empty list, every port would look
    // new.
    scan();
    state = 1;
    return false;
  case 1:
  case 3: {
    scan();
    // Scans hold no duplicates, so a longer list must contain a new number and FindNewPort cannot
    // return -1 here.
    if (current.size() > previous.size()) {
      found = FindNewPort(current, previous);
      state = 4;
      return true;
    }
    // A shorter list means a port went away, which moves on to the request to plug in; state 3
    // then waits for growth.
    if (state == 1 && current.size() < previous.size()) state = 2;
    return false;
  }
  case 2:
    label = "please insert the USB cable and wait a few seconds";
    if (runPendingCalls) runPendingCalls();
    state = 3;
    return false;
  default:
    return false;
  }
}
