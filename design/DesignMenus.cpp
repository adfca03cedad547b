#include "design/DesignMenus.h"

#include "core/DisplayPrefs.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "core/View.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "panels/NestFileDialog.h"

namespace designmenus {

namespace {

void Repaint() {
  if (DesignWindowHost.repaint) DesignWindowHost.repaint();
}

bool RenderMode() {
  return DesignView.renderMode;
}

} // namespace

MenuItemState Enabled(bool on) {
  MenuItemState s;
  s.enabled = on;
  return s;
}

DesignMenuItem Item(std::string name, std::string caption, std::function<void()> handler,
                    std::string shortcut) {
  DesignMenuItem i;
  i.name = std::move(name);
  i.caption = std::move(caption);
  i.handler = std::move(handler);
  i.shortcut = std::move(shortcut);
  return i;
}

DesignMenuItem Unbuilt(std::string name, std::string caption, std::string shortcut) {
  DesignMenuItem i = Item(std::move(name), std::move(caption), {}, std::move(shortcut));
  i.state = [] { return Enabled(false); };
  return i;
}

DesignMenuItem Separator(std::string name) {
  DesignMenuItem i = Item(std::move(name), "", {});
  i.separator = true;
  return i;
}

DesignMenu FileMenu(const DesignDocument& doc, std::function<void()> newDesign) {
  DesignMenu m;
  m.name = "File1";
  m.caption = "File";
  m.items.push_back(Item("New2", "New", [doc, newDesign] {
    ResetMessagePlacement();
    if (!AskSave(doc)) return;
    newDesign();
  }));
  m.items.push_back(Item(
      "Open", "Open",
      [doc] {
        ResetMessagePlacement();
        if (AskSave(doc)) OpenDocument(doc);
        DesignView.ready = true;
      },
      "Ctrl+O"));
  DesignMenuItem save = Item(
      "Save", "Save", [doc] { SaveDocument(doc); }, "Ctrl+S");
  save.state = [doc] { return Enabled(doc.status && doc.status().modified != 0); };
  m.items.push_back(save);
  m.items.push_back(Item("SaveAs", "Save As...", [doc] { SaveDocumentAs(doc); }));
  m.items.push_back(Item(
      "Zoom1", "Zoom",
      [] {
        if (DesignWindowHost.clientMouse) Zoom1Click(DesignWindowHost.clientMouse());
      },
      "F4"));
  m.items.push_back(Item(
      "Unzoom1", "Unzoom", [] { unzoom1Click(); }, "F5"));
  m.items.push_back(Item("Units", "Units", [] {
    if (ShowUnitsDialog()) ReadWritePrefsFile(false);
  }));
  m.items.push_back(Item("colorPref", "Preferences", [] {
    if (!RunColorPrefDialog("left color", "right color")) return;
    DesignView.ready = false;
    SetRotationRanges();
    KillDisplayList(&DesignView.view);
    DesignView.displayKind = DisplayNone;
    PrepareView(true);
    DesignView.ready = true;
    Repaint();
  }));
  m.items.push_back(Item(
      "Quit", "Quit",
      [] {
        if (DesignWindowHost.close) DesignWindowHost.close();
      },
      "Ctrl+Q"));
  return m;
}

DesignMenu ViewMenu(const std::string& nextViewCaption) {
  DesignMenu m;
  m.name = "viewmenu";
  m.caption = "View";
  m.needsGL = true;
  m.items.push_back(Item(
      "Animate2", "Animate", [] { AnimateClick(); }, "F1"));
  DesignMenuItem toolbox = Item("showToolbox", "toolbox", [] { ToolBoxClick(); });
  toolbox.checkable = true;
  toolbox.state = [] {
    MenuItemState s = Enabled(RenderMode());
    s.checked = DesignView.lightWindowWanted;
    return s;
  };
  m.items.push_back(toolbox);
  DesignMenuItem light = Item("Lighting", "light from", [] { lightFromClick(); });
  light.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(light);
  m.items.push_back(Item(
      "NextView1", nextViewCaption, [] { nextViewClick(); }, "F2"));
  DesignMenuItem scrolls =
      Item("showHideScrolls", "showHideScrolls", [] { ShowHideScrollsClick(); });
  scrolls.state = [] {
    MenuItemState s;
    s.caption = ScrollBarsHidden.get() ? "show scrollbars" : "hide scrollbars";
    return s;
  };
  m.items.push_back(scrolls);
  return m;
}

DesignMenu PopupMenu() {
  DesignMenu m;
  m.name = "PopupMenu1";
  m.inMenuBar = false;
  m.popup = true;
  DesignMenuItem light = Item("Lighting2", "Light from", [] { lightFromClick(); });
  light.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(light);
  DesignMenuItem toolbox = Item("showToolbox2", "toolbox", [] { ToolBoxClick(); });
  toolbox.state = [] { return Enabled(RenderMode()); };
  m.items.push_back(toolbox);
  m.items.push_back(Item("animate3", "animate", [] { AnimateClick(); }));
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n) {
    DesignMenuItem view = Item(recall[n - 1], captions[n - 1], [n] { RecallStoredView(n); });
    view.checkable = true;
    view.state = [n] {
      const StoredViewItem v = UpdateStoredViewItem(n);
      MenuItemState s = Enabled(v.enabled);
      s.checked = v.checked;
      return s;
    };
    m.items.push_back(view);
  }
  DesignMenuItem store = Item("StoreView1", "Store View", {});
  store.submenu = "StoreView";
  m.items.push_back(store);
  return m;
}

DesignMenu StoreViewMenu() {
  DesignMenu m;
  m.name = "StoreView";
  m.caption = "Store View";
  m.inMenuBar = false;
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n)
    // The views are kept in the design's file: storing one marks the design modified.
    m.items.push_back(Item(store[n - 1], captions[n - 1], [n] { StoreView(n); }));
  return m;
}

void DesignFileComments(DesignDocument& d, const std::string& ext, std::string& (*comment)()) {
  d.prepareOpen = [ext](NestFileDialog& dialog) {
    dialog.onShow = [](NestFileDialog&) { ShowOpenComment(true); };
    dialog.onSelectionChange = [ext](NestFileDialog& f) { OpenCommentSelect(f.fileName, ext); };
    dialog.onClose = [ext](NestFileDialog& f) {
      OpenCommentSelect(f.fileName, ext);
      CloseOpenComment(ext);
    };
  };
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
  d.askSave = [] { return DesignWindowHost.askSaveNests ? DesignWindowHost.askSaveNests() : true; };
  return d;
}

DesignDocument AskOnlyDocument(std::string kind, bool (*ask)()) {
  DesignDocument d;
  d.kind = std::move(kind);
  d.askSave = ask;
  return d;
}

} // namespace designmenus
