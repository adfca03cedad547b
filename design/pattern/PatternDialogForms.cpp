/*
 * Builds and runs the modal dialogs for a pattern: one for the split line between two parts of a
 * region, one for how a region is filled, one for the default seam widths and one for the display
 * preferences. Each run routine at the end loads its form, shows it through ShowAtMouse and
 * returns true when that gives mrOk. The interface and region dialogs edit the live pattern
 * through their state, so leaving them another way calls a cancel routine, while the other two
 * store their values after OK. Within a form, ShowEdits writes values to the fields and
 * ValidateEdits reads them back through the same Sync calls with the flag turned round. The
 * pictures draw through views that must be fitted before mouse points are converted with them.
 */
#include "design/pattern/PatternDialogForms.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/MessagesForms.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "design/pattern/PatternDraw.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

using platform::mrCancel;
using platform::mrOk;

namespace {

// Colours here keep red in the lowest byte, so 0x0000FF is red and 0xFFFF00 is blue and green
// together.
constexpr uint32_t Aqua = 0xFFFF00;
constexpr uint32_t PureRed = 0x0000FF;
constexpr int PickerInset = 3;
// The depth of the allowance box in the picker, in screen pixels, so it looks the same at every
// zoom and for every seam width.
constexpr int SeamMarkPixels = 5;
constexpr int PreviewItems = 200;

// A QButtonGroup is exclusive by default, so checking one button of the group releases the others.
void MakeToggle(QButtonGroup* group, QPushButton* button) {
  button->setCheckable(true);
  group->addButton(button);
}

IntPoint Screen(const ViewRec& view, const Point2D& p) {
  IntPoint s;
  WorldToScreen(&view, p, s);
  return s;
}

Point2D World(ViewRec& view, IntPoint p) {
  Point2D w;
  ScreenToWorld(&view, p, w);
  return w;
}

// A view fitted to one boundary within a rectangle; the list it keeps is the boundary's.
void FitToBoundary(ViewRec& view, const PatternBoundary* boundary, const IntRect& rect) {
  // The previous list is dropped before the view is set up again. With a null boundary the view
  // stays initialised but gets no new list and no zoom.
  KillDisplayList(&view);
  InitView(nullptr, view);
  if (!boundary || !NewDisplayList(&view, PreviewItems, true)) return;
  DrawPatternBoundary(&view, boundary, 0);
  ZoomToFit(&view, rect);
}

} // namespace

// ---- What the pattern dialogs share.

QLineEdit* PatternEditForm::NewField(const char* name, int x, int y) {
  QLineEdit* edit = NewEdit(name, x, y);
  TakeEnterAsOk(edit);
  return edit;
}

// Removes every handler of the Enter signal before adding its own, so one press runs OkPressed
// once, however often the field is wired. The field is noted in lastEdit_ first, because OkPressed
// may validate and needs to know where the user was typing.
void PatternEditForm::TakeEnterAsOk(QLineEdit* edit) {
  QObject::disconnect(edit, &QLineEdit::returnPressed, nullptr, nullptr);
  connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
    lastEdit_ = edit;
    OkPressed();
  });
}

// Replaces whatever the OK button was connected to. The button must already exist, so the
// constructors call this after AddOkCancelUnits.
void PatternEditForm::WireOk() {
  QObject::disconnect(OK, &QPushButton::clicked, nullptr, nullptr);
  connect(OK, &QPushButton::clicked, this, [this] { OkPressed(); });
}

void PatternEditForm::OkPressed() {
  OKClick();
}

// ---- The interface dialog.

