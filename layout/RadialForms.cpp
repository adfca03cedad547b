/*
 * Shows two layout dialogs, one for radial groups and one for the vertical middle, each working
 * directly on a dialog record owned by the caller. Each form is built once and reused: its Run
 * function points d at the record, fills the controls and edits, shows the form, then clears d. A
 * click or a finished edit writes into the record's group, the division functions recompute the
 * tables where needed, and the labels and sketch are refreshed from them. Nothing is rolled back
 * here on cancel; the Run functions only report OK and the changed flag, so the caller decides
 * what to keep.
 */
#include "layout/RadialForms.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/PrefDesign.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "platform/ui/Text.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

using platform::mrOk;

namespace {

// Unit codes for SyncUnitEdit: 7 goes with the angle limits, 6 with the ratios, which are held as
// fractions and edited as percentages.
constexpr int DegreesCode = 7;
constexpr int PercentCode = 6;
// Both forms share this geometry. The sketch starts right of the edits at 300 and ends at 620, so
// the form is 630 wide with its margin; its bottom at 10 + 360 = 370 leaves the OK row free at
// 374.
constexpr int SketchLeft = 300;
constexpr int SketchWidth = 320;
constexpr int SketchHeight = 360;

// Sets a button's state without running its handler, because setChecked does not emit clicked. A
// user's click toggles a checkable button by itself, so the handlers refresh the buttons from the
// group afterwards; otherwise clicking the button that is already down would leave it up.
void SetDown(QPushButton* b, bool down) {
  b->setCheckable(true);
  b->setChecked(down);
}

QString Width(double mm) {
  return platform::ToQString(RealToStr(1, mm));
}

} // namespace

// ---- The radial group dialog.

TRadDia::TRadDia() {
  // The edits sit in rows 30 pixels apart, with each label two pixels lower than its edit to line
  // up the text, as with Number at 164 and its edit at 162.
  SpeedButton1 = NewButton("SpeedButton1", "width", 10, 10, 60);
  SpeedButton2 = NewButton("SpeedButton2", "number", 75, 10, 60);
  SpeedButton3 = NewButton("SpeedButton3", "short", 10, 40, 60);
  SpeedButton4 = NewButton("SpeedButton4", "to edge", 75, 40, 60);
  FullLeech = NewButton("FullLeech", "full leech", 145, 40, 70);
  PartLeech = NewButton("PartLeech", "part leech", 220, 40, 70);
  for (int i = 0; i < 3; ++i) {
    // Object names count from 1 but captions show the stored value, so "orient1" is captioned 0
    // and sets orientation 0. The three buttons land at x = 145, 180 and 215.
    const std::string name = "orient" + std::to_string(i + 1);
    orient[i] = NewButton(name.c_str(), std::to_string(i).c_str(), 145 + 35 * i, 10);
  }
  NewLabel("LabelFabric", "Fabric width", 10, 74);
  EditFabric = NewEdit("EditFabric", 110, 72);
  NewLabel("LabelSeam", "Seam width", 10, 104);
  EditSeam = NewEdit("EditSeam", 110, 102);
  NewLabel("LabelAngle", "Angle limit", 10, 134);
  EditAngle = NewEdit("EditAngle", 110, 132);
  NewLabel("LabelNumber", "Number", 10, 164);
  EditNumber = NewEdit("EditNumber", 110, 162);
  NewLabel("LabelRatio", "ratio", 10, 194);
  EditRatio = NewEdit("EditRatio", 110, 192);
  LabelEnd = NewLabel("LabelEnd", "end", 10, 224);
  EditEnd = NewEdit("EditEnd", 110, 222);
  LabelAlongHead = NewLabel("LabelAlongHead", "along head", 10, 254);
  EditAlongHead = NewEdit("EditAlongHead", 110, 252);
  Reduce = new QCheckBox("reduce", this);
  Reduce->setObjectName("Reduce");
  Reduce->setGeometry(10, 284, 90, 22);
  EditReduce = NewEdit("EditReduce", 110, 282);
  NewLabel("LabelHeadReduce", "head reduce", 10, 314);
  EditHeadReduce = NewEdit("EditHeadReduce", 110, 312);
  WidthLabel1 = NewLabel("WidthLabel1", "luff =", 10, 344);
  WidthValue1 = NewLabel("WidthValue1", "", 70, 344);
  WidthLabel2 = NewLabel("WidthLabel2", "leech =", 150, 344);
  WidthValue2 = NewLabel("WidthValue2", "", 210, 344);
  TwoSides = NewLabel("TwoSides", "2 sides", 220, 72);
  TwoSides->setStyleSheet("color: magenta");
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(SketchLeft, 10, SketchWidth, SketchHeight);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { Draw(c, w, h); };
  Shape1->mouse = [this](IntPoint p) { Shape1Mouse(p); };
  AddOkCancelUnits(374);
  resize(SketchLeft + SketchWidth + 10, 410);

  // Wraps a one-field change to the group into a click handler. The order matters: the divisions
  // are recomputed before the widths and the sketch, which read their results. The change is
  // captured by value, since the handler outlives this constructor. The edits are not reloaded, so
  // text typed but not yet read back stays as it is.
  auto set = [this](auto apply) {
    return [this, apply] {
      if (!d) return;
      apply(d->group);
      changed = true;
      RadialDivisions(*d);
      ShowControls();
      ShowWidths();
      Redraw();
    };
  };
  connect(SpeedButton1, &QPushButton::clicked, this, set([](PanelGroupRec& g) { g.endMode = 0; }));
  connect(SpeedButton2, &QPushButton::clicked, this, set([](PanelGroupRec& g) { g.endMode = 1; }));
  connect(SpeedButton3, &QPushButton::clicked, this,
          set([](PanelGroupRec& g) { g.twistSeams = 0; }));
  connect(SpeedButton4, &QPushButton::clicked, this,
          set([](PanelGroupRec& g) { g.twistSeams = 1; }));
  connect(FullLeech, &QPushButton::clicked, this, set([](PanelGroupRec& g) { g.subtype = 0; }));
  connect(PartLeech, &QPushButton::clicked, this, set([](PanelGroupRec& g) { g.subtype = 7; }));
  for (int i = 0; i < 3; ++i)
    connect(orient[i], &QPushButton::clicked, this,
            set([i](PanelGroupRec& g) { g.orientation = static_cast<uint8_t>(i); }));
  // Unlike the buttons above, this also reloads the edits, because the reduce positions appear
  // with the tick. Focus moves only after ShowControls, when EditReduce has had the chance to
  // become visible.
  connect(Reduce, &QCheckBox::clicked, this, [this](bool on) {
    if (!d) return;
    SetRadialReduce(*d, on);
    changed = true;
    ShowControls();
    ShowEdits();
    ShowWidths();
    if (on) EditReduce->setFocus();
    Redraw();
  });
}

