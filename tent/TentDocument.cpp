/*
 * Carries the tent between its file and the design window. Opening takes two steps: ReadTentPath
 * loads the file, and TentOpened then sets the scroll bars from the tent's angles. A changed tent
 * shows only after the view is rebuilt and then repainted, so the functions keep that order.
 */
#include "tent/TentDocument.h"

#include "core/Filing.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/GL.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"

const char* const TentFileFilter = "Zera (*.TNT)|*.TNT";
const char* const TentUntitledName = "untitled.tnt";

namespace {

void Repaint() {
  // The hook may be unset, so it is tested before the call.
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

} // namespace

bool ReadTentPath(const std::string& path) {
  SetTentFileName(path);
  if (!ResetFileChecked(TentFileName(), false)) return false;
  DesignView.ready = false;
  ErasePanels();
  TentStatus.untitled = 0;
  TentStatus.modified = 0;
  const bool read = ReadTentFile();
  CloseBinFile();
  // Set again whether or not the read worked, because the failure path below rebuilds and repaints
  // the view.
  DesignView.ready = true;
  if (read) return true;
  NewDefaultTent();
  SetWindowTitle("untitled");
  RebuildView();
  Repaint();
  return false;
}

void TentOpened(const std::string& path) {
  DesignView.vScroll.Position = Tent.viewAngles[0];
  DesignView.hScroll.Position = Tent.viewAngles[1];
  DesignView.tScroll.Position = Tent.viewAngles[2];
  UpdateLightVector();
  RebuildView();
  SetWindowTitle(NamePart(path));
  Repaint();
}

bool WriteTentPath(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  const bool written = WriteTentFile();
  CloseBinFile();
  // A tent that did not reach the disk whole stays modified, so the close still asks.
  return written && FileError == 0;
}

void ShowDefaultTent() {
  NewDefaultTent();
  SetWindowTitle(TentUntitledName);
  RebuildView();
  Repaint();
}

void NewTentDesign() {
  ErasePanels();
  NewDefaultTent();
  RebuildView();
  SetWindowCaption(TentUntitledName);
  Repaint();
}
