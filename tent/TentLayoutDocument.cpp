/*
 * Connects the tent's layout files and problem-report sections to shared readers and writers
 * through the function table built at the end. Reading a reported tent erases the panels first,
 * and the status flags change only after the whole tent was read.
 */
#include "tent/TentLayoutDocument.h"

#include "core/Messages.h"
#include "design/DesignView.h"
#include "layout/LayoutFile.h"
#include "tent/TentFile.h"
#include "tent/TentModel.h"

const char* const TentLayoutOpenFilter = "panel layouts (*.TCN)|*.TCN";
const char* const TentLayoutSaveFilter = "panel layout (*.TCN)|*.TCN";
const char* const TentLayoutUntitledName = "untitled.tcn";

bool ReadTentLayout() {
  return ReadConfig(-1);
}

void WriteReportTent() {
  TentStatus.reserved = 0;
  WriteTentFile();
}

bool ReadReportTent() {
  ShowMsg("reading sail");
  ErasePanels();
  if (!ReadTentFile()) return false;
  TentStatus.modified = 0;
  TentStatus.untitled = 1;
  return true;
}

DesignReportSections TentReportSections() {
  return {.writeDesign = WriteReportTent,
          .readDesign = ReadReportTent,
          .readLayout = ReadTentLayout,
          .restoreView = nullptr,
          .patches = false,
          .pattern = false};
}
