#include "tent/TentPanelCommands.h"

#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/pattern/PatternDialogs.h"
#include "dorava/DoravaLayout.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "panels/NestFileDialog.h"
#include "tent/TentLayout.h"
#include "tent/TentLayoutDocument.h"
#include "tent/TentModel.h"

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

bool LayoutExists() {
  return PanelLayout.groups != nullptr;
}

std::function<MenuItemState()> WithPanels() {
  return [] { return EnabledState(PanelLayout.panels != nullptr); };
}

} // namespace

DesignDocument TentLayoutDesignDocument() {
  DesignDocument d = LayoutDocument();
  d.extensions = {".TCN"};
  d.openFilter = TentLayoutOpenFilter;
  d.saveFilter = TentLayoutSaveFilter;
  d.defaultExt = "tcn";
  d.untitledName = TentLayoutUntitledName;
  d.pathSlot = TentLayoutPathKind;
  d.openStart = nullptr;
  d.prepareOpen = [](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
    dialog.onSelectionChange = [](NestFileDialog& f) { OpenCommentSelect(f.fileName, ".TCN"); };
    dialog.onClose = [](NestFileDialog& f) {
      OpenCommentSelect(f.fileName, ".TCN");
      CloseOpenComment(".TCN");
    };
  };
  d.read = [](const std::string& path) { return ReadLayoutDocument(path, ReadTentLayout); };
  d.opened = [](const std::string&) { GenerateTentPanels(); };
  return d;
}

DesignMenu TentPanelMenu() {
  DesignMenu m;
  m.name = "Panel1";
  m.caption = "Panel";
  const DesignDocument doc = TentLayoutDesignDocument();
  m.items.push_back(MenuItem("New1", "New", NewTentLayoutCommand, "Ctrl+P"));
  m.items.push_back(MenuItem(
      "Open1", "Open",
      [doc] {
        ResetMessagePlacement();
        if (AskSave(doc)) OpenDocument(doc);
      },
      "Ctrl+W"));
  DesignMenuItem save = MenuItem("Save1", "Save", [doc] { SaveDocument(doc); });
  save.state = [] { return EnabledState(LayoutExists() && PanelLayout.status.modified); };
  m.items.push_back(save);
  DesignMenuItem saveAs = MenuItem("SaveAs1", "Save As...", [doc] { SaveDocumentAs(doc); });
  saveAs.state = [] { return EnabledState(LayoutExists()); };
  m.items.push_back(saveAs);
  m.items.push_back(MenuItem("Preferences1", "Preferences", [] {
    if (!RunPatternPreferences()) return;
    Repaint();
    ReadWritePrefsFile(false);
  }));
  DesignMenuItem numbers = MenuItem("DisplayPanelNumbers", "show numbers", [] {
    ShowPanelNumbers.set(ShowPanelNumbers.get() ? 0 : 1);
    Repaint();
  });
  numbers.state = [] {
    MenuItemState s = EnabledState(PanelLayout.panels != nullptr);
    s.caption = ShowPanelNumbers.get() ? "Hide numbers" : "Show numbers";
    return s;
  };
  m.items.push_back(numbers);
  return m;
}

DesignMenu TentWindowMenu() {
  DesignMenu m;
  m.name = "Window1";
  m.caption = "Window";
  DesignMenuItem panels = MenuItem(
      "Panels1", "Panels", [] { ShowPanelOffsets(false); }, "Ctrl+A");
  panels.state = WithPanels();
  DesignMenuItem colours = MenuItem("ColourPanels1", "Colour Panels", ColourTentPanelsCommand);
  colours.state = WithPanels();
  m.items = {panels, colours, MenuItem("Nesting1", "Nesting", NestingCommand, "Ctrl+N")};
  return m;
}

DesignMenuItem TentOffsetsItem() {
  DesignMenuItem offsets = MenuItem("Offsets1", "Offsets", [] {
    ShowOffsetsReport(TentStatus.untitled ? "not named" : TentFileName());
  });
  offsets.state = WithPanels();
  return offsets;
}

void ColourTentPanelsCommand() {
  PrepareView(true);
  if (!DesignView.view.displayList) GetSailSurface();
  if (!RunColourDialog(&DesignView.view, false)) return;
  Repaint();
  PanelLayout.status.modified = 1;
}

void LinkTentLayoutToWindow() {
  LinkLayoutWindowToDesignView(TentLayoutLink());
}
