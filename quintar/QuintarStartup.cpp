#include "quintar/Quintar.h"

#include <QApplication>
#include <QScreen>

#include <initializer_list>

#include "core/ControlPt.h"
#include "core/DisplayPrefsForms.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/DesignWindow.h"
#include "design/DesignWindowForm.h"
#include "design/ProblemReport.h"
#include "design/SailVersions.h"
#include "design/Splash.h"
#include "design/SplashForms.h"
#include "layout/EyeletDiaForm.h"
#include "layout/InterfaceForms.h"
#include "layout/LayoutForms.h"
#include "layout/LayoutVariants.h"
#include "layout/NestForms.h"
#include "layout/PanelsToNest.h"
#include "layout/RadialForms.h"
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
#include "sail/BattenEditorDia.h"
#include "sail/GirthDia.h"
#include "sail/ProgramVariants.h"
#include "sail/ShapeDia.h"
#include "shape_editor/fit.h"
#include "shape_editor/fitForm.h"

namespace {

// The windows of the program, the main window first so that it is the main window; the
// others that exist are made on first use by their own units. The hooks through which the
// lower folders reach their forms are set in the same order, before any setting is read.
void CreateWindows() {
  viewScreen();
  InstallLayoutDialogs(&LayoutForms());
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
void StartDesignProgram() {
  InitDataFolder();
  InitDesignProgram();
  DefaultPrefs();
  InitGlobals();
  ResetPicState();
  InitCarrDrive();
  ViewStartup();
  ControlPtEditorStartup();
  InitPlotFrames();
  InitNestList();
  ClearDocStatus(NestDocStatus);

  ReadWritePrefsFile(true);
  ReadWriteCutListFile(true);
  ReadWriteFabricFile(true);
  CheckPrefs();
  NewVersionColourReset();
  SkewAdjustTableLength(true);
}

void Maximise(QWidget& window) {
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

// The windows that were closed maximised open so again; the shaping and fitting windows
// always do, as their graphs want the whole screen.
void RestoreMaximisedWindows() {
  TviewScreen& main = viewScreen();
  if (FullScreenStart.get()) {
    const platform::ScreenRect area = platform::WorkArea();
    main.move(area.left + (area.Width() - main.width()) / 2,
              area.top + (area.Height() - main.height()) / 2);
    Maximise(main);
  }
  if (BattenEditorMaximised.get()) Maximise(BattenEditorWindow());
  if (GirthWindowMaximised.get()) Maximise(GirthWindow());
  if (EyeletWindowMaximised.get()) Maximise(EyeDiaForm());
  if (LayoutDialogsMaximised.get())
    for (QWidget* w : std::initializer_list<QWidget*>{&RadDia(), &HorizInter(), &VertInter(),
                                                      &HorizCrossDia(), &VertMidDia()})
      Maximise(*w);
  Maximise(ShapingWindow());
  Maximise(fitshap());
}

} // namespace

void QuintarStartup(const std::vector<std::string>& arguments) {
  // The sail's versions of the shared design routines, before any window exists.
  ProgramVariants versions;
  FillSailVersions(versions);
  InstallProgramVariants(versions);
  LinkLayoutToMouldDialogs();
  KorvidIsMainWindow = false;
  platform::SetHintPauses(100, 20000);
  CreateWindows();
  QApplication::setApplicationDisplayName("Quintar");
  DialogFont.name = "Calibri";

  ShowSplash();
  StartDesignProgram();
  SetSplashStage("4");
  DelayHundredths(40);

  RestoreMaximisedWindows();
  if (DebugOn()) KorvidMenu("Yorv").visible = true;
  KorvidControlsChanged();

  // The nesting window sits above the design folders: it is reached through these.
  NestHandOver.show = [] { korvidForm().show(); };
  DesignWindowHost.askSaveNests = [] { return AskSaveNests(true); };
  ReportLink.nestSection = BugReportNest;
  ReportLink.setNestReady = [](bool ready) { Korvid.paintReady = ready ? 1 : 0; };
  viewScreen().startFile = arguments.empty() ? std::string() : arguments.front();
}

int RunQuintar(int argc, char** argv) {
  SetFloatingPointControl();
  platform::Application app(argc, argv);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  QuintarStartup(arguments);
  viewScreen().show();
  return app.exec();
}