TinterDial::TinterDial() {
  setWindowTitle("interface");
  setMinimumSize(375, 250);
  platform::ApplyFont(this, {"Calibri", 14, false});
  Label1 = NewLabel("Label1", "position", 10, 12);
  EditPos = NewField("EditPos", 90, 10);
  Label2 = NewLabel("Label2", "seam", 10, 44);
  EditSeam = NewField("EditSeam", 90, 42);
  auto* modes = new QButtonGroup(this);
  distIcon = NewButton("distIcon", "dist", 10, 78, 70);
  LineUpIcon = NewButton("LineUpIcon", "line up", 90, 78, 70);
  MakeToggle(modes, distIcon);
  MakeToggle(modes, LineUpIcon);
  connect(distIcon, &QPushButton::clicked, this, [this] { ModeClick(0); });
  connect(LineUpIcon, &QPushButton::clicked, this, [this] { ModeClick(1); });
  seam1 = new InterfacePicture(this);
  seam1->setObjectName("seam1");
  seam1->setGeometry(10, 115, 170, 200);
  // The draw and button callbacks tie each picture to this form. The second mouse argument is 0
  // for a press and 2 for a release; ShapeMouse treats other values as movement.
  seam1->draw = [this](platform::Canvas& c, int w, int h) { DrawPicker(c, w, h); };
  seam1->button = [this](IntPoint p, int what) { PickerMouse(p, what); };
  AddOkCancelUnits(360);
  OK->setObjectName("Ok");
  WireOk();
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(190, 10, 270, 380);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { DrawShape(c, w, h); };
  Shape1->button = [this](IntPoint p, int what) { ShapeMouse(p, what); };
  resize(470, 399);
}

// The picture keeps 190 units on its left and 10 on the other sides: a form 470 wide gives it 270.
// The lower limit of 50 keeps the area from becoming empty or negative. The views depend on the
// picture's size, so they are fitted again, but not while no region is open.
void TinterDial::resizeEvent(QResizeEvent* event) {
  PatternEditForm::resizeEvent(event);
  Shape1->setGeometry(190, 10, std::max(50, width() - 200), std::max(50, height() - 20));
  if (state.region) FitViews();
}

// Fits two separate views to the same boundary, one for the large picture and one for the side
// picker. A mouse point must be converted with the view of the picture it came from.
void TinterDial::FitViews() {
  const PatternBoundary* b = state.region ? state.region->boundary : nullptr;
  FitToBoundary(view, b, {0, 0, Shape1->width(), Shape1->height()});
  FitToBoundary(
      pickView, b,
      {PickerInset, PickerInset, seam1->width() - PickerInset, seam1->height() - PickerInset});
}

// The position field belongs to the distance mode, where lineUp is 0; in line-up mode it is hidden
// and the seam field remains. Without a region the form shows line-up mode.
void TinterDial::ShowMode() {
  const bool byDistance = state.region && state.Current().lineUp == 0;
  distIcon->setChecked(byDistance);
  LineUpIcon->setChecked(!byDistance);
  Label1->setVisible(byDistance);
  EditPos->setVisible(byDistance);
  Units->setVisible(byDistance);
}

void TinterDial::ShowEdits() {
  if (!state.region) return;
  const bool show = true;
  // The fraction is shown and read against state.Reference(), so the current end must be chosen
  // before this runs; callers that change the end call ShowEdits again.
  SyncFractionEdit(this, EditPos, show, untouched, valid, state.Current().fraction,
                   state.Reference(), 100, 0);
  SyncLengthEdit(this, EditSeam, show, untouched, valid, state.region->divideSeamWidth, 0,
                 MaxDivideSeam, MinSeamWidth);
}

// False from ReadBack does not by itself mean bad input. If valid is still set, the new fraction
// is put into effect by rebuilding the pattern and then measuring the ends on the rebuilt
// boundaries. Either way the result is false and the seam field is not read in this call.
bool TinterDial::ValidateEdits() {
  if (!state.region) return true;
  const bool read = false;
  if (!ReadBack(EditPos, [&] {
        SyncFractionEdit(this, EditPos, read, untouched, valid, state.Current().fraction,
                         state.Reference(), 100, 0);
      })) {
    if (valid) {
      Rebuild();
      MeasureInterfaceEnds(state);
    }
    Redraw();
    return false;
  }
  return ReadBack(EditSeam, [&] {
    SyncLengthEdit(this, EditSeam, read, untouched, valid, state.region->divideSeamWidth, 0,
                   MaxDivideSeam, MinSeamWidth);
  });
}

void TinterDial::Redraw() {
  Shape1->update();
  seam1->update();
}

// ShowMode comes before the focus is set because it decides whether EditPos is visible; in line-up
// mode the focus goes to the seam field instead.
void TinterDial::ModeClick(uint8_t lineUp) {
  if (!state.region) return;
  SetEndLineUp(state, lineUp);
  ShowMode();
  ShowEdits();
  Redraw();
  FocusEdit(this, lineUp == 0 ? EditPos : EditSeam);
}

