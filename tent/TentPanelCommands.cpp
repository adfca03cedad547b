/*
 * Builds the descriptions by which the design window runs the tent's layout file, menus and
 * offsets report, filling shared builders with the tent's names and handlers. The callbacks run
 * later, when a command is chosen, so they see the tent as it is then.
 */
#include "tent/TentPanelCommands.h"

#include "design/DesignMenus.h"
#include "design/DesignWindow.h"
#include "dorava/DoravaLayout.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "tent/TentLayout.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"

DesignDocument TentLayoutDesignDocument() {
  LayoutFileKind k;
  k.extension = ".TCN";
  k.openFilter = TentLayoutOpenFilter;
  k.saveFilter = TentLayoutSaveFilter;
  k.defaultExt = "tcn";
  k.untitledName = TentLayoutUntitledName;
  k.pathSlot = TentLayoutPathKind;
  k.opened = [](const std::string&) { GenerateTentPanels(); };
  DesignDocument d = LayoutFileDocument(k);
  // Set after LayoutFileDocument has built the document, so that these two replace whatever it put
  // there.
  d.prepareOpen = designmenus::OpenComments(".TCN");
  d.read = [](const std::string& path) { return ReadLayoutDocument(path, ReadTentLayout); };
  return d;
}

DesignMenu TentPanelMenu() {
  return designmenus::PanelMenu(TentLayoutDesignDocument(), NewTentLayoutCommand);
}

DesignMenu TentWindowMenu() {
  DesignMenu m;
  m.name = "Window1";
  m.caption = "Window";
  DesignMenuItem panels = MenuItem(
      "Panels1", "Panels", [] { ShowPanelOffsets(false); }, "Ctrl+A");
  panels.state = designmenus::WithPanels();
  DesignMenuItem colours =
      MenuItem("ColourPanels1", "Colour Panels", designmenus::ColourLayoutPanels);
  colours.state = designmenus::WithPanels();
  // Nesting, unlike the two items before it, is given no panel state here.
  m.items = {panels, colours, MenuItem("Nesting1", "Nesting", NestingCommand, "Ctrl+N")};
  return m;
}

DesignMenuItem TentOffsetsItem() {
  DesignMenuItem offsets = MenuItem("Offsets1", "Offsets", [] {
    // An untitled tent still has a path in its slot, so the flag decides, not the name.
    ShowOffsetsReport(TentStatus.untitled ? "not named" : TentFileName());
  });
  offsets.state = designmenus::WithPanels();
  return offsets;
}

void LinkTentLayoutToWindow() {
  LinkLayoutWindowToDesignView(TentLayoutLink());
}
