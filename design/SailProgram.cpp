/*
 * Fills a DesignShell with what the sail program adds to the shared design window: its documents,
 * menus, view routines and start and close hooks. FillSailProgram is the one entry point; the rest
 * is file-local and is reached through the functions it stores in the shell. The view routines
 * build points from the global Sail into DesignView's display list or View3D's vertex grid, and
 * the drawing routines read them back by position, so row and column counts must agree between the
 * two. Menu handlers that change the mould erase the panels first, then prepare the view again and
 * redraw.
 */
#include "design/SailProgram.h"

#include <cmath>
#include <string>

#include "core/DisplayPrefs.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "core/View.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "design/DesignWindow.h"
#include "design/GL.h"
#include "design/PointExports.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/boatcover/BoatCover.h"
#include "design/fibre/FibreDialog.h"
#include "design/fibre/Membranes.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternRegions.h"
#include "design/pattern/PatternWindow.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/EyeletDia.h"
#include "layout/PanelDisplay.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "panels/NestList.h"
#include "platform/ui/Canvas.h"
#include "sail/BattenEditorDia.h"
#include "sail/DesignModel.h"
#include "sail/DimensDia.h"
#include "sail/GirthDia.h"
#include "sail/LayoutState.h"
#include "sail/MouldDias.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/ShapeDia.h"
#include "sail/StoredViews.h"