// Sets every button and the visibility of fields from the group alone, so it can be called after
// any change. It reads d without a check; callers make sure it is set.
void TRadDia::ShowControls() {
  const PanelGroupRec& g = d->group;
  const bool head = g.kind == KindRadialHead;
  const bool byNumber = g.endMode == 1;
  for (QPushButton* b : {SpeedButton1, SpeedButton2})
    b->setVisible(d->showEndMode);
  SetDown(SpeedButton1, g.endMode == 0);
  SetDown(SpeedButton2, g.endMode == 1);
  for (QPushButton* b : {SpeedButton3, SpeedButton4})
    b->setVisible(d->showLastToEdge);
  SetDown(SpeedButton3, g.twistSeams == 0);
  SetDown(SpeedButton4, g.twistSeams != 0);
  // The choice between full and part leech exists only for the first head group, and the "along
  // head" field only once part leech (subtype 7) is chosen.
  const bool firstHead = head && d->first;
  FullLeech->setVisible(firstHead);
  PartLeech->setVisible(firstHead);
  SetDown(FullLeech, g.subtype != 7);
  SetDown(PartLeech, g.subtype == 7);
  // ShownOrientation folds out-of-range values to 0, so one of the three buttons is down whatever
  // is stored: a stored 5 presses the button captioned 0.
  for (int i = 0; i < 3; ++i)
    SetDown(orient[i], ShownOrientation(g.orientation) == i);
  // The number, ratio, width labels and reduce tick belong to dividing by number (endMode 1);
  // dividing by width (endMode 0) hides them.
  for (QWidget* w : std::initializer_list<QWidget*>{EditNumber, EditRatio, WidthLabel1, WidthLabel2,
                                                    WidthValue1, WidthValue2, Reduce})
    w->setVisible(byNumber);
  LabelEnd->setVisible(!head);
  EditEnd->setVisible(!head);
  EditReduce->setVisible(byNumber && g.option);
  EditHeadReduce->setVisible(head && g.option);
  LabelAlongHead->setVisible(firstHead && g.subtype == 7);
  EditAlongHead->setVisible(firstHead && g.subtype == 7);
  Reduce->setChecked(g.option != 0);
  TwoSides->setVisible(SeamsOnBothSides());
}