void TinterDial::DrawShape(platform::Canvas& c, int w, int h) {
  c.SetSize(w, h);
  c.SetBrushColor(WindowColour.get());
  c.FillRect({0, 0, w, h});
  if (!state.region) return;
  // Works on a copy of the view, so the canvas, which is valid for this paint alone, is not left
  // behind in the member that the mouse code uses.
  ViewRec now = view;
  now.canvas = &c;
  PatternDrawOptions options;
  options.drawRect = {0, 0, w, h};
  options.labels = false;
  options.markers = false;
  options.cachePolygons = false;
  DrawPattern(&now, options);
  Point2D end;
  // The square marks the current end, and is left out during a drag because the stored end has not
  // moved yet.
  if (!dragging && CurrentEndPosition(state, end)) DrawFocusSquare(&now, end);
  if (dragging) {
    const IntPoint from = Screen(now, drag.otherPosition);
    // Exclusive-or keeps the line visible on light and dark ground: aqua over white 0xFFFFFF gives
    // 0x0000FF, red, and over black stays aqua. The pen is put back to copy and solid afterwards
    // so that later drawing on this canvas is not affected.
    c.SetPenMode(platform::PenMode::Xor);
    c.SetPenStyle(platform::PenStyle::Dot);
    c.SetPenColor(Aqua);
    c.MoveTo(from.x, from.y);
    c.LineTo(dragMouse.x, dragMouse.y);
    c.SetPenMode(platform::PenMode::Copy);
    c.SetPenStyle(platform::PenStyle::Solid);
  }
}

// A press either picks up an end or selects the nearer one, movement just stores the mouse point
// for the rubber line, and the release changes the pattern. A press and release on an end without
// movement still goes through DragEnd.
void TinterDial::ShapeMouse(IntPoint p, int what) {
  if (!state.region) return;
  if (what == 0) {
    auto toScreen = [this](const Point2D& w) {
      const IntPoint s = Screen(view, w);
      return Point2D{double(s.x), double(s.y)};
    };
    EndDrag picked;
    // PickEnd is not told which region is open, so it can return an end of another one. Such a hit
    // is treated as a plain click, which keeps the dialog's edits on its own region.
    if (PickEnd(toScreen, {double(p.x), double(p.y)}, picked) && picked.region == state.region) {
      drag = picked;
      dragging = true;
      dragMouse = p;
      state.currentA = picked.pickedA;
    } else {
      ChooseNearerEnd(state, World(view, p));
    }
    ShowMode();
    ShowEdits();
    Redraw();
    return;
  }
  if (!dragging) return;
  dragMouse = p;
  if (what == 2) {
    dragging = false;
    // The end is moved first, then the ends are measured, and the fields are filled last, so they
    // show the position after the move.
    DragEnd(World(view, p), drag);
    MeasureInterfaceEnds(state);
    ShowMode();
    ShowEdits();
  }
  Redraw();
}

void TinterDial::PickerMouse(IntPoint p, int what) {
  if (what != 0 || !state.region) return;
  Point2D a, b;
  if (!HolderEnds(state.holder, a, b)) return;
  // The side is judged in world coordinates against the same line a-b that DrawPicker uses, so the
  // part that lights up is the part that was clicked.
  state.region->seamSide = SeamSideAt(a, b, World(pickView, p));
  seam1->update();
}

