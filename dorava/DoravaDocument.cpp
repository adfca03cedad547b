/*
 * Carries the dorava design between its file, the global record and the design window.
 * ReadDoravaFile fills the record, and DoravaOpened then brings the scroll bars, light, caption
 * and picture into line with it. The two report functions neither open nor close a file, so the
 * caller must have one open.
 */
#include "dorava/DoravaDocument.h"

#include "core/Filing.h"
#include "core/Messages.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/GL.h"
#include "dorava/DoravaFile.h"
#include "dorava/DoravaModel.h"
#include "dorava/DoravaView.h"

const char* const DoravaFileFilter = "dorava (*.PGD)|*.PGD";
const char* const DoravaUntitledName = "untitled.pgd";

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

void SetPlainCaption(const std::string& caption) {
  DesignWindow.caption = caption;
  if (DesignWindowHost.setCaption) DesignWindowHost.setCaption(caption);
}

} // namespace

bool ReadDoravaFile(const std::string& path) {
  SetDoravaFileName(path);
  // A file that cannot be opened returns here, before the panels are erased or the flags cleared.
  if (!ResetFileChecked(DoravaFileName(), false)) return false;
  DesignView.ready = false;
  DoravaErasePanels();
  DoravaStatus.untitled = 0;
  DoravaStatus.modified = 0;
  // Kept in a variable so that the file is closed and drawing released whether or not the read
  // succeeded.
  const bool read = ReadDorava();
  CloseBinFile();
  DesignView.ready = true;
  if (read) return true;
  NewDefaultDorava();
  SetWindowTitle("untitled");
  DoravaRebuildView();
  Repaint();
  return false;
}

void DoravaOpened(const std::string& path) {
  DesignView.vScroll.Position = Dorava.viewAngles[0];
  DesignView.hScroll.Position = Dorava.viewAngles[1];
  DesignView.tScroll.Position = Dorava.viewAngles[2];
  UpdateLightVector();
  DoravaRebuildView();
  SetWindowTitle(NamePart(path));
  Repaint();
}

bool WriteDoravaFile(const std::string& path) {
  if (!RewriteFileChecked(path, false)) return false;
  const bool written = WriteDorava();
  // Closed on both outcomes, and before FileError is judged, so that an error set by then also
  // counts as a failed save.
  CloseBinFile();
  // A design that did not reach the disk whole stays modified, so the close still asks.
  return written && FileError == 0;
}

void ShowDefaultDorava() {
  NewDefaultDorava();
  SetWindowTitle(DoravaUntitledName);
  DoravaRebuildView();
  Repaint();
}

void NewDoravaDesign() {
  DoravaErasePanels();
  NewDefaultDorava();
  DoravaRebuildView();
  SetPlainCaption(DoravaUntitledName);
  Repaint();
}

void WriteReportDorava() {
  DoravaStatus.reserved = 0;
  WriteDorava();
}

bool ReadReportDorava() {
  ShowMsg("reading Dorava");
  DoravaErasePanels();
  if (!ReadDorava()) return false;
  DoravaStatus.modified = 0;
  DoravaStatus.untitled = 1;
  return true;
}