void TRadDia::ShowWidths() {
  const RadialWidthText t = RadialWidths(*d);
  WidthLabel1->setText(QString::fromStdString(t.firstLabel));
  WidthLabel2->setText(QString::fromStdString(t.secondLabel));
  WidthValue1->setText(Width(t.firstValue));
  WidthValue2->setText(Width(t.secondValue));
}

// Loads the edits from the group; the true passed to each Sync call selects that direction, and
// ValidateEdits passes false to read back. Limits and unit codes are repeated in both methods, so
// a change to one must be made in the other.
void TRadDia::ShowEdits() {
  PanelGroupRec& g = d->group;
  // The running length at the last point is the length of the whole edge: points at 0, 1200 and
  // 3000 give 3000. An edge without points gives 0 instead of indexing before the array.
  const double far =
      d->far.points.count > 0 ? d->far.points.points[d->far.points.count - 1].length : 0;
  const double corner =
      d->corner.points.count > 0 ? d->corner.points.points[d->corner.points.count - 1].length : 0;
  SyncLengthEdit(this, EditFabric, true, untouched, valid, g.fabricWidth, 0, 10000, 0);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, g.seamWidth, 0, 1000, 0);
  SyncUnitEdit(this, EditAngle, true, untouched, valid, g.angleLimit, DegreesCode, 89, 0);
  // The group's number is rounded to a whole one for the integer edit, so 6.6 shows as 7.
  int32_t n = static_cast<int32_t>(std::lround(g.number));
  SyncIntegerEdit(this, EditNumber, true, untouched, valid, n, 50, 1);
  // Shown in percent: a ratio of 1.25 appears as 125, and the limits 1000 and 10 stand for ratios
  // of 10 and 0.1.
  double ratio = g.ratioA * 100;
  SyncUnitEdit(this, EditRatio, true, untouched, valid, ratio, PercentCode, 1000, 10);
  SyncLengthEdit(this, EditEnd, true, untouched, valid, g.rotateFoot, 0, 1000, 0);
  SyncFractionEdit(this, EditAlongHead, true, untouched, valid, g.referenceSeam, corner, 99, 1);
  // Measured against the full edge, not farUsed, whose own length already depends on this
  // position.
  SyncFractionEdit(this, EditReduce, true, untouched, valid, g.positionB, far, 99, 1);
  SyncFractionEdit(this, EditHeadReduce, true, untouched, valid, g.positionC, corner, 99, 1);
}

