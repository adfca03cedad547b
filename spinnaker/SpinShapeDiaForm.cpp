// The spinnaker's "Shaping" window.
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "sail/SailPicturesForm.h"
#include "sail/SketchAreaForms.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinModel.h"
#include "spinnaker/SpinShapeDia.h"

using platform::mrOk;

namespace {

// Edits one curve at a time, the foot round or the lower centre shape, through a graph, a scale
// bar and two number fields that all work on SpinShapeEd. Most handlers follow one pattern:
// CheckShapeEdits(0) takes in a typed value, an editor routine acts, then the graph is redrawn and
// CheckShapeEdits(1) refreshes the fields. The form outlives each run, so Open has to come before
// every RunModal.
class TSShapeDia : public TSailDia {
public:
  TSShapeDia() : TSailDia("Shaping") {
    setMinimumSize(700, 300);
    setMouseTracking(true);
    auto* all = new QVBoxLayout(this);
    auto* icons = new QHBoxLayout;
    all->addLayout(icons);
    DepthIcon = NewSpeedButton("DepthIcon", "depth", "lower centre shape");
    FootIcon = NewSpeedButton("FootIcon", "foot", "foot round (half)");
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    ShowSailPicture(DepthIcon, SailPicture::Depth, "lower centre shape");
    ShowSailPicture(FootIcon, SailPicture::FootRound, "foot round (half)");
    for (QToolButton* b : {DepthIcon, FootIcon}) {
      group->addButton(b);
      icons->addWidget(b);
    }
    icons->addStretch(1);
    auto* middle = new QHBoxLayout;
    all->addLayout(middle, 1);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(500, 150);
    Shape1->setMouseTracking(true);
    middle->addWidget(Shape1, 1);
    scaleScroll = new QScrollBar(Qt::Vertical, this);
    scaleScroll->setObjectName("scaleScroll");
    scaleScroll->setRange(-100, 0);
    middle->addWidget(scaleScroll);

    auto* row = new QHBoxLayout;
    all->addLayout(row);
    row->addWidget(NewControl<QLabel>("LabelX", "X"));
    EditX = NewControl<QLineEdit>("EditX");
    Label5 = NewControl<QLabel>("Label5");
    row->addWidget(EditX);
    row->addWidget(Label5);
    row->addWidget(NewControl<QLabel>("LabelY", DebugOn() ? "z" : "Y"));
    EditY = NewControl<QLineEdit>("EditY");
    Label6 = NewControl<QLabel>("Label6");
    row->addWidget(EditY);
    row->addWidget(Label6);
    Move2d = NewControl<QCheckBox>("Move2d", "Move2d");
    Scale = NewControl<QCheckBox>("Scale", "Scale");
    Delete = NewControl<QPushButton>("Delete", "Delete");
    Add = NewControl<QPushButton>("Add", "Add");
    Flatten = NewControl<QPushButton>("Flatten", "Flatten");
    for (QWidget* w : std::initializer_list<QWidget*>{Move2d, Scale, Delete, Add, Flatten})
      row->addWidget(w);
    // Qt lets an auto-default button that has the focus take the Enter key. Switching that off
    // leaves Enter to the Default button.
    for (QPushButton* b : {Delete, Add, Flatten})
      b->setAutoDefault(false);
    AddUnitsOkCancel(all);
    Ok->setAutoDefault(false);
    // Enter reads back the typed field and leaves the window open.
    Default = NewControl<QPushButton>("default", "default");
    Default->setDefault(true);
    Default->move(-200, 0);
    all->addWidget(new QStatusBar(this));

    WatchEdits({EditX, EditY}, [this](QLineEdit*) { CheckShapeEdits(0); });
    connect(Default, &QPushButton::clicked, this, [this] { CheckShapeEdits(0); });
    // OK closes only when no typed value is pending. Otherwise this press reads the value in,
    // shows the result and leaves the window open for another press.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckShapeEdits(0)) SetModalResult(mrOk);
    });
    // The typed text is read before the units change, since afterwards the same digits would be
    // taken in the other unit.
    connect(Units, &QPushButton::clicked, this, [this] {
      CheckShapeEdits(0);
      ToggleUnits();
      CheckShapeEdits(1);
      FocusEdit(this, lastEdit);
    });
    connect(Flatten, &QPushButton::clicked, this, [this] {
      FitAndShowFlattened();
      FocusEdit(this, lastEdit);
    });
    connect(DepthIcon, &QToolButton::clicked, this, [this] { IconClick(ShapeLowerCentre); });
    connect(FootIcon, &QToolButton::clicked, this, [this] { IconClick(ShapeFootRound); });
    // This only starts the adding mode. The point is placed by a later press on the graph, in
    // MouseDown.
    connect(Add, &QPushButton::clicked, this, [this] {
      StartShapeAdding();
      Shape1->update();
    });
    connect(Delete, &QPushButton::clicked, this, [this] {
      if (DeleteControlPt()) {
        RedrawShapeGraph();
        CheckShapeEdits(1);
        Shape1->update();
      }
      FocusEdit(this, lastEdit);
    });
    // setChecked does not emit clicked, so Open can clear both boxes without running these two
    // handlers.
    connect(Move2d, &QCheckBox::clicked, this, [this] {
      SpinShapeEd.move2d = Move2d->isChecked();
      FocusEdit(this, lastEdit);
    });
    connect(Scale, &QCheckBox::clicked, this, [this] {
      SpinShapeEd.scale = Scale->isChecked();
      FocusEdit(this, SpinShapeEd.scale ? EditY : lastEdit);
    });
    connect(scaleScroll, &QScrollBar::valueChanged, this, [this](int position) {
      CheckShapeEdits(0);
      ScrollShapeScale(position);
      RedrawShapeGraph();
      Shape1->update();
    });
    // The mouse over Add, Delete and Cancel still moves the cursor, as over the graph.
    for (QPushButton* b : {Add, Delete, Cancel}) {
      b->setMouseTracking(true);
      b->installEventFilter(this);
    }
    Shape1->onMouseDown = [this](IntPoint p, int) { MouseDown(p); };
    Shape1->onMouseMove = [this](IntPoint p) {
      ShapeGraphMouseMove(p);
      Shape1->update();
    };
    // The release is routed by mouseMode and not by where the pointer is, so a drag begun in the
    // strip still ends there when the button is let go over the graph.
    Shape1->onMouseUp = [this](IntPoint p) {
      const bool strip = SpinShapeEd.mouseMode == ShapeStrip;
      if (strip ? ShapeStripMouseUp(p) : ShapeGraphMouseUp(p)) CheckShapeEdits(1);
      Shape1->update();
    };
    // Without a canvas no editor is open, as before the first Open or between runs. Open takes the
    // rectangles itself, so nothing is lost by returning.
    Shape1->onResize = [this] {
      if (!SpinShapeEd.canvas) return;
      TakeRects();
      SetShapeGraphView();
      RedrawShapeGraph();
    };
  }

  // Splits the sketch area into the graph and the strip below it, inside a one-pixel border. An
  // area from 0,0 to 500,150 with strip height h gives a graph from 1,1 to 499,149-h and a strip
  // from 1,150-h to 499,149. A null canvas means the editor has still to be opened; otherwise only
  // the rectangles are replaced and the editing goes on.
  void TakeRects() {
    IntRect r = Shape1->Rect();
    const IntRect graph{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - ShapeStripHeight - 1};
    const IntRect strip{r.Left + 1, r.Bottom - ShapeStripHeight, r.Right - 1, r.Bottom - 1};
    if (SpinShapeEd.canvas)
      SetShapeRects(graph, strip);
    else
      OpenSpinShapeEditor(&Shape1->canvas, graph, strip);
  }

  void Open() {
    // Clearing the canvas makes TakeRects open the editor afresh instead of only moving its
    // rectangles. The lines below read the profile, so they have to follow it.
    SpinShapeEd.canvas = nullptr;
    TakeRects();
    Scale->setChecked(false);
    Move2d->setChecked(false);
    (SpinShapeEd.profile == ShapeFootRound ? FootIcon : DepthIcon)->setChecked(true);
    ShowUnitSuffix();
    ShowScroll();
    // Text left from an earlier run must not count as typed, or the next CheckShapeEdits(0) would
    // read it into the curve.
    EditX->setModified(false);
    EditY->setModified(false);
    CheckShapeEdits(1);
    RedrawShapeGraph();
    lastEdit = EditY;
  }

  void ShowScroll() {
    // Setting the value would emit valueChanged, whose handler rescales the graph. The blocker
    // keeps this a pure display update.
    QSignalBlocker quiet(scaleScroll);
    scaleScroll->setValue(ShapeScrollPosition(Spinnaker.graphViews[SpinShapeEd.profile][1]));
  }

  void ShowShapeFieldState() {
    const bool x = ShapeXEditable(), y = ShapeYEditable();
    EditX->setVisible(x);
    Label5->setVisible(!x);
    EditY->setVisible(y);
    Label6->setVisible(!y);
  }

  // 1 shows the selected point; 0 reads back EditX when it was typed in, else EditY. True
  // when nothing was pending.
  bool CheckShapeEdits(int direction) {
    SplineRec& c = ShapeProfile(SpinShapeEd.profile);
    // SelectedPt counts from 1. With no valid selection nothing can be pending, so the answer is
    // true and OK can close the window.
    if (SelectedPt < 1 || SelectedPt > c.count) return true;
    const double reference = ShapeReference(SpinShapeEd.profile);
    // p is a copy: the typed number reaches the curve only through TypeShapeX or TypeShapeY.
    Point2D p = c.points[SelectedPt - 1];
    bool untouched = true, valid = true;
    if (direction == 1) {
      SyncFractionEdit(this, EditX, true, untouched, valid, p.x, reference, 100, 0);
      SyncFractionEdit(this, EditY, true, untouched, valid, p.y, reference, 90, -50);
      Label5->setText(EditX->text());
      Label6->setText(EditY->text());
      ShowShapeFieldState();
      return true;
    }
    // One field is read per call, and x goes first. A hidden field is passed over even if it was
    // modified, because its coordinate cannot be edited for this point.
    if (EditX->isVisible() && EditX->isModified()) {
      SyncFractionEdit(this, EditX, false, untouched, valid, p.x, reference, 100, 0);
      // A valid number that TypeShapeX turns down sends the focus back to the field.
      if (valid && !TypeShapeX(p.x)) FocusEdit(this, EditX);
    } else if (EditY->isVisible() && EditY->isModified()) {
      SyncFractionEdit(this, EditY, false, untouched, valid, p.y, reference, 90, -50);
      if (valid) TypeShapeY(p.y);
    } else {
      return true;
    }
    // Shows what the curve now holds, also after an invalid or refused entry. The nested call
    // returns early, so it goes one level deep.
    CheckShapeEdits(1);
    Shape1->update();
    return false;
  }

  void IconClick(int profile) {
    if (!isVisible()) return;
    // The typed value belongs to the old profile. Read after SelectShapeProfile, it would be
    // applied to the other curve.
    CheckShapeEdits(0);
    SelectShapeProfile(profile);
    ShowScroll();
    RedrawShapeGraph();
    CheckShapeEdits(1);
    Shape1->update();
  }

  // A press below the graph's bottom edge goes to the strip, any other to the graph. In adding
  // mode the fields are not read back first, and a successful press moves the focus to EditX so
  // that the new point's x can be typed.
  void MouseDown(IntPoint p) {
    if (p.y > SpinShapeEd.graphRect.Bottom) {
      ShapeStripMouseDown(p);
      Shape1->update();
      return;
    }
    const bool adding = SpinShapeEd.mouseMode == ShapeAdding;
    if (!adding) CheckShapeEdits(0);
    if (ShapeGraphMouseDown(p)) {
      CheckShapeEdits(1);
      if (adding) FocusEdit(this, EditX);
    }
    Shape1->update();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove &&
        (watched == Add || watched == Delete || watched == Cancel)) {
      // The buttons are not inside the graph: the point goes through the screen.
      auto* b = static_cast<QWidget*>(watched);
      const QPoint at = Shape1->mapFromGlobal(
          b->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint()));
      ShapeGraphMouseMove({at.x(), at.y()});
      Shape1->update();
    }
    // The event is passed on, so the buttons still track the mouse themselves.
    return TSailDia::eventFilter(watched, event);
  }

  TSketchArea* Shape1;
  QScrollBar* scaleScroll;
  QToolButton *DepthIcon, *FootIcon;
  QLineEdit *EditX, *EditY;
  // Label5 stands in for EditX, and Label6 for EditY, when that coordinate cannot be edited.
  QLabel *Label5, *Label6;
  QCheckBox *Move2d, *Scale;
  QPushButton *Delete, *Add, *Flatten, *Default;

protected:
  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, EditX->isVisible() ? EditX : EditY);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
      // The pending text belongs to the point still selected, so it is read before the selection
      // moves.
      CheckShapeEdits(0);
      if (SelectNextControlPt(e->key() == Qt::Key_Right, true, true)) {
        RedrawShapeGraph();
        CheckShapeEdits(1);
        Shape1->update();
      }
      // The arrow keys are used up here even when there is no other point to select.
      return;
    }
    TSailDia::keyPressEvent(e);
  }
};

} // namespace

bool RunSpinShapeDia() {
  static TSShapeDia* form = new TSShapeDia; // created once and kept for the run
  form->Open();
  form->setWindowState(form->windowState() | Qt::WindowMaximized);
  const bool ok = form->RunModal() == mrOk;
  // The editor is told whether OK was pressed. Clearing the canvas afterwards stops later resizes
  // of the kept form from touching a closed editor.
  CloseSpinShapeEditor(ok);
  SpinShapeEd.canvas = nullptr;
  return ok;
}
