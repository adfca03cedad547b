#pragma once
// What the writer tests share: settings from their defaults, a recording serial plotter, a
// fresh folder for files, and a way to run the outside readers our output is fed to.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/maths.h"
#include "machine/link/LegacyUart.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "plotting/WriterPort.h"

class WriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    DefaultFabric();
    ScreenPlotOnly.set(0);
    screenOnly_ = ScreenOnlyFlag;
    ScreenOnlyFlag = 0;
    WriteComments.set(0);
    KnifeActiveFlag.set(0);
    FabricWidthMirror.set(0);
    VacuumOption.set(0);
    ComPortIndex.set(0);
    XScale.set(1);
    YScale.set(1);
    FabricWidth.set(1000);
    PenDelay.set(0);
    RotaryDelay.set(0);
    SetJobStateWord(0);
    previous = SetUartDevice(std::move(owned));
  }
  void TearDown() override {
    // A test of the screen plot leaves the flag set; the tests of other suites find it as
    // they left it.
    ScreenOnlyFlag = screenOnly_;
    SetUartDevice(std::move(previous));
    PlotterReadyTimeout = 1000;
    OperatorStopRequest = 0;
    SetJobStateWord(0);
  }

  // The port and line control of the last set-up, as "base:line control".
  std::string LineSetup() const {
    std::string s;
    for (const FakeUart::Write& w : fake->writes)
      if (w.reg == 3 && !(w.value & 0x80))
        s = std::to_string(w.base) + ":" + std::to_string(w.value);
    return s;
  }
  // The values written to the modem control register.
  std::string ModemControl() const {
    std::string s;
    for (const FakeUart::Write& w : fake->writes)
      if (w.reg == 4) s += std::to_string(w.value) + " ";
    return s;
  }

  // A fresh folder of this test's own.
  std::filesystem::path Folder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(uitest::TestOutputDir()) /
                                (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
  }

  std::unique_ptr<UartDevice> owned = std::make_unique<FakeUart>();
  FakeUart* fake = static_cast<FakeUart*>(owned.get());
  std::string& sent = fake->sent;
  std::unique_ptr<UartDevice> previous;
  uint8_t screenOnly_ = 0;
};

inline std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs a command and gives what it printed; the exit status goes to `status`.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) {
    status = -1;
    return out;
  }
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, f))
    out.append(buf, n);
  status = pclose(f);
  return out;
}

inline const std::string TestsDir = platform::testing::SourcePath("plotting/tests/");

// The G-code program decoded by the npm reader gcode-toolpath: one line a motion, "L ax ay
// bx by" for a line, "A"/"C" (anticlockwise/clockwise) "ax ay bx by cx cy" for an arc.
// `status` is the reader's exit status; the program is written into `dir`.
inline std::string DecodeGcode(const std::string& program, const std::filesystem::path& dir,
                               int& status) {
  const std::string reader = TestsDir + "node_modules/gcode-toolpath";
  if (!std::filesystem::exists(reader + "/package.json")) {
    status = -1;
    return "gcode-toolpath missing: run scripts/setup";
  }
  std::ofstream(dir / "nest.nc", std::ios::binary) << program;
  std::ofstream(dir / "decode.js") << R"(
const Toolpath = require(process.argv[2]);
const fs = require('fs');
const out = [];
const tp = new Toolpath({
  addLine: (m, a, b) => out.push(['L', a.x, a.y, b.x, b.y].join(' ')),
  addArcCurve: (m, a, b, c) =>
    out.push([m.motion === 'G2' ? 'C' : 'A', a.x, a.y, b.x, b.y, c.x, c.y].join(' ')),
});
tp.loadFromString(fs.readFileSync(process.argv[3], 'latin1'), (err) => {
  if (err) { console.error(err); process.exit(2); }
  console.log(out.join('\n'));
});
)";
  return RunCommand("node '" + (dir / "decode.js").string() + "' '" + reader + "' '" +
                        (dir / "nest.nc").string() + "'",
                    status);
}

// ezdxf's audit of a DXF file (dxf_audit.py): its exit status, the errors it found and the
// extents of the model space; `out` is what it printed.
struct DxfAudit {
  int status = -1;
  int errors = -1;
  RealRect box{};
  std::string out;
};
inline DxfAudit AuditDxf(const std::filesystem::path& file) {
  DxfAudit a;
  a.out = RunCommand("/usr/bin/python3 '" + TestsDir + "dxf_audit.py' '" + file.string() + "' 2>&1",
                     a.status);
  std::istringstream in(a.out);
  in >> a.errors >> a.box.xMin >> a.box.yMin >> a.box.xMax >> a.box.yMax;
  return a;
}

// hp2xx's reading of an HP-GL program (written into `dir`): its exit status, how many
// coordinate ranges it reported, the last of them and its count of unexpected events.
struct Hp2xxReading {
  int status = -1;
  int ranges = 0;
  int unexpected = -1;
  RealRect range{};
  std::string log;
};
inline Hp2xxReading ReadWithHp2xx(const std::string& program, const std::filesystem::path& dir) {
  Hp2xxReading r;
  const std::filesystem::path file = dir / "job.hpgl";
  std::ofstream(file, std::ios::binary) << program;
  r.log =
      RunCommand("hp2xx -m hpgl -f /dev/null '" + file.string() + "' 2>&1 </dev/null", r.status);
  std::istringstream lines(r.log);
  for (std::string line; std::getline(lines, line);) {
    if (std::sscanf(line.c_str(), "Coordinate range: (%lf, %lf) ... (%lf, %lf)", &r.range.xMin,
                    &r.range.yMin, &r.range.xMax, &r.range.yMax) == 4)
      ++r.ranges;
    std::sscanf(line.c_str(), "Unexpected event(s): %d", &r.unexpected);
  }
  return r;
}
