/*
 * Supplies the plain functions around the plot options dialogs: speed limits, conversions between
 * fabric record fields and what a dialog shows, the fabric file choosers and the nesting window's
 * menu actions. The record helpers work on the record pointer they are given, so a dialog can run
 * them on its own copy. RunNestPlotOptions notes gaps, width and nest extents first, runs
 * EditPlotOptions, and only then compares and applies what has changed.
 */
#include "plotting/SpeedDialog.h"

#include <filesystem>

#include "core/FabricData.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/Units.h"
#include "machine/setup/Hardware.h"
#include "panels/Envelopes.h"
#include "panels/NestFileDialog.h"
#include "panels/NestList.h"
#include "platform/ui/Ui.h"
#include "plotting/NestWindowLink.h"
#include "plotting/PlotPrefs.h"

// A machine that is not a PIC machine keeps the full 10 to 2000. The others share the minimum of
// 10 and differ in the maximum: a CutterMkIII gets 1200, or 2000 with debug on.
void GetSpeedLimits(uint16_t& minimum, uint16_t& maximum) {
  minimum = 10;
  maximum = 2000;
  if (!IsPicMachine()) return;
  const MachineKind type = CurrentMachine();
  if (IsEarlyPlotter(type) || IsPlexoFamily(type))
    maximum = DebugOn() ? 1000 : 800;
  else if (type == MachineKind::CutterMkIII)
    maximum = DebugOn() ? 2000 : 1200;
  else
    maximum = 1200;
}

std::string FabricCommentText(const uint8_t* record) {
  return FabricComment1.get(record) + FabricComment2.get(record) + FabricComment3.get(record) +
         FabricComment4.get(record);
}

void SetFabricCommentText(uint8_t* record, const std::string& text) {
  const fabric::StringField<255> parts[] = {FabricComment1, FabricComment2, FabricComment3,
                                            FabricComment4};
  for (int i = 0; i < 4; ++i) {
    // A text of 600 characters fills parts 0 and 1, puts the last 90 in part 2 and empties part 3.
    // Text from position 1020 on is not stored here.
    size_t from = static_cast<size_t>(i) * 255;
    // The comparison keeps substr from throwing when from lies past the end, and the empty string
    // clears what a longer comment left behind.
    parts[i].set(record, from < text.size() ? text.substr(from, 255) : std::string());
  }
}

int ShownAccelIndex(const uint8_t* record) {
  // Step 1 with half 1 gives index 3.
  int index = 2 * AccelStep.get(record) + AccelHalf.get(record);
  return index > 4 ? 0 : index;
}

int ShownStopRate(const uint8_t* record) {
  int rate = StopRate.get(record);
  return rate > 2 ? 0 : rate;
}

std::string FabricComment5Text(const uint8_t* record) {
  return FabricCommentText(record) + FabricComment5.get(record);
}

bool SetFabricComment5(uint8_t* record, const std::string& text) {
  constexpr size_t room = 5 * 255;
  // With room for 1275 characters, a text of 1300 is refused as 25 too many.
  if (text.size() > room) {
    ShowMsg("sorry there are " + std::to_string(text.size() - room) +
            " too many characters in comments");
    return false;
  }
  SetFabricCommentText(record, text.substr(0, 4 * 255));
  FabricComment5.set(record, text.size() > 4 * 255 ? text.substr(4 * 255) : std::string());
  return true;
}

namespace {

const char* const FabricFilter = "Fabric (*.PST)|*.PST";

bool FolderExists(const std::filesystem::path& folder) {
  // The error_code form returns false on a file system error instead of throwing.
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

} // namespace

std::string AskFabricFileToOpen() {
  NestFileDialog d;
  d.name = "FabricOpenDialog";
  d.title = "Fabric";
  d.filter = FabricFilter;
  d.mustExist = true;
  std::filesystem::path current(FabricFileName.get());
  std::error_code ec;
  if (std::filesystem::is_regular_file(current, ec)) {
    d.fileName = current.string();
  } else {
    d.initialDir =
        FolderExists(current.parent_path()) ? current.parent_path().string() : DataFolder();
  }
  return RunNestFileDialog(d) ? d.fileName : std::string();
}

std::string AskFabricFileToSave() {
  NestFileDialog d;
  d.name = "FabricSaveDialog";
  d.filter = FabricFilter;
  d.defaultExt = "PST";
  d.save = true;
  std::filesystem::path current(FabricFileName.get());
  if (FolderExists(current.parent_path())) {
    d.initialDir = current.parent_path().string();
    d.fileName = current.filename().string();
  } else {
    d.initialDir = DataFolder();
  }
  return RunNestFileDialog(d) ? d.fileName : std::string();
}

void WindowPrefClick() {
  RunUntilSaved([] {
    if (!RunWinPrefDialog()) return false;
    RefreshPlotNestWindow();
    return true;
  });
}

void PlotPref1Click() {
  RunUntilSaved(RunPlotPrefDialog);
}

void RunNestPlotOptions() {
  // Both gaps are read before Fabric1078 is cleared. An old value of 5 therefore differs from 0
  // further down and brings up the recompact question even when PanelGap stayed the same.
  const double horizontalGap = Fabric1078.get(), envelopeGap = PanelGap.get();
  const double width = FabricWidth.get();
  // The older gap works only along the fabric; the envelope gap has taken its place.
  Fabric1078.set(0);
  double yMin = 0, yMax = 0, height = 0;
  GetNestWidthExtents(yMin, yMax, height);
  if (!EditPlotOptions()) return;
  if (FabricWidth.get() != width) {
    platform::ScreenPoint mouse = platform::MousePos();
    std::string shown = LengthToText(FabricWidth.get(), 0);
    if (MessageBoxAt("Use new fabric width: " + shown + "?", false, true, 7, mouse.y, mouse.x) ==
        platform::mrYes) {
      if (PlotNestWindow.applyFabricWidth)
        PlotNestWindow.applyFabricWidth(yMax, yMin, width);
      else
        ApplyFabricWidth(yMax, yMin);
    } else {
      // EditPlotOptions has already saved the record, so a refused width is put back and the file
      // written again.
      FabricWidth.set(width);
      ReadWriteFabricFile(false);
    }
  }
  if (!NestList) return;
  if (PanelGap.get() != envelopeGap) UpdateAllPanelEnvelopes();
  if (Fabric1078.get() != horizontalGap || PanelGap.get() != envelopeGap) {
    platform::ScreenPoint mouse = platform::MousePos();
    if (MessageBoxAt("\"Gap between Panels\" has changed, do you want to recompact?", false, true,
                     7, mouse.y, mouse.x) == platform::mrYes)
      if (PlotNestWindow.compact) PlotNestWindow.compact();
  }
}