// Reads the edits back one after another. The && chain stops at the first ReadBack that returns
// false, so the fields after it are not read in that pass and the method returns false.
bool TRadDia::ValidateEdits() {
  PanelGroupRec& g = d->group;
  const double far =
      d->far.points.count > 0 ? d->far.points.points[d->far.points.count - 1].length : 0;
  const double corner =
      d->corner.points.count > 0 ? d->corner.points.points[d->corner.points.count - 1].length : 0;
  // Working copies in the edits' own form, a whole number and a percentage. The reading lambdas
  // change these by reference and then convert them back into the group.
  int32_t n = static_cast<int32_t>(std::lround(g.number));
  double ratio = g.ratioA * 100;
  // Used for the fields that the divisions depend on. Its argument is evaluated first, so the
  // group already holds what was read; on false the tables and width labels are brought up to date
  // before the chain stops. Fabric width, seam width and angle limit go without it.
  auto divided = [this](bool done) {
    if (!done) {
      RadialDivisions(*d);
      ShowWidths();
    }
    return done;
  };
  const bool ok =
      ReadBack(EditFabric,
               [&] {
                 SyncLengthEdit(this, EditFabric, false, untouched, valid, g.fabricWidth, 0, 10000,
                                0);
               }) &&
      ReadBack(EditSeam,
               [&] {
                 SyncLengthEdit(this, EditSeam, false, untouched, valid, g.seamWidth, 0, 1000, 0);
               }) &&
      ReadBack(EditAngle,
               [&] {
                 SyncUnitEdit(this, EditAngle, false, untouched, valid, g.angleLimit, DegreesCode,
                              89, 0);
               }) &&
      divided(ReadBack(EditNumber,
                       [&] {
                         SyncIntegerEdit(this, EditNumber, false, untouched, valid, n, 50, 1);
                         g.number = n;
                       })) &&
      divided(ReadBack(EditRatio,
                       [&] {
                         SyncUnitEdit(this, EditRatio, false, untouched, valid, ratio, PercentCode,
                                      1000, 10);
                         // Back from percent to the stored fraction, so 80 becomes 0.8.
                         g.ratioA = ratio / 100;
                       })) &&
      divided(ReadBack(EditEnd,
                       [&] {
                         SyncLengthEdit(this, EditEnd, false, untouched, valid, g.rotateFoot, 0,
                                        1000, 0);
                       })) &&
      divided(ReadBack(EditAlongHead,
                       [&] {
                         SyncFractionEdit(this, EditAlongHead, false, untouched, valid,
                                          g.referenceSeam, corner, 99, 1);
                       })) &&
      divided(ReadBack(EditReduce,
                       [&] {
                         SyncFractionEdit(this, EditReduce, false, untouched, valid, g.positionB,
                                          far, 99, 1);
                       })) &&
      divided(ReadBack(EditHeadReduce, [&] {
        SyncFractionEdit(this, EditHeadReduce, false, untouched, valid, g.positionC, corner, 99, 1);
      }));
  return ok;
}

// Only schedules a repaint; Qt calls the drawing later and merges repeated requests, so calling
// this after every change is cheap.
void TRadDia::Redraw() {
  Shape1->update();
}

// Draws from the tables as last computed, so they must be up to date before Redraw. With reduce
// on, the last division is highlighted; 0 highlights none, as entries count from 1. Without a
// record there is nothing to draw, which matters because the form outlives each run.
void TRadDia::Draw(platform::Canvas& canvas, int w, int h) {
  if (!d) return;
  DrawDivisionSketch(canvas, w, h, d->farTable, d->cornerTable,
                     d->group.option ? d->farTable.count : 0);
}

// A click in the sketch moves the reduce position, so it counts only while reduce is on. The pixel
// is turned into a point of the sail's plane using the picture's current size, which keeps it
// right after resizing. If no crossing is found, the changed flag and the display stay as they
// were.
void TRadDia::Shape1Mouse(IntPoint p) {
  if (!d || !d->group.option) return;
  if (!RadialReduceAt(*d, SketchPoint(Shape1->width(), Shape1->height(), p))) return;
  changed = true;
  ShowEdits();
  ShowWidths();
  Redraw();
}

// The form is created at first use and never deleted, which avoids destroying a widget during
// static destruction, after the application object is gone. State left from one run is still there
// in the next, so RunRadialDia resets it.
TRadDia& RadDia() {
  static TRadDia* f = new TRadDia;
  return *f;
}

// Returns true only for OK. The changed flag is filled in either way, so on cancel it can be true
// although the edits are to be dropped.
bool RunRadialDia(RadialDialog& dialog, bool& changed) {
  TRadDia& f = RadDia();
  const char* captions[] = {"head", "clew", "tack"};
  // Turns the kind into a caption index, with KindRadialHead giving 0. The clamp keeps an
  // unexpected kind inside the array.
  const int k = std::clamp<int>(dialog.group.kind, KindRadialHead, KindRadialTack) - KindRadialHead;
  f.setWindowTitle(captions[k]);
  // Must come before the Show calls below, which use d unchecked.
  f.d = &dialog;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowControls();
  f.ShowEdits();
  f.ShowWidths();
  // The number edit is hidden when dividing by width, so the first edit is then the fabric width.
  f.firstEdit = dialog.group.endMode == 1 ? f.EditNumber : f.EditFabric;
  const int result = ShowAtMouse(f);
  LayoutDialogsMaximised.set(f.isMaximized() ? 1 : 0);
  // The record belongs to the caller and may be gone once this returns; with d null, the click and
  // draw handlers do nothing.
  f.d = nullptr;
  changed = f.changed;
  return result == mrOk;
}

// ---- The vertical-middle dialog.

