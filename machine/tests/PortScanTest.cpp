/*
 * Checks how serial ports are found and how the user picks one, by hand or by replugging a cable.
 * The lower tests build a fake sysfs tree or name devices in the port table; the upper ones
 * replace the port enumerator with scripted lists and drive the auto-detection and the two dialogs
 * on top of it. Port numbers count from 1, while stored and found indexes are the number less one.
 * The port table, the enumerator and the idle handler are global, so tests that change them undo
 * it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "machine/link/ComPort.h"
#include "machine/link/PortScan.h"
#include "machine/setup/ComDialogForm.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

namespace fs = std::filesystem;

// Each call hands out the next scripted list; the last one repeats.
struct ScriptedPorts {
  // There must be at least one list by the time of the first scan, because the index is limited to
  // scans.size() - 1.
  std::vector<std::vector<int>> scans;
  size_t next = 0;
  PortEnumerator saved;
  explicit ScriptedPorts(std::initializer_list<std::vector<int>> s) : scans(s) {
    // The enumerator holds a pointer to this object, so the object must stay in place until the
    // destructor puts the earlier enumerator back.
    saved = SetPortEnumerator([this] {
      const auto& list = scans[std::min(next, scans.size() - 1)];
      ++next;
      return list;
    });
  }
  ~ScriptedPorts() { SetPortEnumerator(saved); }
};

// A sysfs tty folder built in the test's own output folder.
struct SysTree {
  fs::path root;
  explicit SysTree(const std::string& name) {
    root = fs::path(uitest::TestOutputDir()) / name;
    // Clears what an interrupted run may have left, since old entries would be listed as ports.
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~SysTree() { fs::remove_all(root); }
  // A negative type writes no type file at all, which is a case of its own for the scan.
  void Add(const std::string& tty, bool device, int type = -1) {
    fs::create_directories(root / tty);
    if (device) fs::create_directories(root / tty / "device");
    if (type >= 0) std::ofstream(root / tty / "type") << type << "\n";
  }
};

TEST(PortScan, SysTtyListsRealDevicesOnly) {
  SysTree tree("systty");
  tree.Add("ttyS0", true, 4); // a UART with hardware: COM1
  tree.Add("ttyS1", true, 0); // a reserved slot without hardware
  tree.Add("ttyS2", true);    // no type file: taken as present
  tree.Add("ttyS5", false);   // nothing behind it
  tree.Add("tty3", true);     // a console, not a serial port
  tree.Add("ttyUSB0", true);
  tree.Add("ttyACM1", true);
  tree.Add("ttyUSB9", false);
  const std::string dev = (tree.root / "dev").string();
  // Numbers of built-in ports are the tty number plus one, so ttyS0 is 1 and ttyS2 is 3. The dev
  // folder is not created here, so the listing rests on the sysfs entries alone.
  const std::vector<int> ports = SysTtyComPorts(tree.root.string(), dev);
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0], 1);
  EXPECT_EQ(ports[1], 3);
  // The USB devices got free numbers from 33 and can be opened under them.
  EXPECT_GE(ports[2], 33);
  EXPECT_GT(ports[3], ports[2]);
  EXPECT_EQ(ComPortDevicePath(ports[2]), dev + "/ttyACM1");
  EXPECT_EQ(ComPortDevicePath(ports[3]), dev + "/ttyUSB0");
  // A second scan keeps the numbers.
  EXPECT_EQ(SysTtyComPorts(tree.root.string(), dev), ports);
  // The port table outlives the test, so the numbers given out by the scan are released again.
  SetComPortDevice(ports[2], "");
  SetComPortDevice(ports[3], "");
}

TEST(PortScan, PortTableEntryKeepsItsNumber) {
  SysTree tree("systtytable");
  tree.Add("ttyUSB0", true);
  const std::string dev = (tree.root / "dev").string();
  // The entry is made before the scan, which must then report 212 and not hand out a free number
  // from 33 up.
  SetComPortDevice(212, dev + "/ttyUSB0");
  EXPECT_EQ(SysTtyComPorts(tree.root.string(), dev), std::vector<int>{212});
  SetComPortDevice(212, "");
}

// A board the port table names (a pseudo-terminal's link, say) is listed while its device is
// there, so that the auto-detection sees it come back.
TEST(PortScan, PortTableNamesThePortsWhoseDeviceIsThere) {
  SysTree tree("systtynamed");
  const std::string dev = (tree.root / "dev").string();
  fs::create_directories(dev);
  // A plain file will do, as the listing only needs the device path to exist.
  std::ofstream(dev + "/ttyUSB0") << "";
  SetComPortDevice(211, dev + "/ttyUSB0");
  SetComPortDevice(213, dev + "/ttyUSB9"); // unplugged
  auto listed = [](int n) {
    const std::vector<int> ports = PortTableComPorts();
    return std::find(ports.begin(), ports.end(), n) != ports.end();
  };
  EXPECT_TRUE(listed(211));
  EXPECT_FALSE(listed(213));
  // Removing the file drops the port from the list although its table entry is still there.
  fs::remove(dev + "/ttyUSB0");
  EXPECT_FALSE(listed(211));
  SetComPortDevice(211, "");
  SetComPortDevice(213, "");
}

TEST(PortScan, ScanSortsAndKeepsTwenty) {
  std::vector<int> many;
  // Gives 43 numbers in falling order, 300, 293 and so on down to 6, more than the twenty that are
  // kept.
  for (int n = 300; n >= 1; n -= 7)
    many.push_back(n);
  many.push_back(0);
  many.push_back(301);
  // A second 300, so that the input also holds a duplicate.
  many.push_back(300);
  ScriptedPorts ports({many});
  const std::vector<int> scan = ScanComPorts();
  ASSERT_EQ(scan.size(), 20u);
  EXPECT_TRUE(std::is_sorted(scan.begin(), scan.end()));
  // A kept 0 would sort in front of 6, so this shows that it was thrown out.
  EXPECT_EQ(scan.front(), 6);
  // adjacent_find only sees neighbours, which is enough because the list is sorted.
  EXPECT_EQ(std::adjacent_find(scan.begin(), scan.end()), scan.end());
}

TEST(PortScan, FindNewPort) {
  // The result is an index: port 8 is new and gives 7. A port that has only gone, as in the last
  // line, gives -1.
  EXPECT_EQ(FindNewPort({1, 3, 8}, {1, 3}), 7);
  EXPECT_EQ(FindNewPort({1, 2, 3}, {1, 3}), 1);
  EXPECT_EQ(FindNewPort({1, 3}, {1, 3, 7}), -1);
}

struct AutoCase {
  const char* what;
  std::vector<std::vector<int>> scans;
  int passes; // idle passes run
  bool found; // closed with OK
  int index;  // the found index
  bool askedToInsert;
};

TEST(PortScan, AutoDetectStates) {
  // In the first case port 7 disappears, which brings the request to insert, and the later port 8
  // gives index 7. In the second, port 5 turns up while nothing was pulled and is taken at once as
  // index 4.
  const AutoCase cases[] = {
      {"pull COM7, plug COM8", {{1, 3, 7}, {1, 3}, {1, 3}, {1, 3}, {1, 3, 8}}, 8, true, 7, true},
      {"second device without pulling", {{1, 3, 7}, {1, 3, 7}, {1, 3, 5, 7}}, 5, true, 4, false},
      {"pulled but never plugged", {{1, 3, 7}, {1, 3}}, 20, false, -1, true},
      {"nothing changes", {{1, 3, 7}}, 20, false, -1, false},
  };
  for (const AutoCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPorts ports({});
    // Filled in before the first Step, as the object was made without lists.
    ports.scans = c.scans;
    AutoComState a;
    int pending = 0;
    a.runPendingCalls = [&] { ++pending; };
    EXPECT_EQ(a.label, "please remove the USB cable");
    bool closed = false;
    for (int i = 0; i < c.passes && !closed; ++i)
      closed = a.Step();
    EXPECT_EQ(closed, c.found);
    EXPECT_EQ(a.found, c.index);
    EXPECT_EQ(a.label == "please insert the USB cable and wait a few seconds", c.askedToInsert);
    // The pending calls run once, in the cases where the label changes to the insert request.
    EXPECT_EQ(pending, c.askedToInsert ? 1 : 0);
    if (closed) {
      // State 4 is the end: a further Step reports false, so the window is told to close only
      // once.
      EXPECT_EQ(a.state, 4);
      EXPECT_FALSE(a.Step());
    }
  }
}

struct ComDialog : ::testing::Test {
  void SetUp() override { uitest::ResetModalDriver(); }
  // An answer left over means that a window the test expected never opened.
  void TearDown() override { EXPECT_EQ(uitest::PendingAnswers(), 0u); }
};

TEST_F(ComDialog, ListsPortsAndStoresTheChosenIndex) {
  MachineType.set(22);
  ScriptedPorts ports({{1, 3, 7}});
  ComPortIndex.set(6); // the port the Hardware dialog names
  uitest::Answer(
      [](platform::Form& f) {
        auto& dia = static_cast<TComDia&>(f);
        ASSERT_EQ(dia.comport->count(), 3);
        EXPECT_EQ(dia.comport->itemText(0), "com1");
        EXPECT_EQ(dia.comport->itemText(1), "com3");
        EXPECT_EQ(dia.comport->itemText(2), "com7");
        EXPECT_EQ(dia.comport->currentText(), "com7");
        // Row 1 is com3, so index 2 must be stored: the port number less one, not the row.
        dia.comport->setCurrentIndex(1);
        dia.Ok->click();
      },
      "TComDia");
  EXPECT_TRUE(RunComDialog());
  EXPECT_EQ(ComPortIndex.get(), 2);
  // Set to a value the dialog would not choose itself, so that a cancelled dialog writing anything
  // would show.
  ComPortIndex.set(40);
  uitest::AnswerCancel();
  EXPECT_FALSE(RunComDialog());
  EXPECT_EQ(ComPortIndex.get(), 40);
}

// The dialog opens on the port the Hardware dialog names, also while nothing answers there (the
// machine switched off, its cable pulled), so that Ok keeps it.
TEST_F(ComDialog, OpensOnThePortTheHardwareDialogNames) {
  MachineType.set(22);
  ScriptedPorts ports({{1, 3, 7}});
  const struct {
    int index;
    std::vector<std::string> listed;
  } cases[] = {{2, {"com1", "com3", "com7"}}, {4, {"com1", "com3", "com5", "com7"}}};
  // Index 4 is com5, which the scan does not report. It is added to the list in its numeric place
  // and selected, and Ok then stores the same index again.
  for (const auto& c : cases) {
    ComPortIndex.set(c.index);
    std::vector<std::string> listed;
    std::string selected;
    uitest::Answer(
        [&](platform::Form& f) {
          auto& dia = static_cast<TComDia&>(f);
          for (int i = 0; i < dia.comport->count(); ++i)
            listed.push_back(dia.comport->itemText(i).toStdString());
          selected = dia.comport->currentText().toStdString();
          dia.Ok->click();
        },
        "TComDia");
    EXPECT_TRUE(RunComDialog());
    EXPECT_EQ(c.listed, listed);
    EXPECT_EQ("com" + std::to_string(c.index + 1), selected);
    EXPECT_EQ(c.index, ComPortIndex.get());
  }
}

TEST_F(ComDialog, ControlsByMachineType) {
  const struct {
    int type;
    bool hint;
    bool autoDetect;
  } cases[] = {{16, false, false}, {17, false, true}, {18, false, false}, {19, false, true},
               {20, true, true},   {22, true, true},  {23, false, false}};
  ScriptedPorts ports({{1}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    MachineType.set(uint8_t(c.type));
    // Called directly, without opening the window. The checks use isHidden because isVisible is
    // false for children of a window that is not shown.
    ComDia().FormShow();
    EXPECT_EQ(!ComDia().Label1->isHidden(), c.hint);
    EXPECT_EQ(!ComDia().Auto->isHidden(), c.autoDetect);
  }
}

TEST_F(ComDialog, AutoDetectFindsTheRepluggedCable) {
  MachineType.set(22);
  ComPortIndex.set(0);
  // Port 7 goes away and port 8 comes, as when the cable is plugged in again and the system gives
  // it another number.
  ScriptedPorts ports({{1, 3, 7}, {1, 3, 7}, {1, 3}, {1, 3}, {1, 3, 8}});
  bool sentinelRan = false;
  // Stands for the program's own handler, which auto-detection has to replace while it runs and
  // put back afterwards.
  platform::IdleHandler saved = platform::SetIdleHandler([&](bool&) { sentinelRan = true; });
  std::vector<std::string> labels;
  // Two answers are queued in the order the windows open: this one presses Auto, the next one runs
  // the detection window.
  uitest::Answer([](platform::Form& f) { static_cast<TComDia&>(f).Auto->click(); }, "TComDia");
  uitest::Answer(
      [&](platform::Form& f) {
        auto& dia = static_cast<TAutoComDia&>(f);
        labels.push_back(platform::FromQString(dia.Label1->text()));
        uitest::RunIdleUntilClosed(f, 20, 1);
        labels.push_back(platform::FromQString(dia.Label1->text()));
      },
      "TAutoComDia");
  EXPECT_TRUE(RunComDialog());
  EXPECT_EQ(ComPortIndex.get(), 7);
  ASSERT_EQ(uitest::Shown().size(), 2u);
  // The first window ends with its own result, mrAutoDetected, and the second with mrOk once the
  // port is found.
  EXPECT_EQ(uitest::Shown()[0].result, mrAutoDetected);
  EXPECT_EQ(uitest::Shown()[1].result, platform::mrOk);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"please remove the USB cable",
                                      "please insert the USB cable and wait a few seconds"}));
  // The program's idle handler is back.
  bool done = true;
  EXPECT_TRUE(platform::RunIdleHandler(done));
  EXPECT_TRUE(sentinelRan);
  platform::SetIdleHandler(saved);
}

TEST_F(ComDialog, EscDuringAutoDetectCancels) {
  MachineType.set(20);
  ComPortIndex.set(4);
  ScriptedPorts ports({{1, 3, 7}});
  // With no handler installed beforehand, the RunIdleHandler call at the end must find none, which
  // shows that the dialog took its own away.
  platform::IdleHandler saved = platform::SetIdleHandler(nullptr);
  uitest::Answer([](platform::Form& f) { static_cast<TComDia&>(f).Auto->click(); }, "TComDia");
  uitest::Answer(
      [](platform::Form& f) {
        uitest::RunIdleUntilClosed(f, 5, 1);
        // The scripted list never changes, so detection has nothing to find and the window is
        // still open after five passes.
        EXPECT_EQ(f.ModalResult(), platform::mrNone);
        static_cast<TAutoComDia&>(f).Button1->click();
      },
      "TAutoComDia");
  EXPECT_FALSE(RunComDialog());
  EXPECT_EQ(ComPortIndex.get(), 4);
  bool done = true;
  EXPECT_FALSE(platform::RunIdleHandler(done));
  platform::SetIdleHandler(saved);
}

} // namespace
