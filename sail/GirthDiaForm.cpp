// The sail's "girths" dialog.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/View.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "sail/GirthDia.h"
#include "sail/Girths.h"
#include "sail/LayoutState.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/SketchAreaForms.h"

using platform::mrNone;
using platform::mrOk;

namespace {

// The latest result for one row, refilled by ComputeGirth. Paint draws from the two ends, and
// SyncRow takes the luff entry of a ticked row from luffEnd.v.
struct GirthRow {
  SurfacePoint luffEnd, leechEnd;
  DataPointList line;
  double length = 0;
};

// Works on its own copy of the girth positions, so typing and ticking change only pos, rows and
// the controls until ShowGirthDialog stores them. Entries flow from the edits through SyncRow into
// pos, from there through ComputeGirth into rows, and back to the edits and the sketch. Open must
// run before the window is shown and Close after it, since the sketch's mesh lives between the
// two.
class TgirthDia : public TSailDia {
public:
  TgirthDia() : TSailDia("girths") {
    auto* all = new QHBoxLayout(this);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    auto* side = new QVBoxLayout;
    all->addLayout(side);
    auto* grid = new QGridLayout;
    side->addLayout(grid);
    const char* headings[] = {"down Luff", "min.", "down Leech", "girth", "% foot"};
    for (int c = 0; c < 5; ++c)
      grid->addWidget(new QLabel(headings[c], this), 0, c);
    for (int i = 0; i < 3; ++i) {
      std::string n = std::to_string(i + 1);
      luff[i] = Edit(grid, i + 1, 0, "luff" + n);
      box[i] = new QCheckBox(this);
      box[i]->setObjectName(platform::ToQString("CheckBox" + n));
      grid->addWidget(box[i], i + 1, 1);
      leech[i] = Edit(grid, i + 1, 2, "leech" + n);
      girth[i] = Label(grid, i + 1, 3, "girth" + n);
      foot[i] = Label(grid, i + 1, 4, "foot" + n);
      connect(box[i], &QCheckBox::clicked, this, [this, i] { CheckBoxClick(i); });
    }
    luffGirth = new QLabel(this);
    luffGirth->setObjectName("luffGirth");
    side->addWidget(luffGirth);
    vertGirth = new QLabel(this);
    vertGirth->setObjectName("vertGirth");
    side->addWidget(vertGirth);
    side->addStretch();
    AddUnitsOkCancel(side);
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] {
      // Noted before ReadRows rewrites the edits. An OK pressed while an entry is still marked as
      // modified reads it and shows the new girth but leaves the window open, so that the result
      // can be seen before it is accepted.
      bool typed = AnyTyped({luff[0], leech[0], luff[1], leech[1], luff[2], leech[2]});
      if (ReadRows() && !typed) SetModalResult(mrOk);
    });
    WatchEdits({luff[0], leech[0], luff[1], leech[1], luff[2], leech[2]},
               [this](QLineEdit* e) { EditExit(e); });
    Shape1->onPaint = [this] { Paint(); };
    Shape1->onResize = [this] { ZoomSketch(); };
  }

  // The order matters: PrepareGirthLines builds the lines that ComputeGirth walks along, and
  // SyncRows comes after ComputeGirth because a ticked row shows a luff position that only the
  // calculation supplies. The call for the vertical girth also fills `vertical` for Paint.
  void Open() {
    InitView(&Shape1->canvas, view);
    BuildSailMesh(&view, 4, 4, true);
    PrepareGirthLines();
    for (int i = 0; i < 3; ++i) {
      pos[i] = Sail.girthPositions[i];
      // Qt sends no clicked signal for setChecked, so CheckBoxClick does not run here and the luff
      // edit is enabled or disabled by hand.
      box[i]->setChecked(Sail.girthEnabled[i] != 0);
      luff[i]->setEnabled(!box[i]->isChecked());
      luff[i]->setModified(false);
      leech[i]->setModified(false);
    }
    ZoomSketch();
    ShowUnitSuffix();
    for (int i = 0; i < 3; ++i)
      ComputeGirth(i);
    luffGirth->setText(platform::ToQString("luff girth = " + LengthToText(LuffGirthLength(), 0)));
    vertGirth->setText(
        platform::ToQString("vertical girth = " + LengthToText(VerticalGirthLength(vertical), 0)));
    SyncRows(true);
    lastEdit = luff[0]->isEnabled() ? luff[0] : leech[0];
    FocusEdit(this, lastEdit);
  }

  void Close() { KillDisplayList(&view); }

  double LuffReference() const { return Sail.luffFactor * Sail.luffLength; }

  void ComputeGirth(int i) {
    GirthRow& r = rows[i];
    // The leech fraction (pos.y) goes in before the luff fraction (pos.x). In a ticked row the
    // luff fraction is passed but not used.
    GirthOfRow(box[i]->isChecked(), r.luffEnd, r.leechEnd, r.length, pos[i].y, pos[i].x, r.line);
    girth[i]->setText(platform::ToQString(LengthToText(r.length, 0)));
    double f = Sail.dims[0];
    // A foot of zero leaves the label empty instead of dividing by it.
    foot[i]->setText(platform::ToQString(f > 0 ? ValueToText(6, r.length / f) : ""));
  }

  // False when an entry was refused.
  bool SyncRow(int i, bool show) {
    bool untouched = true, valid = true;
    if (box[i]->isChecked()) {
      // v runs from 0 at the tack to 1 at the head, so the distance down is taken from 1 - v: with
      // a reference of 12000 and v = 0.75 it is 3000.
      double down = LuffReference() * (1 - rows[i].luffEnd.v);
      // Always shown and never read, whatever `show` says, because the search sets this position.
      // It goes through a local, so pos.x keeps the last typed fraction and comes back into use
      // when the box is unticked.
      SyncLengthEdit(this, luff[i], true, untouched, valid, down, 0, 1e9, -1e9);
    } else {
      SyncFractionEdit(this, luff[i], show, untouched, valid, pos[i].x, LuffReference(), 100, 0);
    }
    double leechLength = LineLength(Layout.leechCurve.points);
    SyncFractionEdit(this, leech[i], show, untouched, valid, pos[i].y, leechLength, 100, 0);
    return valid;
  }
  void SyncRows(bool show) {
    for (int i = 0; i < 3; ++i)
      SyncRow(i, show);
  }
  bool ReadRows() {
    bool valid = true;
    for (int i = 0; i < 3; ++i) {
      // Asked before SyncRow, which may rewrite the edits. The loop goes on after a refused entry,
      // so the other rows are still read.
      bool changed = luff[i]->isModified() || leech[i]->isModified();
      if (!SyncRow(i, false)) valid = false;
      if (changed) Recompute(i);
    }
    return valid;
  }

  // The girth is computed first because SyncRow shows a ticked row's luff position from the new
  // luffEnd.
  void Recompute(int i) {
    ComputeGirth(i);
    SyncRow(i, true);
    Shape1->update();
  }

  void EditExit(QLineEdit* e) {
    // Recalculates just the row that owns the edit, and only for a modified entry that was
    // accepted; a refused one leaves the last result standing.
    for (int i = 0; i < 3; ++i)
      if ((e == luff[i] || e == leech[i]) && e->isModified() && SyncRow(i, false)) Recompute(i);
  }

  void CheckBoxClick(int i) {
    if (!isVisible()) return;
    luff[i]->setEnabled(!box[i]->isChecked());
    // With "min." ticked the luff position is a result, so the tab order passes over its edit.
    luff[i]->setFocusPolicy(box[i]->isChecked() ? Qt::NoFocus : Qt::StrongFocus);
    Recompute(i);
    FocusEdit(this, luff[i]->isEnabled() ? luff[i] : leech[i]);
  }

  void UnitsClick() {
    // Typed entries are read while the old unit still holds; after ToggleUnits the same digits
    // would mean another length. The positions are fractions and need no conversion.
    ReadRows();
    ToggleUnits();
    SyncRows(true);
    FocusEdit(this, lastEdit);
  }

  void ZoomSketch() {
    // A resize can come while there is no mesh to fit.
    if (!view.displayList) return;
    IntRect r = Shape1->Rect();
    ZoomToFit(&view, r);
    Shape1->update();
  }

  void Paint() {
    platform::Canvas& c = Shape1->canvas;
    c.SetBrushColor(WindowColour.get());
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.FillRect({0, 0, c.Width(), c.Height()});
    if (!view.displayList) return;
    DrawDisplayList(&view);
    c.SetPenColor(0x000000);
    c.SetPenMode(platform::PenMode::Copy);
    // Each girth is sketched as a straight stroke between its ends, not along its measured line;
    // the vertical girth below follows its points. The flag is false on the first point of each
    // stroke, which keeps separate strokes from being joined.
    for (const GirthRow& r : rows) {
      ForceDrawTo3D(&view, r.luffEnd.point, false);
      ForceDrawTo3D(&view, r.leechEnd.point, true);
    }
    for (int k = 0; k < vertical.count; ++k)
      ForceDrawTo3D(&view, vertical.points[k].point, k > 0);
  }

  TSketchArea* Shape1;
  QLineEdit *luff[3], *leech[3];
  QCheckBox* box[3];
  QLabel *girth[3], *foot[3], *luffGirth, *vertGirth;
  // Fractions down from the head: x on the luff, y on the leech.
  Point2D pos[3];
  GirthRow rows[3];
  DataPointList vertical;
  ViewRec view;

