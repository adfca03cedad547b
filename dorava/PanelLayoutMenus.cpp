/*
 * Builds the Panel menu over whichever layout document it is given, along with the state functions
 * and commands that go with a layout. The items carry their own copy of the document, while the
 * state functions read the global PanelLayout when they are called. A menu built once therefore
 * keeps following the layout.
 */
#include "dorava/PanelLayoutMenus.h"

#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/pattern/PatternDialogs.h"
#include "layout/DesignPanel.h"
#include "panels/NestFileDialog.h"

namespace {

void RepaintLayoutWindow() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

bool LayoutExists() {
  return PanelLayout.groups != nullptr;
}

} // namespace

DesignMenu PanelLayoutMenu(const DesignDocument& layout, void (*newLayout)()) {
  DesignMenu m;
  m.name = "Panel1";
  m.caption = "Panel";
  // The lambdas capture this copy by value, because the menu can outlive the document passed in by
  // reference.
  const DesignDocument doc = layout;
  m.items.push_back(MenuItem("New1", "New", newLayout, "Ctrl+P"));
  m.items.push_back(MenuItem(
      "Open1", "Open",
      [doc] {
        ResetMessagePlacement();
        // The open goes ahead only if the save question allows it; otherwise the present layout
        // stays.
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
    // Cancel skips both the repaint and the preferences file.
    if (!RunPatternPreferences()) return;
    RepaintLayoutWindow();
    ReadWritePrefsFile(false);
  }));
  DesignMenuItem numbers = MenuItem("DisplayPanelNumbers", "show numbers", [] {
    ShowPanelNumbers.set(ShowPanelNumbers.get() ? 0 : 1);
    RepaintLayoutWindow();
  });
  numbers.state = [] {
    MenuItemState s = EnabledState(PanelLayout.panels != nullptr);
    // This caption takes the place of the fixed "show numbers" and names what the next click does.
    s.caption = ShowPanelNumbers.get() ? "Hide numbers" : "Show numbers";
    return s;
  };
  m.items.push_back(numbers);
  return m;
}

std::function<MenuItemState()> WithPanelsState() {
  return [] { return EnabledState(PanelLayout.panels != nullptr); };
}

std::function<void(NestFileDialog&)> OpenComments(const char* kind) {
  // Only the pointer is captured, so the text of kind must outlive the dialog, as a string literal
  // does.
  return [kind](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
    dialog.onSelectionChange = [kind](NestFileDialog& f) { OpenCommentSelect(f.fileName, kind); };
    dialog.onClose = [kind](NestFileDialog& f) {
      OpenCommentSelect(f.fileName, kind);
      CloseOpenComment(kind);
    };
  };
}

void ColourLayoutPanelsCommand() {
  PrepareView(true);
  // The colour dialog works on the view's display list, so one is made when PrepareView has left
  // none.
  if (!DesignView.view.displayList) GetSailSurface();
  // Cancel returns before the modified flag is touched.
  if (!RunColourDialog(&DesignView.view, false)) return;
  RepaintLayoutWindow();
  PanelLayout.status.modified = 1;
}