TVertMidDia::TVertMidDia() {
  setWindowTitle("Vertical middle");
  for (int i = 0; i < 3; ++i) {
    const std::string name = "orient" + std::to_string(i + 1);
    orient[i] = NewButton(name.c_str(), std::to_string(i).c_str(), 10 + 35 * i, 10);
  }
  NewLabel("LabelFabric", "Fabric width", 10, 44);
  EditFabric = NewEdit("EditFabric", 110, 42);
  NewLabel("LabelSeam", "Seam width", 10, 74);
  EditSeam = NewEdit("EditSeam", 110, 72);
  NewLabel("LabelAngle", "Angle limit", 10, 104);
  EditAngle = NewEdit("EditAngle", 110, 102);
  NewLabel("LabelUpperNumber", "Number", 10, 134);
  EditUpperNumber = NewEdit("EditUpperNumber", 110, 132);
  NewLabel("LabelUpperRatio", "ratio", 10, 164);
  EditUpperRatio = NewEdit("EditUpperRatio", 110, 162);
  LabelLowerNumber = NewLabel("LabelLowerNumber", "Number", 10, 194);
  EditLowerNumber = NewEdit("EditLowerNumber", 110, 192);
  LabelLowerRatio = NewLabel("LabelLowerRatio", "ratio", 10, 224);
  EditLowerRatio = NewEdit("EditLowerRatio", 110, 222);
  spikes = new QComboBox(this);
  spikes->setObjectName("spikes");
  // Items 0 to 5 are added in order, so an item's index is also the spike count passed to
  // SetSpikes.
  for (int i = 0; i <= 5; ++i)
    spikes->addItem(QString::number(i));
  spikes->setGeometry(210, 132, 50, 24);
  Reduce = new QCheckBox("reduce", this);
  Reduce->setObjectName("Reduce");
  Reduce->setGeometry(10, 254, 90, 22);
  EditReduce = NewEdit("EditReduce", 110, 252);
  EditLowerReduce = NewEdit("EditLowerReduce", 110, 282);
  UpperLeech = NewLabel("UpperLeech", "", 10, 312);
  UpperLuff = NewLabel("UpperLuff", "", 150, 312);
  LowerLeech = NewLabel("LowerLeech", "", 10, 334);
  LowerLuff = NewLabel("LowerLuff", "", 150, 334);
  TwoSides = NewLabel("TwoSides", "2 sides", 210, 42);
  TwoSides->setStyleSheet("color: magenta");
  ShapeBoth = new QCheckBox("shape both sides", this);
  ShapeBoth->setObjectName("ShapeBoth");
  ShapeBoth->setGeometry(210, 72, 140, 22);
  connect(ShapeBoth, &QCheckBox::clicked, this, [this](bool on) {
    if (d) d->shapeBothSides = on ? 1 : 0;
  });
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(SketchLeft, 10, SketchWidth, SketchHeight);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { Draw(c, w, h); };
  Shape1->mouse = [this](IntPoint p) { Shape1Mouse(p); };
  AddOkCancelUnits(374);
  resize(SketchLeft + SketchWidth + 10, 410);
  // Orientation leaves the divisions alone, so only the controls are refreshed here, with no new
  // tables and no repaint of the sketch.
  for (int i = 0; i < 3; ++i)
    connect(orient[i], &QPushButton::clicked, this, [this, i] {
      if (!d) return;
      d->group.orientation = static_cast<uint8_t>(i);
      changed = true;
      ::ShowVertMidControls();
    });
  // activated fires for a user's choice only, so the setCurrentIndex in ShowControls cannot come
  // back here. The divisions are redone before the controls, whose leech and luff widths come from
  // them.
  connect(spikes, &QComboBox::activated, this, [this](int index) {
    if (!d) return;
    SetSpikes(d->group, index);
    changed = true;
    VertMidDivisions(*d);
    ::ShowVertMidControls();
    ShowEdits();
    Redraw();
  });
  // The second side has to receive the option before the divisions are computed, hence the copy
  // directly after the assignment. Focus goes to EditReduce last, once the refresh has made it
  // visible.
  connect(Reduce, &QCheckBox::clicked, this, [this](bool on) {
    if (!d) return;
    d->group.option = on ? 1 : 0;
    CopyToSecondSide(d->group);
    changed = true;
    VertMidDivisions(*d);
    ::ShowVertMidControls();
    ShowEdits();
    if (on) EditReduce->setFocus();
    Redraw();
  });
}

