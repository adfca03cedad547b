/*
 * Joins the spinnaker to the design window's document commands by filling a DesignDocument with
 * callbacks. Opening runs in two steps: ReadSpinFile replaces the model, then SpinOpened brings
 * the scroll bars, light, patches and caption into line with it. Both steps, like the new-design
 * paths, work on the shared Spinnaker, SpinState and DesignView, so their order matters.
 */
#include "spinnaker/SpinDocument.h"

#include "core/Filing.h"
#include "core/PrefFiles.h"
#include "design/DesignMenus.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/patches/Patches.h"
#include "sail/LayoutState.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinLayoutBuild.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinView.h"

const char* const SpinOpenFilter = "spinnakers (*.SPN)|*.SPN";
const char* const SpinSaveFilter = "spinnaker (*.SPN)|*.SPN";

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

void SetSpinPath(const std::string& path) {
  // Longer paths are cut: of 300 characters the first 255 are kept, and the model and the
  // preference slot hold the same cut text.
  SpinFileName = path.substr(0, 255);
  DocPathSlot(SpinPathKind).set(SpinFileName);
}

// A new default spinnaker fitted to its luff and shown.
void FitNewSpinnaker() {
  // The curves must be prepared before the fit uses them, and the view is rebuilt last so that it
  // shows the fitted shape.
  KillSpinSplines();
  NewSpinnaker();
  PrepareSpinSplines();
  ScaleSpinnaker();
  SpinRebuildView();
}

} // namespace

DesignDocument SpinDesignDocument() {
  DesignDocument d;
  d.kind = "spinnaker";
  d.question = "save sail : ";
  d.extensions = {".SPN"};
  d.openFilter = SpinOpenFilter;
  d.saveFilter = SpinSaveFilter;
  d.defaultExt = "spn";
  d.openDialog = "OpenSail";
  d.saveDialog = "SaveSail";
  d.untitledName = "untitled.spn";
  d.path = [] { return SpinFileName; };
  d.setPath = SetSpinPath;
  // Returned by reference, so that what the window changes lands in SpinState itself.
  d.status = []() -> DocStatus& { return SpinState.docStatus; };
  d.read = ReadSpinFile;
  d.write = WriteSpinFile;
  d.opened = SpinOpened;
  d.saved = [](const std::string& path) { SetWindowTitle(NamePart(path)); };
  // The comment windows beside the dialogs read the files' comments as design files.
  designmenus::DesignFileComments(d, ".SPN", []() -> std::string& { return Spinnaker.comment; });
  return d;
}

DesignDocument SpinLayoutDocument() {
  LayoutFileKind k;
  k.extension = ".SCN";
  k.openFilter = "panel layouts (*.SCN)|*.SCN";
  k.saveFilter = "panel layout (*.SCN)|*.SCN";
  k.defaultExt = "scn";
  k.untitledName = "untitled.scn";
  k.pathSlot = SpinLayoutPathKind;
  k.opened = [](const std::string&) { ApplyLayout(Layout.layoutCode); };
  return LayoutFileDocument(k);
}

bool ReadSpinFile(const std::string& path) {
  // A file that cannot be opened returns here before anything is touched, so the current design
  // stays.
  if (!ResetFileChecked(path, false)) return false;
  DesignView.ready = false;
  SpinErasePanels();
  KillSpinSplines();
  SpinState.docStatus.untitled = 0;
  SpinState.docStatus.modified = 0;
  // Survives an accepted read, because the trial fit inside ReadSpin puts SpinState back as it
  // found it.
  SpinState.rescaleNeeded = true;
  const bool read = ReadSpin();
  CloseBinFile();
  if (!read) {
    FitNewSpinnaker();
    SetWindowTitle("untitled");
    Repaint();
  }
  DesignView.ready = true;
  return read;
}

void SpinOpened(const std::string& path) {
  DesignView.ready = false;
  DesignView.vScroll.Position = Spinnaker.viewRotation[0];
  DesignView.hScroll.Position = Spinnaker.viewRotation[1];
  DesignView.tScroll.Position = Spinnaker.viewRotation[2];
  // The light comes from where the file's stored views left it.
  UpdateLightVector();
  AskKeepPatches();
  SpinRebuildView();
  RebuildPatches();
  SetWindowTitle(NamePart(path));
  DesignView.ready = true;
  Repaint();
}

bool WriteSpinFile(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  // SaveSpin, unlike WriteSpin, refuses a spinnaker the reader would reject. The file is closed
  // before FileError is tested, so an error raised by the close counts too.
  const bool written = SaveSpin();
  CloseBinFile();
  // A spinnaker that did not reach the disk whole stays modified, so the close still asks.
  return written && FileError == 0;
}

void ShowDefaultSpinnaker() {
  FitNewSpinnaker();
  SetWindowTitle("untitled");
  Repaint();
}

void NewSpinDesign() {
  SpinErasePanels();
  KillSpinSplines();
  NewSpinnaker();
  AskKeepPatches();
  PrepareSpinSplines();
  ScaleSpinnaker();
  SpinRebuildView();
  RebuildPatches();
  // Set after ScaleSpinnaker, since a fit that succeeds leaves this flag cleared.
  SpinState.rescaleNeeded = true;
  SetWindowCaption("untitled");
  ShowDesignStatus();
  Repaint();
}
