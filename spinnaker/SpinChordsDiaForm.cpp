// The spinnaker's "chords" window.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <vector>

#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "sail/SketchAreaForms.h"
#include "spinnaker/SpinChordsDia.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinModel.h"

using platform::mrOk;

namespace {

// One pixel in on each side, so that painting stays off the area's edge. Mouse heights are
// measured from the same rectangle as the sketch is drawn in.
IntRect Inside(const TSketchArea* area) {
  IntRect r = area->Rect();
  return {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
}

// Edits the spinnaker's record directly, one section at a time. Typed fields go through
// CheckChordEdits into the current shape, a repaint of Shape1 rebuilds the section from it, and
// the copies taken by Open let Cancel undo everything, including what Depth and Flatten changed.
class TchordsDia : public TSailDia {
public:
  TchordsDia() : TSailDia("chords") {
    setMinimumSize(730, 300);
    auto* all = new QVBoxLayout(this);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    auto* bottom = new QHBoxLayout;
    all->addLayout(bottom);
    Shape2 = new TSketchArea(this);
    Shape2->setObjectName("Shape2");
    Shape2->setFixedSize(65, 89);
    bottom->addWidget(Shape2);
    auto* grid = new QGridLayout;
    bottom->addLayout(grid);
    grid->addWidget(new QLabel("Length", this), 0, 0);
    grid->addWidget(new QLabel("radius", this), 1, 0);
    EditL1 = NewControl<QLineEdit>("EditL1", {}, grid, 0, 1);
    EditL2 = NewControl<QLineEdit>("EditL2", {}, grid, 0, 2);
    EditL3 = NewControl<QLineEdit>("EditL3", {}, grid, 0, 3);
    // The third length is what the other two leave, so it is shown but cannot be typed.
    EditL3->setEnabled(false);
    NewControl<QLabel>("FirstRadius", "100%", grid, 1, 1);
    EditR2 = NewControl<QLineEdit>("EditR2", {}, grid, 1, 2);
    EditR3 = NewControl<QLineEdit>("EditR3", {}, grid, 1, 3);
    auto* buttons = new QVBoxLayout;
    bottom->addLayout(buttons);
    Depth = Button(buttons, "Depth");
    Flatten = Button(buttons, "Flatten");
    auto* row = new QHBoxLayout;
    buttons->addLayout(row);
    Ok = Button(row, "Ok", "OK");
    Cancel = Button(row, "Cancel");
    // Enter reads back the typed field and leaves the window open.
    Default = NewControl<QPushButton>("default", "default");
    Default->setDefault(true);
    // Outside the visible window, where it still receives Enter as the default button.
    Default->move(-200, 0);
    auto* status = new QStatusBar(this);
    all->addWidget(status);
    connect(Ok, &QPushButton::clicked, this, [this] {
      // Closes when no field is pending. If one still is, this press takes it and the window stays
      // open for another.
      if (CheckChordEdits(0)) SetModalResult(mrOk);
    });
    connect(Cancel, &QPushButton::clicked, this, [this] { SetModalResult(platform::mrCancel); });
    connect(Default, &QPushButton::clicked, this, [this] { CheckChordEdits(0); });
    connect(Depth, &QPushButton::clicked, this, [this] { DepthClick(); });
    connect(Flatten, &QPushButton::clicked, this, [this] {
      FitAndShowFlattened();
      FocusEdit(this, lastEdit);
    });
    WatchEdits({EditL1, EditR2, EditL2, EditR3}, [this](QLineEdit*) { CheckChordEdits(0); });
    Shape1->onPaint = [this] { DrawChordSection(); };
    Shape2->onPaint = [this] { DrawHeightSketch(Shape2->canvas, Inside(Shape2), section); };
    Shape2->onMouseDown = [this](IntPoint m, int) {
      Choose(ChordSectionAtSketchHeight(Inside(Shape2).Bottom - m.y));
    };
    // Ties the view to the canvas that paints it; DrawChordSection relies on this, so it must come
    // before the first paint.
    InitView(&Shape1->canvas, view);
  }

  ChordShape& Current() { return ChordShapeOf(Spinnaker, section); }

  void Open() {
    snapshot = Spinnaker;
    stateSnapshot = SpinState;
    section = ChordMid;
    const bool two = Spinnaker.ChordSectors != 0;
    // With two sectors there is no third arc to edit, and L2 follows from L1, so its field is
    // locked.
    EditL3->setVisible(!two);
    EditR3->setVisible(!two);
    EditL2->setEnabled(!two);
    // The form is reused: text left half typed at an earlier Cancel must not be read as a new
    // value.
    for (QLineEdit* e : {EditL1, EditL2, EditL3, EditR2, EditR3})
      e->setModified(false);
    lastEdit = EditL1;
    CheckChordEdits(1);
    FocusEdit(this, EditL1);
  }

  // A fit the Flatten button made is undone with the record.
  void Restore() {
    RestoreSpinnaker(snapshot);
    // Put back after the record, so that the state ends as saved whatever restoring the record
    // does to it.
    SpinState = stateSnapshot;
  }

  // 1 shows the current shape; 0 reads back the first changed field. True when nothing was
  // pending.
  bool CheckChordEdits(int direction) {
    ChordShape& s = Current();
    bool untouched = true, valid = true;
    // The limits are in percent while the value is a fraction: 0.35 stands for 35.
    auto percent = [&](QLineEdit* e, double& v, double max, double min, bool show) {
      SyncFractionEdit(this, e, show, untouched, valid, v, 0, max, min);
    };
    auto showLengths = [&] {
      // Computed for display and not stored: L1 0.4 and L2 0.35 show 25.
      double L3 = 1 - s.L1 - s.L2;
      percent(EditL2, s.L2, 100, 0, true);
      percent(EditL3, L3, 100, 0, true);
    };
    if (direction == 1) {
      percent(EditL1, s.L1, 100, 0, true);
      showLengths();
      percent(EditR2, s.R2, 200, 1, true);
      percent(EditR3, s.R3, 200, 1, true);
      return true;
    }
    // The chain takes one changed field per call, the first in this order; a second one stays
    // pending for the next call.
    if (EditL1->isModified()) {
      percent(EditL1, s.L1, ChordL1Max(Spinnaker, s), 1, false);
      if (!valid) return false;
      // Keeps the two arcs filling the half girth: 60 % typed for L1 makes L2 0.4 and L3 0.
      if (Spinnaker.ChordSectors) s.L2 = 1 - s.L1;
      showLengths();
    } else if (EditL2->isModified()) {
      percent(EditL2, s.L2, ChordL2Max(s), 1, false);
      if (!valid) return false;
      showLengths();
    } else if (EditR2->isModified()) {
      percent(EditR2, s.R2, 200, 1, false);
    } else if (EditR3->isModified()) {
      percent(EditR3, s.R3, 200, 1, false);
    } else {
      return true;
    }
    if (valid) Shape1->update();
    // False even for a good value, since something was pending: the callers that close the window
    // wait for a pass that finds nothing.
    return false;
  }

  void DrawChordSection() {
    platform::Canvas& c = Shape1->canvas;
    const IntRect r = Inside(Shape1);
    // Set before the build, because items take the canvas's pen as they are appended.
    c.SetPenColor(LineColour.get());
    BuildChordSection(&view, Current(), ChordTurnAngle(section));
    ZoomToFit(&view, r);
    // The chord line sits 10 pixels above the bottom, never higher.
    if (view.originY < r.Bottom - 10) {
      view.originY = r.Bottom - 10;
      // The origin moved after the fit, so the items' screen positions must be worked out again
      // before drawing.
      TransformDisplayList(&view);
    }
    c.SetClipRect({r.Left, r.Top, r.Right, r.Bottom});
    c.SetBrushColor(WindowColour.get());
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.FillRect({r.Left, r.Top, r.Right, r.Bottom});
    DrawDisplayList(&view);
    c.ClearClip();
  }

  void Choose(int next) {
    if (next == section) return;
    // Read back while `section` still names the old shape; after the switch the typed value would
    // land in the new one.
    CheckChordEdits(0);
    section = next;
    Shape2->update();
    Shape1->update();
    CheckChordEdits(1);
  }

  void DepthClick() {
    // A field still being typed is taken first, so that the fit starts from it; afterwards the new
    // radii are shown.
    CheckChordEdits(0);
    if (AskChordDepth(Current(), ChordTurnAngle(section))) {
      CheckChordEdits(1);
      Shape1->update();
    }
    FocusEdit(this, lastEdit);
  }

  void Step(bool up) {
    // Stepped on a copy: Choose compares it with `section` and must make the switch itself.
    int next = section;
    if (StepChordShape(next, up)) Choose(next);
  }

  QPushButton* Button(QBoxLayout* into, const char* name, const char* caption = nullptr) {
    auto* b = NewControl<QPushButton>(name, caption ? caption : name);
    // Otherwise a focused button would become the dialog's default and take Enter from the hidden
    // one.
    b->setAutoDefault(false);
    into->addWidget(b);
    return b;
  }

  TSketchArea *Shape1, *Shape2;
  QLineEdit *EditL1, *EditL2, *EditL3, *EditR2, *EditR3;
  QPushButton *Depth, *Flatten, *Default;
  ViewRec view;
  int section = ChordMid;
  SpinnakerRecord snapshot;
  SpinModelState stateSnapshot;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_PageUp) return Step(true);
    if (e->key() == Qt::Key_PageDown) return Step(false);
    TSailDia::keyPressEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override {
    Step(e->angleDelta().y() > 0);
    e->accept();
  }
};

} // namespace

bool RunSpinChordsDia() {
  static TchordsDia* form = new TchordsDia; // created once and kept for the run
  form->Open();
  const bool ok = form->RunModal() == mrOk;
  if (!ok) form->Restore();
  // The list is needed just while the window is open; the next paint builds a new one.
  KillDisplayList(&form->view);
  // Marking the spinnaker modified is left to the caller, unlike in the Dimensions dialog.
  return ok;
}