namespace {

// ---- The view routines.

// The v up to which a shelf foot's depth curve runs its shelf span.
double ShelfSpanEnd() {
  const SplineRec& depth = Sail.curves[SlotDepth];
  // With fewer than two points there is no second point to read, and the span is 0: the 25 shelf
  // rows of the render surface then all lie at v = 0.
  return depth.count > 1 ? depth.points[1].x : 0;
}

// The rotation is kept with the sail and offset by its luff and sheeting angles.
void ReadSailViewAngles() {
  DesignViewState& d = DesignView;
  // The raw scroll positions go into the sail in the order v, h, t; the problem report puts them
  // back into the scroll bars by the same indexes, so the order must stay the same in both.
  Sail.viewPositions[0] = d.vScroll.Position;
  Sail.viewPositions[1] = d.hScroll.Position;
  Sail.viewPositions[2] = d.tScroll.Position;
  double luff = GetLuffangle() / DegreeFactor;
  // Scroll positions are tenths: 125 gives 12.5 before any offset. Only the second angle takes the
  // sheeting angle and only the third loses the luff angle; neither offset goes into the stored
  // positions, so storing and restoring them does not add it twice.
  SetViewAngles(d.view, d.vScroll.Position / 10.0, d.hScroll.Position / 10.0 + Sail.sheetingAngle,
                d.tScroll.Position / 10.0 - luff);
  d.view.rotated = 1;
}

// Uses the same 4, 4, true as the Eyelets, Girths and Lumbrisk handlers, so the mesh has the same
// density whichever of them builds it.
void BuildSailMould() {
  BuildSailMesh(&DesignView.view, 4, 4, true);
}

// Replaces the display list with rows of m + 1 points, from v0 up to v = 1, so point c of row r
// has index c + (m + 1) * r. There are n + 1 rows, or n + 6 with a shelf foot. Both n and m are
// divisors and must be at least 1. A negative v0, such as the exports' -0.05, starts the grid
// below the foot.
void BuildSailGrid(int n, int m, double v0) {
  ViewRec* view = &DesignView.view;
  KillDisplayList(view);
  int q = 0;
  double vs = 0;
  if (Sail.shelfFoot) {
    // The five extra rows are also counted by ShelfFootRows in the point exports and by the 21
    // rows in DrawSailGrid; all three must change together.
    q = 5;
    vs = ShelfSpanEnd();
  }
  // For n = m = 15 this is 16 * 16 = 256 points, or 21 * 16 = 336 with a shelf foot.
  int expected = (q + n + 1) * (m + 1);
  // Cleared before the list is allocated, so that a failed allocation does not leave the view
  // marked as holding a grid.
  DesignView.displayKind = DisplayNone;
  if (!NewDisplayList(view, expected, false)) return;
  // No row has v above 1, so a limit of 2 means that no row is moved.
  double limit = 2;
  // On a gaff sail one row must fall exactly on this v. A luffLength of 6 with dims[4] of 2 gives
  // 6 / 8 = 0.75.
  if (IsGaffSail()) limit = Sail.luffLength / (Sail.luffLength + Sail.dims[4]);
  bool placed = false;
  SailSection section;
  for (int r = 0; r <= n + q; ++r) {
    double v;
    if (q == 0) {
      // The offset v0 fades out towards the top: row 0 is at v0 and row n at 1. With n = 15 and v0
      // = -0.05, row 3 has e = 0.2 and v = 0.2 - 0.04 = 0.16.
      double e = double(r) / n;
      v = e + v0 * (1 - e);
    } else if (r < q) {
      // The shelf rows stop one step short of vs, which the next branch supplies as its first row.
      // With v0 = -0.05 and vs = 0.1 they lie at -0.05, -0.02, 0.01, 0.04 and 0.07.
      double e = double(r) / q;
      v = v0 * (1 - e) + e * vs;
    } else {
      v = vs + (1 - vs) * (r - q) / n;
    }
    // Only the first row above the limit is pulled down to it; later rows keep their own v. With
    // limit 0.75, n = 15 and v0 = 0, row 12 moves from 0.8 to 0.75 and row 13 stays at 0.867.
    if (!placed && v > limit) {
      v = limit;
      placed = true;
    }
    // The section is worked out once for the row and then serves all its m + 1 points.
    GetSailSection(section, v);
    for (int i = 0; i <= m; ++i) {
      Point3D p;
      GetSectionPoint(section, p, double(i) / m);
      // The flag is false for the first point of a row, which keeps the end of one row from being
      // joined to the start of the next.
      AddDisplayPoint3D(view, p, i > 0);
    }
  }
  // A short list is reported but still marked as a grid; DrawSailGrid therefore checks its indexes
  // against the count.
  if (view->displayList->count < expected) ShowMsg("1 in GetGridSurface");
  DesignView.displayKind = DisplayGrid;
}

// DrawDisplayList draws the rows as they were added; the loops then join equal columns of
// successive rows to make the cross lines. The items' x and y are used directly as canvas
// positions, so nothing is drawn until the list has been transformed.
void DrawSailGrid() {
  ViewRec* view = &DesignView.view;
  DisplayList* list = view->displayList;
  if (!list || !list->transformed) return;
  DrawDisplayList(view);
  if (!view->canvas) return;
  // The counts are fixed, so the list must come from BuildSailGrid with n = m = 15: 16 points in a
  // row and 16 rows, or 21 with the shelf foot's five.
  int rows = Sail.shelfFoot ? 21 : 16;
  for (int c = 0; c < 16; ++c) {
    for (int r = 0; r < rows; ++r) {
      // Rows lie one after another in the list: column 2 of row 3 is item 2 + 48 = 50.
      int index = c + 16 * r;
      // A list shorter than the assumed grid ends the drawing with one message, before an item
      // past its end is read.
      if (index >= list->count) {
        ShowMsg("index, N " + std::to_string(index) + "  " + std::to_string(list->count));
        return;
      }
      const DisplayItem& it = list->items[index];
      if (r == 0)
        view->canvas->MoveTo(it.x, it.y);
      else
        view->canvas->LineTo(it.x, it.y);
    }
  }
}

// Appends one row of 45 vertices at height v, starting at vertexCount; the caller sets that to 0
// before the first row.
void AddSailRenderRow(double v) {
  View3DState& s = View3D;
  // The vertex store is brought to its full size once and kept, so later builds overwrite it in
  // place.
  if (static_cast<int>(s.grid.size()) < MaxRenderVertices) s.grid.resize(MaxRenderVertices);
  for (int k = 0; k <= 44; ++k) {
    if (s.vertexCount >= MaxRenderVertices) return;
    RenderVertex& r = s.grid[s.vertexCount++];
    // The slot may still hold the vertex of an earlier build, so its fields are reset before the
    // new position goes in.
    r = RenderVertex{};
    GetSailSurfacePoint(r.world, k / 44.0, v);
    // The warning comes when the last slot is filled; after that the check at the top of the loop
    // drops further points silently.
    if (s.vertexCount == MaxRenderVertices)
      DebugWarn("1 in GetRenderSurface " + std::to_string(s.vertexCount));
  }
}

// Builds the same number of rows with or without a shelf foot, since columns and rows are fixed at
// 44 and 68. These count the intervals, so the grid holds 45 * 69 = 3105 vertices if
// MaxRenderVertices allows it.
void BuildSailRenderSurface() {
  View3DState& s = View3D;
  s.vertexCount = 0;
  s.mirrored = 0;
  s.columns = 44;
  s.rows = 68;
  s.shelfV = 0;
  if (Sail.shelfFoot) {
    // The shelf takes 25 rows from v = 0 to vs and the rest of the sail 44 more, which makes the
    // 69 rows that s.rows = 68 stands for.
    double vs = ShelfSpanEnd();
    s.shelfV = vs;
    for (int i = 0; i <= 24; ++i)
      AddSailRenderRow(vs * i / 24);
    // Starts at 1 because the shelf loop has already added the row at vs. With vs = 0.1, k = 22
    // gives 0.5 + 0.05 = 0.55, and k = 44 gives 1.
    for (int k = 1; k <= 44; ++k) {
      double x = k / 44.0;
      AddSailRenderRow(x + (1 - x) * vs);
    }
  } else {
    for (int i = 0; i <= 68; ++i)
      AddSailRenderRow(i / 68.0);
  }
  // Comes last, when the vertices of all the rows are in place.
  CalcSurfaceNormals();
}

// The mould view draws the luff, the leech and measuring lines and the layout's leech and
// foot curves over the mould lines; the grid view its cross lines.
void DrawSailDesign() {
  DesignViewState& d = DesignView;
  ViewRec* view = &d.view;
  // Render mode and the views other than mould and grid have nothing of the sail's own to add and
  // go to the shared drawing.
  if (d.renderMode || (d.current != ViewMould && d.current != ViewGrid)) {
    SharedDrawDesign();
    return;
  }
  if (d.current == ViewGrid) {
    DrawSailGrid();
    return;
  }
  // While a recalculation is pending the extra lines would not match the shape, so only the
  // display list is drawn.
  if (!Sail.needsRecalc) {
    if (view->canvas) view->canvas->SetPenColor(LineColour.get());
    Point3D a, b;
    GetSurfacePoint(a, 0, 0);
    GetSurfacePoint(b, 0, 1);
    ForceDrawTo3D(view, a, false);
    ForceDrawTo3D(view, b, true);
    // The leech line is left out in clew-up mode; the measuring line belongs to gaff sails, and to
    // jibs only while modeFlag is set.
    if (!Sail.clewUpMode) DrawDataCurve(view, true, leechLine);
    if ((Sail.sailType == SailTypeJib && Sail.modeFlag) || Sail.sailType == SailTypeGaff)
      DrawDataCurve(view, true, measureLine);
    DrawDataCurve(view, true, Layout.leechCurve.points);
    DrawDataCurve(view, true, Layout.footCurve.points);
  }
  DrawDisplayList(view);
}

// The sail's own lines go with the panels, and the shape is to be computed again.
void EraseSailPanels() {
  // Setting the counts to 0 empties both lines. Because needsRecalc is raised here, a handler that
  // wants a current shape must recalculate after the erase, not before it.
  SharedErasePanels();
  leechLine.count = 0;
  measureLine.count = 0;
  Sail.needsRecalc = 1;
}

// ---- The menus.

bool LayoutExists() {
  // Asks for a layout, not for panels in it: saving needs only the former, while the items built
  // with WithPanels use the stricter test.
  return PanelLayout.groups != nullptr;
}

MenuItemState Enabled(bool enabled) {
  MenuItemState s;
  s.enabled = enabled;
  return s;
}

std::function<MenuItemState()> WithPanels() {
  // The test sits in the returned function, so it runs each time the item's state is asked for and
  // not once when the menu is built.
  return [] { return Enabled(PanelLayoutHasPanels()); };
}

std::function<MenuItemState()> InRenderMode() {
  return [] { return Enabled(DesignView.renderMode); };
}

void RedrawAfterMouldChange() {
  // The panels were laid on the old mould, so they go before the view is prepared from the new
  // one.
  ErasePanels();
  PrepareView(true);
  RedrawView();
}

DesignMenuItem Item(const char* name, const char* caption, std::function<void()> handler,
                    std::function<MenuItemState()> state = {}) {
  DesignMenuItem item;
  item.name = name;
  item.caption = caption;
  item.handler = std::move(handler);
  item.state = std::move(state);
  return item;
}

DesignMenuItem Submenu(const char* name, const char* caption) {
  DesignMenuItem item;
  item.name = name;
  item.caption = caption;
  // The item's name doubles as the link to the menu it opens, so "New" and "StoreView" must match
  // the names given in NewMenu and StoreViewMenu.
  item.submenu = name;
  return item;
}

DesignMenu Menu(const char* name, const char* caption, std::vector<DesignMenuItem> items) {
  DesignMenu menu;
  menu.name = name;
  menu.caption = caption;
  menu.items = std::move(items);
  return menu;
}

DesignMenu FileMenu() {
  return Menu("File1", "File",
              {Submenu("New", "New"), Item("Open", "Open", [] { OpenSailCommand(); }),
               Item(
                   "Save", "Save", [] { SaveSailCommand(); },
                   [] { return Enabled(Sail.docStatus.modified != 0); }),
               Item("SaveAs", "Save As...", [] { SaveSailAs(); }),
               Item("Zoom1", "Zoom",
                    [] {
                      if (DesignWindowHost.clientMouse) Zoom1Click(DesignWindowHost.clientMouse());
                    }),
               Item("unzoom1", "unzoom", [] { unzoom1Click(); }),
               Item("Units", "Units", [] { RunUntilSaved(ShowUnitsDialog); }),
               Item("filepref", "Preferences",
                    [] {
                      if (!RunColorPrefDialog("luff color", "leech color")) return;
                      // The view is marked not ready while its ranges and data are replaced, and
                      // ready again only when the last setting is in place.
                      DesignView.ready = false;
                      SetRotationRanges();
                      ClearViewData();
                      PrepareView(true);
                      WindowColour.set(AvoidMidGrey(WindowColour.get()));
                      DesignView.ready = true;
                    }),
               Item(
                   "Aero1", "Aero", [] { RunAeroExport(); }, [] { return Enabled(true); }),
               Item("Quit", "Quit", [] {
                 if (DesignWindowHost.close) DesignWindowHost.close();
               })});
}

DesignMenu NewMenu() {
  DesignMenu m = Menu("New", "New",
                      {Item("jib1", "Jib", [] { NewSailCommand(".JIB"); }),
                       Item("Mainsail1", "Mainsail", [] { NewSailCommand(".MAN"); }),
                       Item("gennaker1", "Gennaker", [] { NewSailCommand(".GEN"); }),
                       Item("Gaff1", "Gaff", [] { NewSailCommand(".GAF"); })});
  // Reached through the File menu's "New" item, so it has no place of its own in the bar.
  m.inMenuBar = false;
  return m;
}

DesignMenu MouldMenu() {
  return Menu("Mould1", "Mould",
              {Item("Shaping1", "Shaping",
                    [] {
                      if (RunShapeDia()) RedrawAfterMouldChange();
                    }),
               Item("Battens", "Battens",
                    [] {
                      // Brings the shape up to date before the dialog opens on it.
                      RecalcSailShape();
                      if (ShowBattenDialog()) {
                        ErasePanels();
                        RecalcSailShape();
                        PrepareView(true);
                        RedrawView();
                      }
                      // Runs after a cancelled dialog too, because the shape may have been
                      // recalculated before it opened. Zeroing vertexCount discards the render
                      // surface built from the earlier shape.
                      ClearViewData();
                      View3D.vertexCount = 0;
                      PrepareView(true);
                      RedrawView();
                    }),
               Item("Dimensions1", "Dimensions",
                    [] {
                      if (RunDimensDia()) {
                        DesignView.ready = false;
                        ErasePanels();
                        RecalcSailShape();
                        PrepareView(true);
                        DesignView.ready = true;
                        RedrawView();
                      }
                      // Stands outside the branch so that the view also ends up ready after a
                      // cancelled dialog.
                      DesignView.ready = true;
                    }),
               Item(
                   "Rescale1", "Rescale", [] { RecalculateDesign(); },
                   [] { return Enabled(Sail.needsRecalc != 0); }),
               Item("Area1", "Area", [] { AreaCommand(); })});
}

DesignMenu PanelMenu() {
  return Menu(
      "Panel1", "Panel",
      {Item("New1", "New", [] { NewLayoutCommand(); }),
       Item("Open1", "Open", [] { OpenLayoutCommand(); }),
       Item(
           "Save1", "Save", [] { SaveLayoutCommand(); },
           [] { return Enabled(LayoutExists() && PanelLayout.status.modified); }),
       Item(
           "SaveAs1", "Save As...", [] { SaveLayoutAs(); }, [] { return Enabled(LayoutExists()); }),
       Item(
           "Eyelets1", "Eyelets",
           [] {
             PrepareView(false);
             // Builds the mesh only when preparing the view has left no display list, so that the
             // eyelet dialog has one to work with.
             if (!DesignView.view.displayList) BuildSailMesh(&DesignView.view, 4, 4, true);
             if (RunEyeDia()) RedrawView();
           },
           WithPanels()),
       Item("Preferences1", "Preferences",
            [] {
              RunUntilSaved([] {
                // The lambda returns false for a cancelled dialog and true for an accepted one;
                // the redraw belongs to the second case only.
                if (!RunPanelPrefDia()) return false;
                RedrawView();
                return true;
              });
            }),
       PanelNumbersItem("Hide numbers"),
       Item(
           "panelSave3D", "Fenstrak Tools", [] { RunPanelPointsExport(); },
           [] {
             // Shown only with the diagnostics on, and even then greyed until the layout has
             // panels.
             MenuItemState s = Enabled(PanelLayoutHasPanels());
             s.visible = DebugOn();
             return s;
           })});
}

DesignMenu WindowMenu() {
  return Menu("Window1", "Window",
              {Item("Chords1", "Chords",
                    [] {
                      if (!RunChordDia()) return;
                      DesignView.ready = false;
                      ErasePanels();
                      PrepareView(true);
                      DesignView.ready = true;
                      RedrawView();
                      // Reached only when the dialog was accepted; a cancel returns before
                      // anything is erased or marked as modified.
                      Sail.docStatus.modified = 1;
                    }),
               Item("Girths1", "Girths",
                    [] {
                      // With a recalculation pending, the display list still shows the old shape,
                      // so it is dropped and the mesh is built again after the new shape is
                      // computed.
                      if (Sail.needsRecalc) {
                        ClearInterfaces();
                        RecalcSailShape();
                        KillDisplayList(&DesignView.view);
                        BuildSailMesh(&DesignView.view, 4, 4, true);
                      }
                      PrepareView(true);
                      ShowGirthDialog();
                    }),
               Item(
                   "Panels1", "Panels", [] { ShowPanelOffsets(false); }, WithPanels()),
               Item(
                   "Patches1", "Patches", [] { RunPatchDia(); }, WithPanels()),
               Item(
                   "ColourPanels1", "Colour Panels", [] { ColourPanelsCommand(); }, WithPanels()),
               Item(
                   "Grisveld1", "Grisveld", [] { RunPatternWindow(); }, WithPanels()),
               Item(
                   "Lumbrisk1", "Lumbrisk",
                   [] {
                     // Repeats the item's own state test, so the handler does not depend on the
                     // menu having been refreshed.
                     if (!PanelLayoutHasPanels()) return;
                     if (!DesignView.view.displayList) {
                       BuildSailMesh(&DesignView.view, 4, 4, true);
                       DesignView.displayKind = DisplayMesh;
                     }
                     if (RunFibreWindow()) RedrawView();
                   },
                   WithPanels()),
               Item(
                   "Nesting1", "Nesting", [] { NestingCommand(); }, [] { return Enabled(true); })});
}

DesignMenu ViewMenu() {
  DesignMenu m = Menu("Viewmenu", "View",
                      {Item("Animate", "Animate", [] { AnimateClick(); }),
                       Item(
                           "ToolBox", "toolbox", [] { ToolBoxClick(); },
                           [] {
                             MenuItemState s = Enabled(DesignView.renderMode);
                             s.checked = DesignView.lightWindowWanted;
                             return s;
                           }),
                       Item(
                           "lightFrom", "light from", [] { lightFromClick(); }, InRenderMode()),
                       Item("nextView", "next view", [] { nextViewClick(); }),
                       Item(
                           "ShowHideScrolls", "hide scrollbars", [] { ShowHideScrollsClick(); },
                           [] {
                             MenuItemState s;
                             // The caption names what the click will do, so it is the opposite of
                             // the present state.
                             s.caption =
                                 ScrollBarsHidden.get() ? "show scrollbars" : "hide scrollbars";
                             return s;
                           })});
  // Index 1 is the "ToolBox" item, whose state sets a check mark; an item inserted before it would
  // move the index.
  m.items[1].checkable = true;
  m.needsGL = true;
  return m;
}

DesignMenu PrintMenu() {
  return Menu("Print1", "Print",
              {Item("Dimensions2", "Dimensions",
                    [] {
                      // The corner angles are in radians and the report takes degrees: an angle of
                      // pi / 2 is passed as 90.
                      constexpr double degrees = 180 / M_PI;
                      const double area = MouldArea();
                      const CornerAngles a = SailCornerAngles();
                      FillDimensionsReport(area, a.tack * degrees, a.clew * degrees,
                                           a.head * degrees);
                    }),
               Item(
                   "Offsets1", "Offsets",
                   [] { ShowOffsetsReport(Sail.docStatus.untitled ? "not named" : SailFileName); },
                   WithPanels()),
               Item("Screen1", "Screen", [] {
                 if (DesignWindowHost.printScreen) DesignWindowHost.printScreen();
               })});
}

DesignMenu AboutMenu() {
  DesignMenu m = Menu("About1", "About",
                      {Item("Quintar1", "About", [] { ShowVivoraZivezDia("Quintar", true, 3); }),
                       Item("BugReport", "Bug Report", [] { RunBugReportCommand(); })});
  // Index 1 is the "BugReport" item; the hint follows the position, not the name.
  m.items[1].hint = "create bugger.dat file";
  return m;
}

std::function<MenuItemState()> StoredViewState(int n) {
  // The number is captured by value, so each of the five items made in the popup's loop keeps its
  // own view.
  return [n] {
    const StoredViewItem item = UpdateStoredViewItem(n);
    MenuItemState s = Enabled(item.enabled);
    s.checked = item.checked;
    return s;
  };
}

DesignMenu PopupMenu() {
  DesignMenu m = Menu("PopupMenu1", "",
                      {Item(
                           "Lighting", "Light from", [] { lightFromClick(); }, InRenderMode()),
                       Item(
                           "showToolbox2", "toolbox", [] { ToolBoxClick(); }, InRenderMode()),
                       Item("animate3", "animate", [] { AnimateClick(); })});
  // The names follow no rule that could be computed from n, so they are listed; entry n - 1
  // belongs to stored view n, here and in StoreViewMenu.
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n)
    m.items.push_back(Item(
        recall[n - 1], captions[n - 1], [n] { RecallStoredView(n); }, StoredViewState(n)));
  m.items.push_back(Submenu("StoreView", "Store View"));
  m.inMenuBar = false;
  m.popup = true;
  return m;
}

