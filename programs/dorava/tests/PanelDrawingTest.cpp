// Every panel the dorava program lays is drawn: its outline in the panels view, its lines in
// the construction view, and its number, for the gore and the hypar alike.
#include <gtest/gtest.h>

#include <string>

#include "core/View.h"
#include "dorava/DoravaModel.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Canvas.h"
#include "programs/dorava/tests/DoravaSession.h"
#include "sail/ProgramVariants.h"
// Qt's forms last: their keyword macros would clash with the system's own names.
#include "design/DesignWindowForm.h"
#include "testing/FormControls.h"
#include <QApplication>

namespace {

using namespace doravatest;

class DoravaPanelDrawing : public DoravaProgram {};

// The lines the program's panel drawing records for one panel, with or without its
// construction lines.
int DrawnItems(Panel3D* p, bool construction) {
  platform::Canvas canvas(400, 400);
  ViewRec view;
  InitView(&canvas, view);
  NewDisplayList(&view, 5000, false);
  drawpanel(&view, p, construction ? PanelDrawTriangles : 0);
  const int n = view.displayList ? view.displayList->count : 0;
  KillDisplayList(&view);
  return n;
}

TEST_F(DoravaPanelDrawing, EveryPanelOfTheGoreAndTheHyparIsDrawnWithItsNumber) {
  StartOnSample();
  TviewScreen& w = viewScreen();
  for (const char* shape : {"hypar", "gore"}) {
    SCOPED_TRACE(shape);
    if (std::string(shape) == "gore") {
      // Mould > "Dorava", OK on its defaults.
      uitest::Answer(testsupport::ClickOk);
      w.Click("Area1");
      QApplication::processEvents();
      uitest::ResetModalDriver();
      ASSERT_EQ(DoravaGore, Dorava.ShapeKind);
    }
    NewLayout(w);
    ASSERT_NE(nullptr, PanelLayout.panels);
    for (Panel3D* p = PanelLayout.panels; p; p = p->next) {
      SCOPED_TRACE(p->number);
      // Bottom row, top row and both ends at least.
      EXPECT_GT(DrawnItems(p, false), 4);
      EXPECT_GT(DrawnItems(p, true), DrawnItems(p, false));
      Point3D place;
      EXPECT_TRUE(PanelNumberPlace(p, place));
    }
  }
}

} // namespace
