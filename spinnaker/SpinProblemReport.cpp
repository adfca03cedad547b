#include "spinnaker/SpinProblemReport.h"

#include "core/Messages.h"
#include "design/DesignProgram.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "spinnaker/SpinFile.h"
#include "spinnaker/SpinModel.h"

void WriteReportSpinnaker() {
  SpinState.docStatus.reserved = 0;
  WriteSpin();
}

bool ReadReportSpinnaker() {
  ShowMsg("reading sail");
  ErasePanels();
  // The open spinnaker's curves stay until a whole one replaces them (ReadSpin frees them
  // then), so a damaged section leaves a spinnaker the view can still be built from.
  if (!ReadSpin()) return false;
  SpinState.docStatus.untitled = 1;
  SpinState.docStatus.modified = 0;
  SpinState.rescaleNeeded = true;
  return true;
}

void RestoreReportSpinnakerView() {
  DesignView.vScroll.Position = Spinnaker.viewRotation[0];
  DesignView.hScroll.Position = Spinnaker.viewRotation[1];
  DesignView.tScroll.Position = Spinnaker.viewRotation[2];
  PrepareSpinSplines();
  RebuildView();
  const std::vector<DesignDocument>& documents = CurrentDesignProgram().documents;
  if (!documents.empty()) SetWindowTitle(DocumentName(documents.front()));
  if (DesignView.repaint) DesignView.repaint();
}

DesignReportSections SpinReportSections() {
  DesignReportSections r;
  r.writeDesign = WriteReportSpinnaker;
  r.readDesign = ReadReportSpinnaker;
  r.restoreView = RestoreReportSpinnakerView;
  r.pattern = false;
  return r;
}
