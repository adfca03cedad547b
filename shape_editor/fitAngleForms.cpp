/*
 * Runs the dialogs for a corner's angle, a curve end's direction and the grouping of a curve's
 * points. The two angle questions take the same path: find the geometry at the selected point, let
 * RunAngle show and read back the number, then hand the accepted angle to the setter. The group
 * dialog works differently, as its buttons change the curve straight away and only leave a code
 * behind for the caller. Each form is created on first use and kept, so every run has to set it up
 * afresh.
 */
#include "shape_editor/fitAngleForms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "shape_editor/FitAngles.h"
#include "shape_editor/FitGroup.h"
#include "shape_editor/FitShap2.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// The forms outlive a single use, so the placed mark is cleared each time before PlaceDialog gets
// the current mouse position.
void AtMouse(platform::Form& f) {
  platform::ScreenPoint m = platform::MousePos();
  f.placed = 0;
  PlaceDialog(f, m.x, m.y, 7);
}

QLineEdit* AngleEdit(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName("EditAngle");
  return e;
}

// Shows the angle, reads it back on OK; the box adds or takes away what the curved sides
// add at the corner.
bool RunAngle(platform::Form& d, QLineEdit* edit, QCheckBox* box, double& angle, double deviation,
              double max, double min) {
  box->setChecked(StraightAnglesPref.get() != 0);
  // The caller's angle is without the deviation, and the edit shows it with the deviation unless
  // the box is ticked. With an angle of 90 and a deviation of 5 the edit shows 95, or 90 when
  // ticked.
  double value = angle + (StraightAnglesPref.get() ? 0 : deviation);
  bool u = true, v = true;
  SyncUnitEdit(&d, edit, true, u, v, value, 7, max, min);
  QObject::connect(box, &QCheckBox::clicked, &d, [&](bool on) {
    bool uu = true, vv = true;
    // The edit is read before the shift, so a number typed but not yet taken over is kept: 100
    // typed with a deviation of 5 becomes 95 on ticking and 100 again on unticking.
    SyncUnitEdit(&d, edit, false, uu, vv, value, 7, max, min);
    value += on ? -deviation : deviation;
    SyncUnitEdit(&d, edit, true, uu, vv, value, 7, max, min);
    edit->setFocus();
  });
  QPushButton* ok = d.findChild<QPushButton*>("OK");
  QObject::connect(ok, &QPushButton::clicked, &d, [&] {
    bool uu = true, vv = true;
    SyncUnitEdit(&d, edit, false, uu, vv, value, 7, max, min);
    // An invalid number leaves the dialog open.
    if (vv) d.SetModalResult(mrOk);
  });
  AtMouse(d);
  SetDialogFont(&d);
  edit->setFocus();
  edit->selectAll();
  int r = d.ShowModal();
  // The handlers hold references to this call's local variables while the dialog lives on. They
  // must be gone before the return, or the next run would also fire the old ones on dead
  // variables.
  QObject::disconnect(box, nullptr, &d, nullptr);
  QObject::disconnect(ok, nullptr, &d, nullptr);
  if (r != mrOk) return false;
  StraightAnglesPref.set(box->isChecked() ? 1 : 0);
  // Undoes the shift made for display, so the caller gets the angle in the form it passed in.
  // After Cancel neither the angle nor the preference is touched.
  angle = value - (StraightAnglesPref.get() ? 0 : deviation);
  return true;
}

} // namespace

TAngleDia::TAngleDia() {
  setWindowTitle("Angle");
  auto* g = new QGridLayout(this);
  Label1 = new QLabel("selected point angle", this);
  EditAngle = AngleEdit(this);
  ignoreShape = new QCheckBox("ignore shape in sides", this);
  auto* about = new QGroupBox("Rotate about...", this);
  auto* av = new QVBoxLayout(about);
  selectedPoint = new QRadioButton("selected point", about);
  otherEnd = new QRadioButton("other end", about);
  av->addWidget(selectedPoint);
  av->addWidget(otherEnd);
  for (QRadioButton* b : {selectedPoint, otherEnd})
    connect(b, &QRadioButton::clicked, this, [this] { EditAngle->setFocus(); });
  // The button has no result of its own, because RunAngle closes the dialog only after a valid
  // number; it finds the button by the object name set here.
  OK = AddButton("OK", mrNone);
  OK->setObjectName("OK");
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(Label1, 0, 0);
  g->addWidget(EditAngle, 0, 1);
  g->addWidget(ignoreShape, 1, 0, 1, 2);
  g->addWidget(about, 2, 0, 1, 2);
  g->addWidget(OK, 3, 0);
  g->addWidget(Cancel, 3, 1);
}

TAngleDia& AngleDia() {
  static TAngleDia* f = new TAngleDia;
  return *f;
}

TEndAngle::TEndAngle() {
  setWindowTitle("Angle");
  auto* g = new QGridLayout(this);
  EditAngle = AngleEdit(this);
  straight = new QCheckBox("straight", this);
  OK = AddButton("OK", mrNone);
  OK->setObjectName("OK");
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(new QLabel("Angle", this), 0, 0);
  g->addWidget(EditAngle, 0, 1);
  g->addWidget(straight, 1, 0, 1, 2);
  g->addWidget(OK, 2, 0);
  g->addWidget(Cancel, 2, 1);
}