void TinterDial::DrawPicker(platform::Canvas& c, int w, int h) {
  c.SetSize(w, h);
  c.SetBrushColor(WindowColour.get());
  c.FillRect({0, 0, w, h});
  const PatternRegion* r = state.region;
  if (!r || !r->boundary || r->boundary->points.empty()) return;
  ViewRec now = pickView;
  now.canvas = &c;
  // The copy shares its list pointer with pickView. Clearing it here makes the boundary go to the
  // canvas instead of being recorded into that list again.
  now.displayList = nullptr;
  DrawPatternBoundary(&now, r->boundary, LineColour.get());
  Point2D a, b;
  if (!HolderEnds(state.holder, a, b)) return;
  const IntPoint sa = Screen(now, a), sb = Screen(now, b);
  c.SetPenColor(InterfaceLineColour);
  c.MoveTo(sa.x, sa.y);
  c.LineTo(sb.x, sb.y);
  // The boundary on the chosen side, each edge that crosses the split line up to the crossing.
  const uint8_t side = r->seamSide & 1;
  auto onSide = [&](const Point2D& p) { return SeamSideAt(a, b, p) == side; };
  // The two cross products are proportional to the signed distances of p and q from the line a-b,
  // and t is the share of the edge up to the line. With a = (0,0), b = (10,0), p = (2,3) and q =
  // (2,-1), dp is 30, dq is -10 and t is 0.75, which gives (2,0). It is called just for edges with
  // one end on the chosen side.
  auto crossing = [&](const Point2D& p, const Point2D& q) {
    const double dp = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const double dq = (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x);
    const double t = dp / (dp - dq);
    return Point2D{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
  };
  c.SetPenColor(SeamSideColour);
  const std::vector<BoundaryPoint>& pts = r->boundary->points;
  for (size_t i = 0; i < pts.size(); ++i) {
    const Point2D& p = pts[i].p;
    // The modulo joins the last point to the first, since the boundary is closed without repeating
    // its first point.
    const Point2D& q = pts[(i + 1) % pts.size()].p;
    const bool inP = onSide(p), inQ = onSide(q);
    if (!inP && !inQ) continue;
    const Point2D from = inP ? p : crossing(p, q);
    const Point2D to = inQ ? q : crossing(p, q);
    const IntPoint s1 = Screen(now, from), s2 = Screen(now, to);
    c.MoveTo(s1.x, s1.y);
    c.LineTo(s2.x, s2.y);
  }
  // The allowance itself lies across the line, on the other side.
  const double dx = sb.x - sa.x, dy = sb.y - sa.y, len = std::hypot(dx, dy);
  // Both ends can fall on the same pixel; without this return the normal below would divide by
  // zero.
  if (len < 1) return;
  // A unit normal in pixels. Which side it points to depends on how the view maps the axes, so a
  // point 10 pixels off the middle is converted back to world and tested, and the normal is turned
  // round if that point lies on the chosen side. For a line from (10,50) to (110,50) the normal is
  // (0,1), the probe is (60,60), and the box reaches y 55, or y 45 after turning.
  Point2D normal{-dy / len, dx / len};
  const Point2D probe = World(now, {int(std::lround(sa.x + dx / 2 + normal.x * 10)),
                                    int(std::lround(sa.y + dy / 2 + normal.y * 10))});
  if (SeamSideAt(a, b, probe) == side) normal = {-normal.x, -normal.y};
  const int nx = int(std::lround(normal.x * SeamMarkPixels));
  const int ny = int(std::lround(normal.y * SeamMarkPixels));
  c.SetPenColor(LineColour.get() == PureRed ? InterfaceLineColour : SeamSideColour);
  // Polyline does not close the figure itself, so the first corner is repeated as the fifth point.
  const platform::ScreenPoint box[5] = {
      {sa.x, sa.y}, {sb.x, sb.y}, {sb.x + nx, sb.y + ny}, {sa.x + nx, sa.y + ny}, {sa.x, sa.y}};
  c.Polyline(box, 5);
}

// ---- The region dialog.

TpatDia::TpatDia() {
  setWindowTitle("pattern");
  setMinimumSize(350, 350);
  auto* modes = new QButtonGroup(this);
  IconFabric = NewButton("IconFabric", "fabric", 10, 10, 55);
  IconEdge = NewButton("IconEdge", "edge", 70, 10, 55);
  IconAngle = NewButton("IconAngle", "angle", 130, 10, 55);
  for (QPushButton* b : {IconFabric, IconEdge, IconAngle})
    MakeToggle(modes, b);
  connect(IconFabric, &QPushButton::clicked, this, [this] { FillModeClick(FillFabricWidth); });
  connect(IconEdge, &QPushButton::clicked, this, [this] { FillModeClick(FillEdgeDivision); });
  connect(IconAngle, &QPushButton::clicked, this, [this] { FillModeClick(FillAngleDivision); });
  LabelOrientate = NewLabel("LabelOrientate", "orientate :", 10, 44);
  auto* orientations = new QButtonGroup(this);
  OrientateTop = NewButton("OrientateTop", "top", 10, 66, 55);
  OrientateMid = NewButton("OrientateMid", "mid", 70, 66, 55);
  OrientateBot = NewButton("OrientateBot", "bot", 130, 66, 55);
  for (QPushButton* b : {OrientateTop, OrientateMid, OrientateBot})
    MakeToggle(orientations, b);
  connect(OrientateTop, &QPushButton::clicked, this, [this] { OrientationClick(0); });
  connect(OrientateMid, &QPushButton::clicked, this, [this] { OrientationClick(1); });
  connect(OrientateBot, &QPushButton::clicked, this, [this] { OrientationClick(2); });
  LabelFabric = NewLabel("LabelFabric", "Fabric", 10, 104);
  EditFabric = NewField("EditFabric", 90, 102);
  LabelNum = NewLabel("LabelNum", "Num", 10, 136);
  EditNum = NewField("EditNum", 90, 134);
  LabelRatio = NewLabel("LabelRatio", "ratio", 10, 168);
  EditRatio = NewField("EditRatio", 90, 166);
  LabelEdge = NewLabel("LabelEdge", "max. edge =", 10, 200);
  outEdge = NewLabel("outEdge", "", 90, 200);
  LabelName = NewLabel("LabelName", "text", 10, 232);
  // The name is free text with no Sync call behind it: RunRegionDialog fills it and OkPressed
  // reads it.
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  EditName->setGeometry(90, 230, 90, 24);
  TakeEnterAsOk(EditName);
  AddOkCancelUnits(340);
  Units->setVisible(false);
  WireOk();
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(190, 10, 256, 360);
  // Paints from the recorded list, transforming it each time so that it follows the latest zoom.
  // The canvas is valid for this call alone, hence the pointer is cleared at the end.
  Shape1->draw = [this](platform::Canvas& c, int w, int h) {
    c.SetSize(w, h);
    c.SetBrushColor(WindowColour.get());
    c.FillRect({0, 0, w, h});
    if (!view.displayList) return;
    view.canvas = &c;
    TransformDisplayList(&view);
    DrawDisplayList(&view);
    view.canvas = nullptr;
  };
  resize(456, 380);
}

void TpatDia::resizeEvent(QResizeEvent* event) {
  PatternEditForm::resizeEvent(event);
  Shape1->setGeometry(190, 10, std::max(50, width() - 200), std::max(50, height() - 20));
  // The recorded items stay valid when the size changes; a new zoom is enough and the region need
  // not be filled again.
  if (view.displayList) ZoomToFit(&view, {0, 0, Shape1->width(), Shape1->height()});
}

// Refills the region from the record, then records its pieces in a new list. If PreviewRegion
// fails, the last picture and edge text stay as they were.
void TpatDia::Preview() {
  if (!PreviewRegion(state)) return;
  KillDisplayList(&view);
  InitView(nullptr, view);
  if (!NewDisplayList(&view, PreviewItems, true)) return;
  // The items take their colour from the canvas they are recorded through.
  platform::Canvas pen(1, 1);
  // This one-pixel canvas supplies the pen state while recording and is not shown. The view must
  // let go of it before the function returns, because it is a local.
  view.canvas = &pen;
  for (const PatternBoundary* p = state.record->pieces; p; p = p->next)
    DrawPatternBoundary(&view, p, LineColour.get());
  view.canvas = nullptr;
  ZoomToFit(&view, {0, 0, Shape1->width(), Shape1->height()});
  // Read after the refill, so the text belongs to the pieces now on screen.
  outEdge->setText(platform::ToQString(MaxEdgeText(*state.record)));
  Redraw();
}

void TpatDia::Redraw() {
  Shape1->update();
}

void TpatDia::ShowButtons() {
  const PatternRec& r = *state.record;
  QPushButton* mode[] = {IconFabric, IconEdge, IconAngle};
  QPushButton* orientation[] = {OrientateTop, OrientateMid, OrientateBot};
  // The arrays are in the order of the stored values, and the limit of 2 keeps a larger value from
  // indexing past them. Qt does not emit clicked for setChecked, so this does not run the click
  // handlers.
  mode[std::min<int>(r.fillMode, 2)]->setChecked(true);
  orientation[std::min<int>(r.orientation, 2)]->setChecked(true);
}

// The fabric mode needs one width; both other modes share the number, the ratio and the
// longest-edge text.
void TpatDia::ShowFields() {
  const bool fabric = state.record->fillMode == FillFabricWidth;
  for (QWidget* w : {static_cast<QWidget*>(LabelFabric), static_cast<QWidget*>(EditFabric)})
    w->setVisible(fabric);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelNum, EditNum, LabelRatio, EditRatio,
                                                    LabelEdge, outEdge})
    w->setVisible(!fabric);
}

