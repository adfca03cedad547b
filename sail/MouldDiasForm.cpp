// The mould preferences, the sheeting dialog and the round display.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/View.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "sail/MouldDias.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"
#include "sail/SketchAreaForms.h"

using platform::mrCancel;
using platform::mrOk;

namespace {

constexpr int DegreeUnit = 7;
constexpr uint32_t Black = 0x000000;

// Edits three preferences. Open copies them into the controls and RunMouldPrefDia calls Store only
// after OK, so Cancel leaves the preferences as they were.
class TmouldPredDia : public TSailDia {
public:
  TmouldPredDia() : TSailDia("Preferences") {
    auto* all = new QVBoxLayout(this);
    mastGirth = NewControl<QCheckBox>("mastGirth", "Use Mast-bend that changes depth");
    extraDepthPos = NewControl<QCheckBox>("extraDepthPos", "Adjust extra depth positions");
    all->addWidget(mastGirth);
    all->addWidget(extraDepthPos);
    auto* group = new QGroupBox("luff and leech round", this);
    auto* g = new QVBoxLayout(group);
    fanned = new QRadioButton("fanned", group);
    fanned->setObjectName("fanned");
    flattened = new QRadioButton("flattened", group);
    flattened->setObjectName("flattened");
    g->addWidget(fanned);
    g->addWidget(flattened);
    all->addWidget(group);
    auto* row = new QHBoxLayout;
    all->addLayout(row);
    AddOkCancelRow(row, Ok, Cancel, mrOk);
    Ok->setObjectName("Ok");
    Cancel->setObjectName("Cancel");
  }
  void Open() {
    mastGirth->setChecked(MastBendChangesDepth.get() != 0);
    extraDepthPos->setChecked(AdjustExtraDepth.get() != 0);
    flattened->setChecked(RoundFlattened.get() != 0);
    fanned->setChecked(RoundFlattened.get() == 0);
  }
  void Store() {
    MastBendChangesDepth.set(mastGirth->isChecked() ? 1 : 0);
    AdjustExtraDepth.set(extraDepthPos->isChecked() ? 1 : 0);
    RoundFlattened.set(flattened->isChecked() ? 1 : 0);
  }
  QCheckBox *mastGirth = nullptr, *extraDepthPos = nullptr;
  QRadioButton *fanned = nullptr, *flattened = nullptr;
};

// Angle and distance from the centre line are two views of one setting: a change in either edit
// recomputes the other through the foot chord. The results stay in the dialog's own angle and
// distance until RunSheetDia takes the angle over on OK.
class TSheetDia : public TSailDia {
public:
  TSheetDia() : TSailDia("Sheeting") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    NewControl<QLabel>("LabelAngle", "Angle", grid, 0, 0);
    EditAngle = NewControl<QLineEdit>("EditAngle", {}, grid, 0, 1);
    NewControl<QLabel>("LabelCL", "From C/L", grid, 1, 0);
    EditCL = NewControl<QLineEdit>("EditCL", {}, grid, 1, 1);
    auto* row = new QHBoxLayout;
    all->addLayout(row);
    // OK gets no closing result here: OkClick has to read the edits first and sets mrOk itself.
    AddOkCancelRow(row, Ok, Cancel, platform::mrNone);
    Ok->setObjectName("Ok");
    Cancel->setObjectName("Cancel");
    Ok->setAutoDefault(false);
    Ok->setDefault(true);
    WatchEdits({EditAngle, EditCL}, [this](QLineEdit*) { EditAngleExit(); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  }
  // The foot chord is taken anew at each opening, since the form is kept between runs and the sail
  // may have changed.
  void Open() {
    footChord = SheetingFootChord();
    angle = Sail.sheetingAngle;
    distance = FromCentreLine(footChord, angle);
    Show(true, true);
    FocusEdit(this, EditAngle);
    EditAngle->selectAll();
  }
  // Writes just the edits asked for, so after a change only the other edit is rewritten. The angle
  // is limited to 45 degrees either side, the distance to half the foot either side.
  void Show(bool showAngle, bool showDistance) {
    bool untouched = true, valid = true;
    if (showAngle)
      SyncUnitEdit(this, EditAngle, true, untouched, valid, angle, DegreeUnit, 45, -45);
    double foot = Sail.dims[0];
    if (showDistance)
      SyncLengthEdit(this, EditCL, true, untouched, valid, distance, foot, 0.5 * foot, -0.5 * foot);
  }
  // Reads back the edit that changed; true when neither held a change.
  bool EditAngleExit() {
    bool untouched = true, valid = true;
    if (EditAngle->isModified()) {
      SyncUnitEdit(this, EditAngle, false, untouched, valid, angle, DegreeUnit, 45, -45);
      if (valid) {
        distance = FromCentreLine(footChord, angle);
        Show(false, true);
      }
    } else if (EditCL->isModified()) {
      double foot = Sail.dims[0];
      SyncLengthEdit(this, EditCL, false, untouched, valid, distance, foot, 0.5 * foot,
                     -0.5 * foot);
      // On a foot chord of 1 mm or less no angle can be worked out; the angle and its edit then
      // stay as they are.
      if (valid && SheetingAngleFor(footChord, distance, angle)) Show(true, false);
    }
    return untouched && valid;
  }
  void OkClick() {
    // An edit still holding a change is taken in here but the dialog stays open, so the recomputed
    // partner can be seen before the next OK.
    if (!EditAngleExit()) return;
    SetModalResult(mrOk);
  }
  QLineEdit *EditAngle = nullptr, *EditCL = nullptr;
  double footChord = 0, angle = 0, distance = 0;
};

// Any key or any click in the display closes it.
class ThollowDia : public TSailDia {
public:
  ThollowDia() : TSailDia("") {
    setMinimumSize(500, 400);
    auto* all = new QVBoxLayout(this);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    Shape1->onMouseDown = [this](IntPoint, int) { SetModalResult(mrOk); };
    Shape1->onPaint = [this] { FormPaint(); };
  }
  void keyPressEvent(QKeyEvent*) override { SetModalResult(mrOk); }