DesignMenu StoreViewMenu() {
  DesignMenu m = Menu("StoreView", "Store View", {});
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n)
    m.items.push_back(Item(store[n - 1], captions[n - 1], [n] {
      // Storing a view counts as a change to the sail, which also enables File > Save.
      StoreView(n);
      Sail.docStatus.modified = 1;
    }));
  m.inMenuBar = false;
  return m;
}

// ---- The close.

// What the sail program frees once every question of the close was answered.
void FreeSailDocuments() {
  // This function tests no modified flag itself, so running it before the close questions would
  // drop unsaved work.
  InitPanelLayout();
  ClearInterfaces();
  FreeSailCurves();
  FreePatches();
  KillPanelList(NestList);
  KillCutList();
  FreePatternNest();
  KillAllRegions();
  DisposeBoundary(Pattern.sailOutline);
}

// Makes a document that has only a name and a question for the close; its other members keep their
// defaults.
DesignDocument QuestionOnly(const char* kind, std::function<bool()> ask) {
  DesignDocument doc;
  doc.kind = kind;
  doc.askSave = std::move(ask);
  return doc;
}

} // namespace

void FillSailProgram(DesignShell& shell) {
  shell.name = "Quintar";
  shell.captionPrefix = DesignCaptionPrefix;
  shell.reportKind = SailReportKind;
  // The nests question counts as answered with yes when no askSaveNests is linked, so a program
  // started without the nesting window can still close.
  shell.documents = {
      SailDocument(),
      // The nesting window sits above this folder: its start-up links the question.
      QuestionOnly(
          "nests",
          [] { return !DesignWindowHost.askSaveNests || DesignWindowHost.askSaveNests(); }),
      LayoutDocument(),
      PatchDocument(),
      PatternDocument(),
      QuestionOnly("membranes", AskSaveMembranes),
      QuestionOnly("triangulation", AskSaveTriangulation),
  };
  // NewMenu and StoreViewMenu must be in this list although they are not in the bar, since the
  // submenu items refer to them by name.
  shell.menus = {FileMenu(), NewMenu(),   MouldMenu(), PanelMenu(), WindowMenu(),
                 ViewMenu(), PrintMenu(), AboutMenu(), PopupMenu(), StoreViewMenu()};
  // A reference, so the assignments below go straight into the shell. The routines are only stored
  // here; none of them runs during the filling.
  DesignViewRoutines& v = shell.view;
  v.readViewAngles = ReadSailViewAngles;
  v.getSailSurface = BuildSailMould;
  v.getGridSurface = BuildSailGrid;
  v.getRenderSurface = BuildSailRenderSurface;
  v.drawDesign = DrawSailDesign;
  v.erasePanels = EraseSailPanels;
  shell.lightAzimuth = 0;
  shell.lightElevation = -150;
  shell.turnDragReversed = true;
  shell.openAtShow = OpenFirstSail;
  shell.closed = FreeSailDocuments;
}