void TpatDia::ShowEdits() {
  if (!state.record) return;
  PatternRec& r = *state.record;
  const bool show = true;
  SyncLengthEdit(this, EditFabric, show, untouched, valid, r.fabricWidth, 0, MaxFabricWidth,
                 MinFabricWidth);
  SyncUnitEdit(this, EditNum, show, untouched, valid, r.number, 8, MaxPanelNumber, MinPanelNumber);
  SyncFractionEdit(this, EditRatio, show, untouched, valid, r.ratio, 0, MaxRatioPercent,
                   MinRatioPercent);
  outEdge->setText(platform::ToQString(MaxEdgeText(r)));
}

// The fields are read in order and the first that does not hold stops the reading. The preview
// then shows the record as it stands, and the false result makes OkPressed keep the dialog open,
// so OK has to be pressed again to close it.
bool TpatDia::ValidateEdits() {
  if (!state.record) return true;
  PatternRec& r = *state.record;
  const bool read = false;
  const bool held = ReadBack(EditFabric,
                             [&] {
                               SyncLengthEdit(this, EditFabric, read, untouched, valid,
                                              r.fabricWidth, 0, MaxFabricWidth, MinFabricWidth);
                             }) &&
                    ReadBack(EditNum,
                             [&] {
                               SyncUnitEdit(this, EditNum, read, untouched, valid, r.number, 8,
                                            MaxPanelNumber, MinPanelNumber);
                             }) &&
                    ReadBack(EditRatio, [&] {
                      SyncFractionEdit(this, EditRatio, read, untouched, valid, r.ratio, 0,
                                       MaxRatioPercent, MinRatioPercent);
                    });
  if (held) return true;
  Preview();
  return false;
}