  void FormPaint() {
    platform::Canvas& c = Shape1->canvas;
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColor(0xFFFFFF);
    c.FillRect({0, 0, c.Width(), c.Height()});
    // With fewer than two points there is no edge to draw, and points[n - 1] below needs at least
    // one; the area stays white.
    if (n < 2) return;
    ViewRec view;
    InitView(&c, view);
    NewDisplayList(&view, 30, true);
    // The line from the origin to the reference corner, on to the edge's end, then the
    // magnified edge back to its first point.
    AddDisplayPoint(&view, {0, 0}, false);
    AddDisplayPoint(&view, reference, true);
    AddDisplayPoint(&view, Magnified(n - 1), true);
    for (int i = n - 1; i >= 0; --i)
      AddDisplayPoint(&view, Magnified(i), true);
    // Keeps 30 pixels free above and below for the labels, which are set 20 pixels off the curve.
    IntRect area{0, 30, c.Width() - 1, c.Height() - 31};
    ZoomToFit(&view, area);
    c.SetPenColor(Black);
    DrawDisplayList(&view);
    RoundLabel labels[4];
    // The places come from the unmagnified points; the factor is applied only to the drawn
    // position, so the text shows the true offset.
    RoundLabelPoints(points, n, labels);
    double length = points[n - 1].x;
    for (const RoundLabel& l : labels) {
      Point2D m{l.at.x, l.at.y * factor};
      IntPoint s, base;
      WorldToScreen(&view, m, s);
      WorldToScreen(&view, Point2D{l.at.x, 0}, base);
      c.MoveTo(s.x, s.y);
      c.LineTo(base.x, base.y);
      // The leech's offsets arrive negated, so the sign is turned back for the text.
      double shown = luff ? l.at.y : -l.at.y;
      std::string text = PercentDisplay.get()
                             ? FractionToText(shown / std::max(length, 1e-9), length)
                             : LengthToText(shown, length);
      int w = c.TextWidth(text);
      // Screen y grows downwards: s.y - 20 puts the text above an edge point at or over the base
      // line, s.y + 20 below one under it.
      c.TextOut(s.x - w / 3, m.y >= 0 ? s.y - 20 : s.y + 20, text);
    }
    KillDisplayList(&view);
  }
  Point2D Magnified(int i) const { return {points[i].x, points[i].y * factor}; }

  TSketchArea* Shape1 = nullptr;
  bool luff = true;
  double factor = 1;
  static constexpr int EdgePointCapacity = 64;
  Point2D points[EdgePointCapacity];
  int n = 0;
  Point2D reference;
};

// One form per type is made on first use and kept for the rest of the run, so its members still
// hold the last values and the functions below must load them before RunModal.
template <class T> T& TheForm() {
  static T* form = new T;
  return *form;
}

} // namespace

bool RunMouldPrefDia() {
  auto& d = TheForm<TmouldPredDia>();
  d.Open();
  if (d.RunModal() != mrOk) return false;
  d.Store();
  return true;
}

bool RunSheetDia() {
  auto& d = TheForm<TSheetDia>();
  d.Open();
  if (d.RunModal() != mrOk) return false;
  Sail.sheetingAngle = d.angle;
  Sail.docStatus.modified = 1;
  return true;
}

void ShowRoundDisplay(bool luff, double factor) {
  auto& d = TheForm<ThollowDia>();
  bool flat = RoundFlattened.get() != 0;
  d.luff = luff;
  d.factor = factor;
  d.n = RoundEdgePoints(luff, flat, d.points, ThollowDia::EdgePointCapacity);
  if (luff) {
    // The luff is drawn lying along x, so the clew is turned with it: a quarter turn clockwise
    // takes (3000, 0) to (0, -3000).
    d.reference = TurnedClockwise(Sail.clewPoint, 90);
  } else {
    double cos, sin;
    double a =
        AngleBetweenLines2D(Sail.peakPoint, Sail.clewPoint, Point2D{}, Sail.clewPoint, cos, sin);
    // The corner lies a foot length, dims[0], from the origin in the direction of the negated
    // angle at the clew between leech and foot.
    Point2D dir{std::cos(-a), std::sin(-a)};
    d.reference = {Sail.dims[0] * dir.x, Sail.dims[0] * dir.y};
  }
  d.setWindowTitle(platform::ToQString(RoundDisplayCaption(luff, flat)));
  d.RunModal();
}
