#include "spinnaker/SpinProblemReport.h"

#include "core/Filing.h"
#include "core/Messages.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/ProblemReport.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"

namespace {

int ReadReportSpinnaker() {
  ShowMsg("reading sail");
  ErasePanels();
  // The open spinnaker's curves stay until a whole one replaces them (ReadSpin frees them
  // then), so a damaged section leaves a spinnaker the view can still be built from.
  if (!ReadSpin()) return 0;
  SpinState.docStatus.untitled = 1;
  SpinState.docStatus.modified = 0;
  SpinState.rescaleNeeded = true;
  return 1;
}

} // namespace

void SpinWriteReportSections() {
  uint16_t tag = ReportSailTag;
  ReadWriteWord(tag);
  SpinState.docStatus.reserved = 0;
  WriteSpin();
  WriteReportLayout();
  WriteReportPatches();
}

int SpinReadReportSection(uint16_t tag) {
  switch (tag) {
  case ReportSailTag:
    return ReadReportSpinnaker();
  case ReportLayoutTag:
    return ReadReportLayout();
  case ReportPatchesTag:
    return ReadReportPatches();
  default:
    return -1;
  }
}

void SpinRestoreReportView() {
  DesignView.vScroll.Position = Spinnaker.viewRotation[0];
  DesignView.hScroll.Position = Spinnaker.viewRotation[1];
  DesignView.tScroll.Position = Spinnaker.viewRotation[2];
  PrepareSpinSplines();
  RebuildView();
  const std::vector<DesignDocument>& documents = CurrentDesignProgram().documents;
  if (!documents.empty()) SetWindowTitle(DocumentName(documents.front()));
  if (DesignView.repaint) DesignView.repaint();
}