// Fills in values and shows or hides the reduce fields. The spike, lower number, lower ratio and
// ShapeBoth visibility is left to the free function ShowVertMidControls, which is why the handlers
// call that and not this method.
void TVertMidDia::ShowControls() {
  const PanelGroupRec& g = d->group;
  for (int i = 0; i < 3; ++i)
    SetDown(orient[i], ShownOrientation(g.orientation) == i);
  // A stored value above 5 shows as 5; an index outside the list would leave the box with no
  // selection.
  spikes->setCurrentIndex(std::clamp<int>(g.shelfFoot, 0, 5));
  Reduce->setChecked(g.option != 0);
  EditReduce->setVisible(g.option != 0);
  EditLowerReduce->setVisible(g.option != 0);
  TwoSides->setVisible(SeamsOnBothSides());
  ShapeBoth->setChecked(d->shapeBothSides != 0);
  UpperLeech->setText("leech = " + Width(d->upperLeech));
  UpperLuff->setText("luff = " + Width(d->upperLuff));
  // The lower captions come from the record, whereas the upper ones are fixed text.
  LowerLeech->setText(d->lowerLeechCaption + Width(d->lowerLeech));
  LowerLuff->setText(d->lowerLuffCaption + Width(d->lowerLuff));
}

void TVertMidDia::ShowEdits() {
  PanelGroupRec& g = d->group;
  auto length = [](const InterfaceCurve& c) {
    return c.points.count > 0 ? c.points.points[c.points.count - 1].length : 0.0;
  };
  SyncLengthEdit(this, EditFabric, true, untouched, valid, g.fabricWidth, 0, 10000, 0);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, g.seamWidth, 0, 1000, 0);
  SyncUnitEdit(this, EditAngle, true, untouched, valid, g.angleLimit, DegreesCode, 89, 0);
  // The upper number goes through ShownUpperNumber and is stored with SetUpperNumber, so the two
  // must stay a matching pair. The lower number is kept in ratioB and the lower ratio in ratioC.
  int32_t up = ShownUpperNumber(g), low = static_cast<int32_t>(std::lround(g.ratioB));
  SyncIntegerEdit(this, EditUpperNumber, true, untouched, valid, up, 50, 1);
  SyncIntegerEdit(this, EditLowerNumber, true, untouched, valid, low, 50, 1);
  double ra = g.ratioA * 100, rc = g.ratioC * 100;
  SyncUnitEdit(this, EditUpperRatio, true, untouched, valid, ra, PercentCode, 1000, 10);
  SyncUnitEdit(this, EditLowerRatio, true, untouched, valid, rc, PercentCode, 1000, 10);
  // The upper reduce position is scaled by the whole upper edge and the lower one by the whole
  // lower edge; an edge without points counts as length 0.
  SyncFractionEdit(this, EditReduce, true, untouched, valid, g.positionB, length(d->upper), 99, 1);
  SyncFractionEdit(this, EditLowerReduce, true, untouched, valid, g.positionC, length(d->lower), 99,
                   1);
}

