/*
 * Builds the menu entries for patches, panel colours, pattern and nesting, tying the first three
 * to the presence of design panels.
 */
#include "spinnaker/SpinWindowItems.h"

#include "design/pattern/PatternWindow.h"
#include "layout/DesignPanel.h"
#include "layout/PanelsToNest.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinNest.h"

namespace {

DesignMenuItem WithPanels(DesignMenuItem item) {
  // The state is a function, so the panels are looked up whenever it is asked for, not when the
  // menu is built.
  item.state = [] { return EnabledState(PanelLayout.panels != nullptr); };
  return item;
}

void Redraw() {
  // A program may have no redraw routine set.
  if (const auto& redraw = CurrentDesignProgram().view.redrawView) redraw();
}

} // namespace

std::vector<DesignMenuItem> SpinPatchAndNestItems() {
  return {WithPanels(MenuItem("Patches", "Patches",
                              [] {
                                // Redraws only when the dialog reports success.
                                if (RunPatchDia()) Redraw();
                              })),
          WithPanels(MenuItem("ColourPanels1", "Colour Panels", [] { SpinColourPanelsCommand(); })),
          WithPanels(MenuItem("Grisveld1", "Grisveld", [] { RunPatternWindow(); })),
          MenuItem(
              "Nesting1", "Nesting", [] { NestingCommand(); }, "Ctrl+N")};
}