// The fields are filled last, from the record as the new mode and the preview have left it.
void TpatDia::FillModeClick(uint8_t mode) {
  if (!state.record) return;
  SetRegionFillMode(*state.record, mode);
  ShowButtons();
  ShowFields();
  Preview();
  ShowEdits();
}

void TpatDia::OrientationClick(uint8_t orientation) {
  if (!state.record) return;
  const bool kept = SetRegionOrientation(*state.record, orientation);
  // The button group has already checked the clicked button. Setting the buttons from the record
  // again puts the mark back if the orientation was not taken.
  ShowButtons();
  if (kept) Preview();
}

// The name goes into the record here alone, after the other fields have held, so typing in it has
// no effect on the region before OK.
void TpatDia::OkPressed() {
  if (!ValidateEdits()) return;
  SetRegionName(*state.record, platform::FromQString(EditName->text()));
  SetModalResult(mrOk);
}

// ---- The seams dialog.

TPatternSeamDia::TPatternSeamDia() {
  setWindowTitle("seams");
  LabelPanel = NewLabel("LabelPanel", "Panel Seams", 10, 12);
  LabelPanel->setGeometry(10, 12, 140, 20);
  panelSeam = NewField("panelSeam", 150, 10);
  LabelDivide = NewLabel("LabelDivide", "Default divide Seams", 10, 44);
  LabelDivide->setGeometry(10, 44, 140, 20);
  DivideSeam = NewField("DivideSeam", 150, 42);
  AddOkCancelUnits(80);
  Units->setVisible(false);
  WireOk();
  resize(260, 120);
}

// Both fields work on the form's own panelWidth and divideWidth, not on the pattern, so Cancel has
// nothing to undo.
void TPatternSeamDia::ShowEdits() {
  const bool show = true;
  SyncLengthEdit(this, panelSeam, show, untouched, valid, panelWidth, 0, MaxSeamWidth,
                 MinSeamWidth);
  SyncLengthEdit(this, DivideSeam, show, untouched, valid, divideWidth, 0, MaxSeamWidth,
                 MinSeamWidth);
}

bool TPatternSeamDia::ValidateEdits() {
  const bool read = false;
  // The second width is not read until the first one holds.
  return ReadBack(panelSeam,
                  [&] {
                    SyncLengthEdit(this, panelSeam, read, untouched, valid, panelWidth, 0,
                                   MaxSeamWidth, MinSeamWidth);
                  }) &&
         ReadBack(DivideSeam, [&] {
           SyncLengthEdit(this, DivideSeam, read, untouched, valid, divideWidth, 0, MaxSeamWidth,
                          MinSeamWidth);
         });
}

// ---- The pattern preferences.

