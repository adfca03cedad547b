#include "programs/design/DesignStartup.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include "core/ControlPt.h"
#include "core/DisplayPrefsForms.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignWindow.h"
#include "design/DesignWindowForm.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/SplashForms.h"
#include "layout/DesignReports.h"
#include "layout/NestForms.h"
#include "layout/PanelsToNest.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PicConnect.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestStartup.h"
#include "nesting/PlotMenu.h"
#include "nesting/korvidScreen.h"
#include "nesting/korvidScreenForm.h"
#include "panels/NestList.h"
#include "panels/RWPanel.h"
#include "panels/dxf/DXFPrefs.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Ui.h"
#include "plotting/NestExport.h"
#include "plotting/PlotDialog.h"
#include "plotting/PlotFrame.h"
#include "plotting/RedoPlot.h"
#include "plotting/TolvenrandOffsets.h"
#include "sail/ProgramVariants.h"
#include "shape_editor/fit.h"
#include "shape_editor/fitForm.h"

namespace {

// The windows of the program, the design window first so that it is the main window; the
// others that exist are made on first use by their own units. The hooks through which the
// lower folders reach their forms are set in the same order, before any setting is read.
void CreateWindows(const DesignProgram& program) {
  viewScreen();
  if (program.createWindows) program.createWindows();
  CreateNestForm();
  korvidForm();
  ColorPrefDia();
  ViewPrefDia();
  VivoraZivezDia();
  RedoroVuvuz();
  InstallDXFImportDialogs();
  InstallShapeEditorCommands();
  InstallPlotMenu();
  InstallRedoPlotDialog();
  InstallPlotDialog();
  InstallOffsetsReport();
  InstallNestExports();
}

// The start routine: the program's state, then its settings.
void StartDesignProgram(const DesignProgram& program) {
  InitDataFolder();
  if (program.prepareModel) program.prepareModel();
  DefaultPrefs();
  InitGlobals();
  ResetPicState();
  InitCarrDrive();
  ViewStartup();
  if (program.resetModel) program.resetModel();
  ControlPtEditorStartup();
  InitPlotFrames();
  InitNestList();
  ClearDocStatus(NestDocStatus);

  ReadWritePrefsFile(true);
  ReadWriteCutListFile(true);
  ReadWriteFabricFile(true);
  CheckPrefs();
  if (program.colourReset) program.colourReset();
  SkewAdjustTableLength(true);
  if (program.finishStart) program.finishStart();
}

void Maximise(QWidget& window) {
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// The windows that were closed maximised open so again; the fitting window always does, as
// its graphs want the whole screen.
void RestoreMaximisedWindows(const DesignProgram& program) {
  TviewScreen& main = viewScreen();
  if (FullScreenStart.get()) {
    const platform::ScreenRect area = platform::WorkArea();
    main.move(area.left + (area.Width() - main.width()) / 2,
              area.top + (area.Height() - main.height()) / 2);
    Maximise(main);
  }
  for (const MaximisedAtStart& m : program.maximised)
    if (!m.closedMaximised || m.closedMaximised->get()) Maximise(m.window());
  Maximise(fitshap());
}

} // namespace

void DesignStartup(const DesignProgram& program, const std::vector<std::string>& arguments) {
  // The program's versions of the shared design routines, before any window exists.
  ProgramVariants versions;
  if (program.fillVersions) program.fillVersions(versions);
  InstallProgramVariants(versions);
  if (program.links) program.links();
  KorvidIsMainWindow = false;
  platform::SetHintPauses(100, 20000);
  CreateWindows(program);
  QApplication::setApplicationDisplayName(QString::fromStdString(program.name));
  DesignProgramTitle = program.name;
  DialogFont.name = "Calibri";

  ShowSplash();
  StartDesignProgram(program);
  SetSplashStage("4");
  DelayHundredths(40);

  RestoreMaximisedWindows(program);
  if (program.yorvFollowsDiagnostics && DebugOn()) KorvidMenu("Yorv").visible = true;
  KorvidControlsChanged();

  // The nesting window sits above the design folders: it is reached through these.
  // Shown with new panels, it comes to the front even when it stood behind the design window,
  // once the command is done: the dialogs the command shows on the way give the focus back
  // to the window they were opened from.
  NestHandOver.show = [] {
    Tkorvid& k = korvidForm();
    k.show();
    QTimer::singleShot(0, &k, [&k] {
      k.raise();
      k.activateWindow();
    });
  };
  DesignWindowHost.askSaveNests = [] { return AskSaveNests(true); };
  ReportLink.nestSection = BugReportNest;
  ReportLink.setNestReady = [](bool ready) { Korvid.paintReady = ready ? 1 : 0; };
  viewScreen().startFile = arguments.empty() ? std::string() : arguments.front();
}

int RunDesignProgram(const DesignProgram& program, int argc, char** argv) {
  SetFloatingPointControl();
  platform::Application app(argc, argv);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  DesignStartup(program, arguments);
  viewScreen().show();
  return app.exec();
}