// Works like the radial dialog's version: fields are read in order and the first false ends the
// pass.
bool TVertMidDia::ValidateEdits() {
  PanelGroupRec& g = d->group;
  auto length = [](const InterfaceCurve& c) {
    return c.points.count > 0 ? c.points.points[c.points.count - 1].length : 0.0;
  };
  int32_t up = ShownUpperNumber(g), low = static_cast<int32_t>(std::lround(g.ratioB));
  double ra = g.ratioA * 100, rc = g.ratioC * 100;
  // On false, the second side is updated first, then the divisions, then the display. The edits
  // are reloaded too, so the other fields show the group as it now stands.
  auto divided = [this](bool done) {
    if (!done) {
      CopyToSecondSide(d->group);
      VertMidDivisions(*d);
      ::ShowVertMidControls();
      ShowEdits();
    }
    return done;
  };
  return ReadBack(EditFabric,
                  [&] {
                    SyncLengthEdit(this, EditFabric, false, untouched, valid, g.fabricWidth, 0,
                                   10000, 0);
                  }) &&
         ReadBack(EditSeam,
                  [&] {
                    SyncLengthEdit(this, EditSeam, false, untouched, valid, g.seamWidth, 0, 1000,
                                   0);
                  }) &&
         ReadBack(EditAngle,
                  [&] {
                    SyncUnitEdit(this, EditAngle, false, untouched, valid, g.angleLimit,
                                 DegreesCode, 89, 0);
                  }) &&
         divided(ReadBack(EditUpperNumber,
                          [&] {
                            SyncIntegerEdit(this, EditUpperNumber, false, untouched, valid, up, 50,
                                            1);
                            // Runs inside the read, so the new number is in the group before
                            // divided recomputes anything.
                            SetUpperNumber(g, up);
                          })) &&
         divided(ReadBack(EditUpperRatio,
                          [&] {
                            SyncUnitEdit(this, EditUpperRatio, false, untouched, valid, ra,
                                         PercentCode, 1000, 10);
                            g.ratioA = ra / 100;
                          })) &&
         divided(ReadBack(EditLowerNumber,
                          [&] {
                            SyncIntegerEdit(this, EditLowerNumber, false, untouched, valid, low, 50,
                                            1);
                            g.ratioB = low;
                          })) &&
         divided(ReadBack(EditLowerRatio,
                          [&] {
                            SyncUnitEdit(this, EditLowerRatio, false, untouched, valid, rc,
                                         PercentCode, 1000, 10);
                            g.ratioC = rc / 100;
                          })) &&
         divided(ReadBack(EditReduce,
                          [&] {
                            SyncFractionEdit(this, EditReduce, false, untouched, valid, g.positionB,
                                             length(d->upper), 99, 1);
                          })) &&
         divided(ReadBack(EditLowerReduce, [&] {
           SyncFractionEdit(this, EditLowerReduce, false, untouched, valid, g.positionC,
                            length(d->lower), 99, 1);
         }));
}

void TVertMidDia::Redraw() {
  Shape1->update();
}

// Same scheme as the radial sketch: the last upper division is highlighted while reduce is on,
// otherwise none.
void TVertMidDia::Draw(platform::Canvas& canvas, int w, int h) {
  if (!d) return;
  DrawDivisionSketch(canvas, w, h, d->upperTable, d->lowerTable,
                     d->group.option ? d->upperTable.count : 0);
}

// A click picks the upper division nearest to it and hands it to VertMidSpikeAt; unlike the radial
// sketch, this works with reduce off as well.
void TVertMidDia::Shape1Mouse(IntPoint p) {
  if (!d) return;
  const int i = NearestDivision(Shape1->width(), Shape1->height(), d->upperTable, p);
  // Divisions count from 1, so a result below 1 means none was found. The test stands first so
  // that VertMidSpikeAt is not called with such an index.
  if (i < 1 || !VertMidSpikeAt(*d, i)) return;
  changed = true;
  ::ShowVertMidControls();
  Redraw();
}

// One lasting instance, kept for the same reasons as RadDia.
TVertMidDia& VertMidDia() {
  static TVertMidDia* f = new TVertMidDia;
  return *f;
}

// Runs the common refresh, then shows the spike and lower-edge fields and the upper widths and
// hides ShapeBoth. It finds the form through VertMidDia(), so d must be set before it is called.
void SailShowVertMidControls() {
  TVertMidDia& f = VertMidDia();
  f.ShowControls();
  for (QWidget* w : std::initializer_list<QWidget*>{f.spikes, f.LabelLowerNumber, f.EditLowerNumber,
                                                    f.LabelLowerRatio, f.EditLowerRatio,
                                                    f.UpperLeech, f.UpperLuff})
    w->setVisible(true);
  f.ShapeBoth->setVisible(false);
}

// Follows the same sequence as RunRadialDia, including the changed flag that is reported on cancel
// too.
bool RunVertMidDia(VertMidDialog& dialog, bool& changed) {
  TVertMidDia& f = VertMidDia();
  f.d = &dialog;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  // Refreshed through the free function, as in the handlers, so the form opens with the same set
  // of visible fields that later clicks leave.
  ShowVertMidControls();
  f.ShowEdits();
  f.firstEdit = f.EditUpperNumber;
  const int result = ShowAtMouse(f);
  LayoutDialogsMaximised.set(f.isMaximized() ? 1 : 0);
  // Cleared for the same reason as in RunRadialDia: the form lives on, the record need not.
  f.d = nullptr;
  changed = f.changed;
  return result == mrOk;
}
