/*
 * Brings the cutting program up in a fixed order and then runs its message loop. RunTolvenrand
 * builds the application object first, because the windows that TolvenrandStartup creates need it.
 * The start-up sets program-wide globals, creates the windows, fills in defaults and then reads
 * the stored files over them. The nesting window is shown only after the start-up has returned,
 * with the splash closed and the settings in place.
 */
#include "programs/tolvenrand/Tolvenrand.h"

#include <QApplication>

#include "core/ControlPt.h"
#include "core/DisplayPrefsForms.h"
#include "core/FabricData.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/View.h"
#include "design/Splash.h"
#include "design/SplashForms.h"
#include "machine/link/ComPort.h"
#include "machine/setup/DigitiseDiaForm.h"
#include "nesting/DeveloperMenu.h"
#include "nesting/PlotMenu.h"
#include "nesting/korvidScreen.h"
#include "nesting/korvidScreenForm.h"
#include "panels/NestList.h"
#include "panels/PanelDialogsForm.h"
#include "panels/RWPanel.h"
#include "panels/dxf/DXFPrefs.h"
#include "panels/import/PltReadingForm.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hints.h"
#include "plotting/NestExport.h"
#include "plotting/PlotDialog.h"
#include "plotting/PlotStart.h"
#include "plotting/RedoPlot.h"
#include "plotting/SpeedDialog.h"
#include "plotting/TolvenrandOffsets.h"
#include "shape_editor/FitShap2.h"
#include "shape_editor/fit.h"
#include "shape_editor/fitForm.h"

namespace {

// Every window of the program that exists, created in the program's order; the nesting
// window first, so that it is the main window.
void CreateWindows() {
  // The returned references are dropped: these calls are made only for the window each one brings
  // into being.
  korvidForm();
  DisplayKIVWarn();
  RotateDia();
  FabricWidthDia();
  PanelXY();
  myMessD();
  ColorPrefDia();
  CheckPrefD();
  VivoraZivezDia();
  RedoroVuvuz();
  ViewPrefDia();
  pltReading();
  GetString();
  GetReal();
  AddToNestingDia();
  // The DXF import asks its layer preview and preferences through these.
  InstallDXFImportDialogs();
  fitshap();
  RadiusDia();
  InstallShapeEditorCommands();
  InstallPlotMenu();
  InstallRedoPlotDialog();
  InstallPlotDialog();
  InstallOffsetsReport();
  InstallNestExports();
  // The developer preset's editor options.
  DeveloperPresetEditorHook = [] {
    // Runs when the hook is called, not during start-up.
    ShapeEditor.useLastPenStyle = true;
    ShapeEditor.ctrlRequired = false;
  };
}

} // namespace

void TolvenrandStartup(const std::vector<std::string>& arguments) {
  KorvidIsMainWindow = true;
  KorvidCommandLine = arguments;
  platform::SetHintPauses(100, 20000);
  // Holds only until the preferences are read; ShowHints then decides.
  platform::SetHintsShown(true);
  CreateWindows();
  QApplication::setApplicationDisplayName("Tolvenrand");
  DialogFont.name = "Calibri";

  RedoroVuvuz().Label1->setText(QString());
  ShowSplash();

  InitDataFolder();
  InitGlobals();
  // Must come before ReadWritePrefsFile, or the defaults would overwrite what the user stored.
  DefaultPrefs();
  ControlPtEditorStartup();
  InitNestList();
  ViewStartup();

  ReadWritePrefsFile(true);
  platform::SetHintsShown(ShowHints.get() != 0);
  ReadWriteCutListFile(true);
  ReadWriteFabricFile(true);

  SetSplashStage("4");
  // Holds the splash for 40 hundredths, 0.4 seconds.
  DelayHundredths(40);

  ClearDocStatus(NestDocStatus);
  CheckPrefs();
  NewVersionColourReset();
  CheckFabric();
  if (DebugOn()) KorvidMenu("Yorv").visible = true;
  KorvidMenu("Vazo").visible = true;
  // Called after both visible flags are set, so that it takes in their new values.
  KorvidControlsChanged();
  // The shaping and digitiser windows open maximised whenever they are shown.
  MaximizeForm(fitshap());
  MaximizeForm(Encoder());
  CloseSplash();
}

int RunTolvenrand(int argc, char** argv) {
  SetFloatingPointControl();
  platform::Application app(argc, argv);
  std::vector<std::string> arguments;
  // Starts at 1 to skip the program's name: an argc of 3 gives two arguments, an argc of 1 an
  // empty list.
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  TolvenrandStartup(arguments);
  korvidForm().show();
  return app.exec();
}
