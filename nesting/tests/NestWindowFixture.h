#pragma once
// The nesting window's logic without its form, as the window tests share it: the window's
// host and event handlers, the preference and fabric records and the view are put back after
// each test; a fabric 1000 mm wide without gap; on request the data files in a folder of the
// test's own. A test sets its own settings in SetUp and then calls CreateWindow().
// Include it before any Qt header: the undo ring has a field named like one of Qt's keywords.
#include "nesting/NestUndo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefNesting.h"
#include "core/PrefRecord.h"
#include "nesting/NestDocuments.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/RWPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/PanelBuilders.h"

class NestWindowFixture : public ::testing::Test {
protected:
  void SetUp() override {
    savedHost_ = GetKorvidHost();
    SetKorvidHost(nullptr);
    savedEvents_ = KorvidEventHandlers;
    NestList = nullptr;
    FabricWidth.set(1000);
    PanelGap.set(0);
    FabricStartMode.set(0);
    ClearDocStatus(NestDocStatus);
    NestBackupPending = false;
  }
  void TearDown() override {
    ClearAllNestUndo();
    KillPanelList(NestList);
    NestView = ViewRec{};
    NestDrawingArea = EmptyRect;
    NestDirtyRect = EmptyRect;
    NestFitMode = false;
    NestSquashFactor = 1;
    ClearDocStatus(NestDocStatus);
    NestBackupPending = false;
    InitKorvidLayout();
    KorvidEventHandlers = savedEvents_;
    SetKorvidHost(savedHost_);
    if (!folder_.empty()) SetDataFolderForTest("", "");
  }

  static void CreateWindow() {
    InitKorvidLayout();
    KorvidFormCreate();
  }
  // The data folder (and the fixed data folder) become `folder`, emptied.
  void UseFolder(const std::filesystem::path& folder) {
    folder_ = folder;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetDataFolderForTest(folder_.string(), folder_.string());
  }
  // The data folder becomes `folder`, emptied, with the fixed data folder "home" inside it.
  std::string UseFolderWithHome(const std::filesystem::path& folder) {
    folder_ = folder;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "home");
    SetDataFolderForTest(folder_.string(), (folder_ / "home").string());
    return folder_.string();
  }
  // A folder named by `prefix` and the test's name in the test output folder.
  static std::filesystem::path OwnFolder(const std::string& prefix) {
    return std::filesystem::absolute(uitest::TestOutputDir()) /
           (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  static Panel2D* Square(double x, double y, double side) {
    return testsupport::NestRectangle(x, y, side, side);
  }
  // A rectangle cut from the fabric as it is set now.
  static Panel2D* Rect(double x, double y, double w, double h) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->fabricWidth = FabricWidth.get();
    return testsupport::AddToNest(p);
  }
  // The nest as a load shows it (fit mode, squash 1, the view fitted), painted when asked,
  // its first state in the undo ring.
  static void ShowAsLoaded(bool paint) {
    NestFitMode = true;
    NestSquashFactor = 1;
    LayoutDrawingArea();
    CalcNestViewScale();
    FitNestView();
    CalcAllPanel2DPolyPoints();
    if (paint) KorvidFormPaint({0, 0, Korvid.ClientWidth - 1, Korvid.ClientHeight - 1});
    ClearNestUndo();
    PushNestUndo();
  }

  std::filesystem::path folder_;
  KorvidHost* savedHost_ = nullptr;
  KorvidEvents savedEvents_;
};
