/*
 * Builds the File and Panel menus as data: each item carries a handler to run and, where needed, a
 * state function that works out its enabled flag or caption when called. The handlers hold their
 * own copies of the document descriptions and pass them to the generic open, save and ask
 * functions. The window is reached through the optional callbacks of DesignWindowHost, each tested
 * before it is called. The remaining functions attach comment windows to file dialogs and describe
 * documents that can only be asked about.
 */
#include "design/DesignMenus.h"

#include "core/DisplayPrefs.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/pattern/PatternDialogs.h"
#include "layout/DesignPanel.h"
#include "panels/NestFileDialog.h"

namespace designmenus {

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

bool LayoutExists() {
  return PanelLayout.groups != nullptr;
}

} // namespace

DesignMenu FileMenu(const DesignDocument& doc, std::function<void()> newDesign,
                    const PreferencesItem& preferences) {
  DesignMenu m;
  m.name = "File1";
  m.caption = "File";
  m.items.push_back(MenuItem("New2", "New", [doc, newDesign] {
    ResetMessagePlacement();
    // A false answer stops the command, so newDesign runs only once the question about the present
    // design is settled.
    if (!AskSave(doc)) return;
    newDesign();
  }));
  m.items.push_back(MenuItem(
      "Open", "Open",
      [doc] {
        ResetMessagePlacement();
        if (AskSave(doc)) OpenDocument(doc);
        // Set whatever the outcome, so the view is also marked ready after a cancelled question or
        // a failed open.
        DesignView.ready = true;
      },
      "Ctrl+O"));
  DesignMenuItem save = MenuItem(
      "Save", "Save", [doc] { SaveDocument(doc); }, "Ctrl+S");
  // A document without a status callback counts as unmodified, which leaves Save disabled for it.
  save.state = [doc] { return EnabledState(doc.status && doc.status().modified != 0); };
  m.items.push_back(save);
  m.items.push_back(MenuItem("SaveAs", "Save As...", [doc] { SaveDocumentAs(doc); }));
  m.items.push_back(MenuItem(
      "Zoom1", "Zoom",
      [] {
        if (DesignWindowHost.clientMouse) Zoom1Click(DesignWindowHost.clientMouse());
      },
      "F4"));
  m.items.push_back(MenuItem(
      "Unzoom1", "Unzoom", [] { unzoom1Click(); }, "F5"));
  m.items.push_back(MenuItem("Units", "Units", [] { RunUntilSaved(ShowUnitsDialog); }));
  m.items.push_back(MenuItem(preferences.name, "Preferences", [preferences] {
    if (!RunColorPrefDialog(preferences.luffCaption, preferences.leechCaption)) return;
    // The view is marked not ready before its display list is destroyed and stays so until
    // PrepareView has run; only then is a repaint requested. Cancelling the dialog returns before
    // any of this.
    DesignView.ready = false;
    SetRotationRanges();
    KillDisplayList(&DesignView.view);
    DesignView.displayKind = DisplayNone;
    PrepareView(true);
    DesignView.ready = true;
    Repaint();
  }));
  m.items.push_back(MenuItem(
      "Quit", "Quit",
      [] {
        if (DesignWindowHost.close) DesignWindowHost.close();
      },
      "Ctrl+Q"));
  return m;
}

DesignMenu PanelMenu(const DesignDocument& layout, void (*newLayout)()) {
  DesignMenu m;
  m.name = "Panel1";
  m.caption = "Panel";
  const DesignDocument doc = layout;
  m.items.push_back(MenuItem("New1", "New", newLayout, "Ctrl+P"));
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
    // The inner function hands RunUntilSaved false when the preferences were not accepted and true
    // after the repaint.
    RunUntilSaved([] {
      if (!RunPatternPreferences()) return false;
      Repaint();
      return true;
    });
  }));
  DesignMenuItem numbers = MenuItem("DisplayPanelNumbers", "show numbers", [] {
    // Any nonzero setting becomes 0, and 0 becomes 1.
    ShowPanelNumbers.set(ShowPanelNumbers.get() ? 0 : 1);
    Repaint();
  });
  // The caption names what a click will do: with the setting at 1 it reads "Hide numbers", and the
  // click sets 0. It replaces the fixed caption given to MenuItem above.
  numbers.state = [] {
    MenuItemState s = EnabledState(PanelLayout.panels != nullptr);
    s.caption = ShowPanelNumbers.get() ? "Hide numbers" : "Show numbers";
    return s;
  };
  m.items.push_back(numbers);
  return m;
}

// Gives back a function and not a finished state, so the panels are looked up anew at each call.
std::function<MenuItemState()> WithPanels() {
  return [] { return EnabledState(PanelLayout.panels != nullptr); };
}

void ColourLayoutPanels() {
  PrepareView(true);
  // The dialog works on a copy of this display list and does not open without a picture, so a
  // missing list is dealt with first.
  if (!DesignView.view.displayList) GetSailSurface();
  if (!RunColourDialog(&DesignView.view, false)) return;
  Repaint();
  // Reached only after OK, so a cancelled dialog does not mark the layout as modified.
  PanelLayout.status.modified = 1;
}

// The callbacks hold the kind by value because they run long after this function has returned. On
// closing, the final file name is selected once more before the comment window goes, as it may
// differ from the last selection reported.
std::function<void(NestFileDialog&)> OpenComments(const std::string& kind) {
  return [kind](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
    dialog.onSelectionChange = [kind](NestFileDialog& f) { OpenCommentSelect(f.fileName, kind); };
    dialog.onClose = [kind](NestFileDialog& f) {
      OpenCommentSelect(f.fileName, kind);
      CloseOpenComment(kind);
    };
  };
}

// The comment function returns a reference, so one pointer serves to read the text when the save
// dialog appears and to replace it on closing. It is called inside the callbacks, so the text is
// the current one at that moment. Stored text is cut to 255 characters: 300 characters lose the
// last 45, and shorter text is kept whole.
void DesignFileComments(DesignDocument& d, const std::string& ext, std::string& (*comment)()) {
  d.prepareOpen = OpenComments(ext);
  d.prepareSave = [comment](NestFileDialog& dialog) {
    dialog.onShow = [comment](NestFileDialog&) { ShowSaveComment(AddLineFeeds(comment())); };
    dialog.onClose = [comment](NestFileDialog&) {
      comment() = StripLineFeeds(CloseSaveComment()).substr(0, 255);
    };
  };
}

DesignDocument NestsDocument() {
  DesignDocument d;
  d.kind = "nests";
  // With no question installed the answer is true, the value that lets a caller carry on.
  d.askSave = [] { return DesignWindowHost.askSaveNests ? DesignWindowHost.askSaveNests() : true; };
  return d;
}

// A null function leaves askSave unset, and AskSave then falls back to its general question.
// Without read and write callbacks, opening or saving such a document gives false.
DesignDocument AskOnlyDocument(std::string kind, bool (*ask)()) {
  DesignDocument d;
  d.kind = std::move(kind);
  d.askSave = ask;
  return d;
}

} // namespace designmenus