TPatternPrefDia::TPatternPrefDia() {
  setWindowTitle("Preferences");
  auto* column = new QVBoxLayout(this);
  // Makes a check box owned by the form and adds it to the column, so the boxes appear in the
  // order of the calls.
  auto box = [&](const char* name, const char* text) {
    auto* b = new QCheckBox(text, this);
    b->setObjectName(name);
    column->addWidget(b);
    return b;
  };
  PanelNumbers = box("PanelNumbers", "Display panel numbers");
  PanelColours = box("PanelColours", "Display panel colours");
  ClipRadial = box("ClipRadial", "Clip radial seams");
  AddOkCancelRow(column, OK, Cancel);
}

// ---- The forms and their run routines.

TinterDial& InterDialForm() {
  // The form is made on the first call, which must come after QApplication exists, and is not
  // deleted, so no widget destructor runs at exit after the application is gone. The same form
  // serves every run, so the run routines must reset what the last one left. The three functions
  // below work alike.
  static TinterDial* form = new TinterDial;
  return *form;
}

TpatDia& PatDiaForm() {
  static TpatDia* form = new TpatDia;
  return *form;
}

TPatternSeamDia& PatternSeamForm() {
  static TPatternSeamDia* form = new TPatternSeamDia;
  return *form;
}

TPatternPrefDia& PatternPrefForm() {
  static TPatternPrefDia* form = new TPatternPrefDia;
  return *form;
}

bool RunInterfaceDialog(PatternRegion* holder) {
  TinterDial& f = InterDialForm();
  if (!OpenInterfaceDialog(holder, f.state)) return false;
  f.dragging = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.FitViews();
  f.ShowMode();
  f.ShowEdits();
  // Asks whether the field would be visible once the form is shown; isVisible would be false here
  // because the form is still hidden. ShowMode must have run before.
  f.firstEdit = f.EditPos->isVisibleTo(&f) ? f.EditPos : f.EditSeam;
  f.changed = false;
  const bool ok = ShowAtMouse(f) == mrOk;
  // Cancelling needs the state, so it comes before the reset. Clearing the state also drops the
  // region pointer, which could go stale between runs; the handlers do nothing while it is null.
  if (!ok) CancelInterfaceDialog(f.state);
  KillDisplayList(&f.view);
  KillDisplayList(&f.pickView);
  f.state = InterfaceDialogState{};
  return ok;
}

bool RunRegionDialog(PatternRegion* region) {
  TpatDia& f = PatDiaForm();
  if (!OpenRegionDialog(region, f.state)) return false;
  f.ShowButtons();
  f.ShowFields();
  f.EditName->setText(platform::ToQString(f.state.record->name));
  f.Preview();
  f.ShowEdits();
  // The focus must start in a field that ShowFields has left visible for this fill mode.
  f.firstEdit = f.state.record->fillMode == FillFabricWidth ? f.EditFabric : f.EditNum;
  f.changed = false;
  const bool ok = ShowAtMouse(f) == mrOk;
  if (!ok) CancelRegionDialog(f.state);
  KillDisplayList(&f.view);
  f.state = RegionDialogState{};
  return ok;
}

bool RunSeamsDialog() {
  TPatternSeamDia& f = PatternSeamForm();
  // Copies the two widths into the form; they go back through ApplySeamWidths after OK and are
  // left alone otherwise.
  f.panelWidth = Pattern.panelSeamWidth;
  f.divideWidth = Pattern.defaultDivideSeamWidth;
  f.ShowEdits();
  f.firstEdit = f.panelSeam;
  f.changed = false;
  if (ShowAtMouse(f) != mrOk) return false;
  ApplySeamWidths(f.panelWidth, f.divideWidth);
  return true;
}

bool RunPatternPreferences() {
  TPatternPrefDia& f = PatternPrefForm();
  struct Pair {
    QCheckBox* box;
    // One table pairs each box with its preference for both loading and storing, so a new option
    // needs a row here and a box on the form.
    prefs::ByteField field;
  } pairs[] = {{f.PanelNumbers, ShowPanelNumbers},
               {f.PanelColours, DisplayPanelColours},
               {f.ClipRadial, ClipRadialSeams}};
  for (const Pair& p : pairs)
    p.box->setChecked(p.field.get() != 0);
  if (ShowAtMouse(f) != mrOk) return false;
  // Any stored value other than 0 shows as checked, and OK writes it back as 1, so a stored 2
  // becomes 1.
  for (const Pair& p : pairs)
    p.field.set(p.box->isChecked() ? 1 : 0);
  return true;
}