private:
  QLineEdit* Edit(QGridLayout* grid, int row, int column, const std::string& name) {
    return NewControl<QLineEdit>(name.c_str(), {}, grid, row, column);
  }
  QLabel* Label(QGridLayout* grid, int row, int column, const std::string& name) {
    return NewControl<QLabel>(name.c_str(), {}, grid, row, column);
  }
};

} // namespace

namespace {
// The form is built on the first call, so the Qt application must exist by then. GirthWindow and
// ShowGirthDialog share this one form, which is why Open has to reload every value.
TgirthDia& GirthForm() {
  static TgirthDia* form = new TgirthDia; // created once and kept for the run
  return *form;
}
} // namespace

platform::Form& GirthWindow() {
  return GirthForm();
}

bool ShowGirthDialog() {
  TgirthDia* form = &GirthForm();
  form->Open();
  bool ok = form->RunModal() == mrOk;
  // The next start opens the window as it was closed.
  GirthWindowMaximised.set(form->isMaximized() ? 1 : 0);
  // Any other way out leaves the sail's positions and choices alone, and the next Open loads them
  // again over the form's copy.
  if (ok) {
    for (int i = 0; i < 3; ++i) {
      Sail.girthPositions[i] = form->pos[i];
      Sail.girthEnabled[i] = form->box[i]->isChecked() ? 1 : 0;
    }
    Sail.docStatus.modified = 1;
  }
  // Needed after either result, since Open built the mesh in both cases.
  form->Close();
  return ok;
}