void TEndAngle::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    int k = e->key();
    ArrowKeyToEdit(this, this, k);
    return;
  }
  platform::Form::keyPressEvent(e);
}

TEndAngle& EndAngle() {
  static TEndAngle* f = new TEndAngle;
  return *f;
}

// False when no corner is found, on Cancel, or when SetCornerAngle reports failure. The rotation
// choice goes back to the selected point on every run, while the limits of 1 to 359 apply to the
// number as shown.
bool changeAngle() {
  CornerAngle corner;
  if (!FindCornerAngle(corner)) return false;
  TAngleDia& d = AngleDia();
  d.selectedPoint->setChecked(true);
  double theta = corner.chordAngle;
  if (!RunAngle(d, d.EditAngle, d.ignoreShape, theta, corner.deviation, 359, 1)) return false;
  return SetCornerAngle(corner, theta, d.otherEnd->isChecked());
}

// Unlike a corner's angle, an end's direction may be negative or zero, hence the limits of -360 to
// 360.
bool AskEndAngle() {
  EndDirection end;
  if (!FindEndDirection(end)) return false;
  TEndAngle& d = EndAngle();
  double angle = end.chordAngle;
  if (!RunAngle(d, d.EditAngle, d.straight, angle, end.deviation, 360, -360)) return false;
  return SetEndDirection(end, angle);
}

TGroupDialog::TGroupDialog() {
  setWindowTitle("Group");
  auto* v = new QVBoxLayout(this);
  auto add = [this, v](QPushButton*& b, const char* caption, const char* name) {
    b = AddButton(caption, mrNone);
    b->setObjectName(name);
    v->addWidget(b);
  };
  add(Increase, "Increase curve", "Increase");
  add(Decrease, "Decrease curve", "Decrease");
  add(decreasecurr, "max. Decrease curve", "decreasecurr");
  add(ungroupAll, "max. Decrease All curves", "ungroupAll");
  add(SplineIt, "Spline curve", "SplineIt");
  add(BsplineCurr, "B-Spline curve", "BsplineCurr");
  add(Button7, "B-Spline all curves", "Button7");
  add(CombineAll, "max. Increase All curves", "CombineAll");
  add(OK, "OK", "OK");
  CancelButton = AddButton("Cancel", mrCancel);
  CancelButton->setGeometry(-200, 0, 75, 25); // off the visible area; Escape still cancels
  // Records what was done and closes the dialog. The handlers copy this lambda, since it is a
  // local of the constructor.
  auto done = [this](int c) {
    code = c;
    SetModalResult(mrOk);
  };
  // Increase and Decrease leave the dialog open so that they can be pressed repeatedly; the code
  // tells the last one that succeeded.
  connect(Increase, &QPushButton::clicked, this, [this] {
    if (IncreaseCurve()) code = GroupIncrease;
  });
  connect(Decrease, &QPushButton::clicked, this, [this] {
    if (DecreaseCurve()) code = GroupDecrease;
  });
  connect(decreasecurr, &QPushButton::clicked, this, [done] {
    DecreaseCurveFully();
    done(GroupDecreaseCurrent);
  });
  connect(ungroupAll, &QPushButton::clicked, this, [done] {
    DecreaseAllCurves();
    done(GroupDecreaseAll);
  });
  connect(SplineIt, &QPushButton::clicked, this, [done] {
    if (SplineCurrentCurve()) done(GroupSpline);
  });
  connect(BsplineCurr, &QPushButton::clicked, this, [done] {
    Curve* c = ShapeEditor.curve;
    if (c && c->line.count > 2 && c->curveType != SplineCurveType) {
      MakeBSplineCorner(c); // shows its warning; the dialog stays
      return;
    }
    MakeBSplineCorner(c);
    done(GroupBSplineCurrent);
  });
  connect(Button7, &QPushButton::clicked, this, [done] {
    for (Curve* c = ShapeEditor.panel ? ShapeEditor.panel->firstCurve : nullptr; c; c = c->next)
      if ((c->curveType == LineCurveType || c->curveType == BSplineCurveType) && c->line.count <= 2)
        MakeBSplineCorner(c);
    done(GroupBSplineAll);
  });
  connect(CombineAll, &QPushButton::clicked, this, [done] {
    if (MergeFlatSections()) done(GroupMerge);
  });
  connect(OK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

TGroupDialog& GroupDialog() {
  static TGroupDialog* f = new TGroupDialog;
  return *f;
}

bool AskGroup(int& code) {
  TGroupDialog& d = GroupDialog();
  d.code = GroupNothing;
  d.CombineAll->setVisible(true);
  AtMouse(d);
  SetDialogFont(&d);
  int r = d.ShowModal();
  // The code is handed over after Cancel as well, because Increase and Decrease have already acted
  // by then. A false return therefore does not mean that the curve is unchanged.
  code = d.code;
  return r == mrOk;
}
