// The "shaping" window.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/UnitEditsForms.h"
#include "core/UnitsDia.h"
#include "platform/ui/Form.h"
#include "sail/BattenEditor.h"
#include "sail/GirthDia.h"
#include "sail/MouldDias.h"
#include "sail/MouldShape.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"
#include "sail/SailPicturesForm.h"
#include "sail/SailShape.h"
#include "sail/ShapeDia.h"
#include "sail/SketchAreaForms.h"

using platform::mrOk;

namespace {

constexpr int DegreeUnit = 7;
// Height of the strip below the graph, in which the selected point can be dragged along x.
constexpr int StripHeight = 17;

// One button of the icon row: the curve code that it selects, the key under which its button is
// kept, and its picture.
struct IconDef {
  int code;
  const char* name;
  SailPicture picture;
  bool bspline = false;
};
// mastIcon and forestayIcon share a place and both select 11; the B-spline icons take the
// places of the forward and aft depth and position icons.
const IconDef Icons[] = {
    {7, "depthIcon", SailPicture::Depth},
    {8, "PositionIcon", SailPicture::DepthPosition},
    {9, "twistIcon", SailPicture::Twist},
    {10, "sideMastIcon", SailPicture::SideMastBend},
    {11, "mastIcon", SailPicture::MastBend},
    {11, "forestayIcon", SailPicture::LuffHollow},
    {12, "leechIcon", SailPicture::LeechHollow},
    {13, "mastGirthIcon", SailPicture::MastGirth},
    {14, "footIcon", SailPicture::FootRound},
    {15, "foreDepthIcon", SailPicture::ForwardDepth},
    {15, "foreBsplineDepthIcon", SailPicture::ForwardDepth, true},
    {16, "aftDepthIcon", SailPicture::AftDepth},
    {16, "aftBsplineDepthIcon", SailPicture::AftDepth, true},
    {17, "gaffIcon", SailPicture::GaffRound},
    {18, "forePosIcon", SailPicture::ForwardPosition},
    {18, "ForePosBsplineIcon", SailPicture::ForwardPosition, true},
    {19, "aftPosIcon", SailPicture::AftPosition},
    {19, "aftPosBsplineIcon", SailPicture::AftPosition, true},
    {20, "forBsplineIcon", SailPicture::TopLeft, true},
    {21, "aftBSplineIcon", SailPicture::TopRight, true},
};

// The form is a thin layer over the shared editor state (ShapeEd, SelectedPt, EditedProfile).
// Mouse, keys and buttons change that state through the mould editor's functions, and Refresh then
// shows the selected point in the edits and repaints the graph. Handlers that change the selection
// or the curve first call SyncShapeEdits(false), so that a typed value reaches the point it was
// typed for. Open must run before each showing, as it connects the editor to this form's canvas.
class TshapeDia : public TSailDia {
public:
  TshapeDia() : TSailDia("shaping") {
    setMinimumSize(780, 300);
    auto* all = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    all->setMenuBar(menu);
    QMenu* window = menu->addMenu("Window");
    Units1 = window->addAction("Units");
    Units1->setObjectName("Units1");
    Preferences1 = window->addAction("Preferences");
    Preferences1->setObjectName("Preferences1");
    for (QAction* a : {Units1, Preferences1})
      addAction(a);
    auto* icons = new QHBoxLayout;
    all->addLayout(icons);
    for (const IconDef& d : Icons) {
      QToolButton* b = NewSpeedButton(d.name, "", "");
      ShowSailPicture(b, d.picture, QString(), d.bspline);
      icons->addWidget(b);
      icon[d.name] = b;
      int code = d.code;
      connect(b, &QToolButton::clicked, this, [this, code] { IconClick(code); });
    }
    icons->addStretch(1);
    auto* middle = new QHBoxLayout;
    all->addLayout(middle, 1);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(600, 200);
    middle->addWidget(Shape1, 1);
    scaleScroll = new QScrollBar(Qt::Vertical, this);
    scaleScroll->setObjectName("scaleScroll");
    // Runs from -100 at the top to 0 at the bottom, so that moving the slider up enlarges the
    // graph; ShowScale has the conversion.
    scaleScroll->setRange(-100, 0);
    middle->addWidget(scaleScroll);

    auto* row = new QHBoxLayout;
    all->addLayout(row);
    LabelX = NewControl<QLabel>("LabelX", "X");
    EditX = NewControl<QLineEdit>("EditX");
    Label4 = NewControl<QLabel>("Label4");
    LabelY = NewControl<QLabel>("LabelY", "Y");
    EditY = NewControl<QLineEdit>("EditY");
    Label3 = NewControl<QLabel>("Label3");
    Add = NewControl<QPushButton>("Add", "Add");
    Delete = NewControl<QPushButton>("Delete", "Delete");
    ScaleCheck = NewControl<QCheckBox>("ScaleCheck", "Scale");
    move2D = NewControl<QCheckBox>("move2D", "2D");
    highlyShaped = NewControl<QCheckBox>("highlyShaped", "highly shaped");
    Chords = NewControl<QPushButton>("Chords", "Chords");
    Girths = NewControl<QPushButton>("Girths", "Girths");
    luffRound = NewControl<QPushButton>("luffRound");
    leechRound = NewControl<QPushButton>("leechRound");
    for (QWidget* w : std::initializer_list<QWidget*>{LabelX, EditX, Label4, LabelY, EditY, Label3,
                                                      Add, Delete, ScaleCheck, move2D, highlyShaped,
                                                      Chords, Girths, luffRound, leechRound})
      row->addWidget(w);
    for (QPushButton* b : {Add, Delete, Chords, Girths, luffRound, leechRound})
      b->setAutoDefault(false);
    AddUnitsOkCancel(all);
    Units->setToolTip("toggle");
    // A default button of one pixel, placed outside the window, receives the Enter key. Enter thus
    // takes over the typed value instead of pressing OK and closing the window.
    Default = NewControl<QPushButton>("Default", "Default");
    Default->setFixedSize(1, 1);
    Default->move(-100, -100);
    Ok->setAutoDefault(false);
    Default->setDefault(true);

    WatchEdits({EditX, EditY}, [this](QLineEdit*) { SyncShapeEdits(false); });
    connect(Default, &QPushButton::clicked, this, [this] { SyncShapeEdits(false); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Units, &QPushButton::clicked, this, [this] {
      ToggleUnits();
      SyncShapeEdits(true);
    });
    connect(Units1, &QAction::triggered, this, [this] {
      // A typed entry is read in the unit it was typed in, before the dialog can change the units.
      SyncShapeEdits(false);
      ShowUnitsDialog();
      ShowUnitSuffix();
      Refresh();
    });
    connect(Add, &QPushButton::clicked, this, [this] {
      StartAddGuide();
      Shape1->update();
    });
    connect(Delete, &QPushButton::clicked, this, [this] {
      ShapeDeletePoint();
      // Deleting a point may also end the shelf foot, so the box is set again from the sail.
      highlyShaped->setChecked(Sail.shelfFoot != 0);
      Refresh();
    });
    // The mouse over Add, Delete and Cancel still moves the guide, as if over the graph.
    for (QPushButton* b : {Add, Delete, Cancel}) {
      // Without tracking, a widget receives move events only while a mouse button is held down.
      b->setMouseTracking(true);
      b->installEventFilter(this);
    }
    connect(ScaleCheck, &QCheckBox::clicked, this, [this] {
      ShapeEd.scaleCheck = ScaleCheck->isChecked();
      if (ShapeEd.scaleCheck) FocusEdit(this, EditY);
    });
    connect(move2D, &QCheckBox::clicked, this, [this] { ShapeEd.move2D = move2D->isChecked(); });
    connect(highlyShaped, &QCheckBox::clicked, this, [this] {
      if (ShapeEd.code != 7) return;
      // The change can be refused; the box then goes back to unchecked.
      if (!SetHighlyShaped(highlyShaped->isChecked())) highlyShaped->setChecked(false);
      Refresh();
    });
    connect(Chords, &QPushButton::clicked, this, [this] {
      SyncShapeEdits(false);
      if (DebugOn()) {
        ToggleBreakFlag();
        RedrawShape();
        Refresh();
        return;
      }
      RunChordDia();
      // The chord window may have changed any of the section curves.
      ShapeEd.samples.update = UpdEverything;
      ShapeEd.samples.leansHeld = false;
      RedrawShape();
      Refresh();
      if (ProfileKind != ProfileSpline) ShowMsg("22");
    });
    connect(Girths, &QPushButton::clicked, this, [this] {
      SyncShapeEdits(false);
      EmptyLayoutInterfaces();
      // Remembered for the caller of RunShapeDia, which must build the panels again even if this
      // window is then cancelled.
      ShapeEd.girthsUsed = true;
      // The girths are measured on the surface, so the corners must fit the edited curves before
      // the dialog opens.
      RecalcSailShape();
      ShowGirthDialog();
      ShapeEd.samples.update = UpdEverything;
      ShapeEd.samples.leansHeld = false;
      RedrawShape();
      Refresh();
    });
    connect(luffRound, &QPushButton::clicked, this, [this] { RoundClick(true); });
    connect(leechRound, &QPushButton::clicked, this, [this] { RoundClick(false); });
    connect(Preferences1, &QAction::triggered, this, [this] {
      if (!RunMouldPrefDia()) return;
      ShowIcons();
      // The new preferences may no longer offer the curve on show; another code is then selected
      // as if its icon had been clicked.
      int code = OfferedShapeCode(ShapeEd.code);
      if (code != ShapeEd.code) IconClick(code);
    });
    connect(scaleScroll, &QScrollBar::valueChanged, this, [this](int v) {
      SetShapeScale(v);
      Shape1->update();
    });
    Shape1->onMouseDown = [this](IntPoint p, int) {
      SyncShapeEdits(false);
      if (p.y > ShapeEd.graphArea.Bottom) {
        // The x strip: a press on the selected point's place moves it where it is let go.
        IntPoint at;
        // Within 5 pixels of the selected point the strip starts a drag along x; other presses in
        // the strip do nothing. The release handler recognises the drag by GuideXStrip.
        if (!ShapeEd.dragging && ControlPtToScreen(at) && std::abs(p.x - at.x) <= 5) {
          EndShapeGuide();
          ShapeEd.guideState = GuideXStrip;
          MoveShapeGuide(p);
          Shape1->update();
        }
        return;
      }
      ShapeMouseDown(p);
      Refresh();
    };
    Shape1->onMouseMove = [this](IntPoint p) {
      ShapeMouseMove(p);
      Shape1->update();
    };
    Shape1->onMouseUp = [this](IntPoint p) {
      if (ShapeEd.guideState == GuideXStrip) {
        EndShapeGuide();
        DragControlPt(p, ShapeEd.code == 7);
        RedrawShape();
      } else {
        ShapeMouseUp(p);
      }
      Refresh();
    };
    Shape1->onResize = [this] {
      // The layout can resize the area before Open has given the editor its canvas.
      if (!ShapeEd.canvas) return;
      SetAreas();
      ApplyCurveView();
      RedrawShape();
    };
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove &&
        (watched == Add || watched == Delete || watched == Cancel)) {
      auto* b = static_cast<QWidget*>(watched);
      // The buttons are not inside the graph: the point goes through the screen.
      const QPoint at = Shape1->mapFromGlobal(
          b->mapToGlobal(static_cast<QMouseEvent*>(event)->position().toPoint()));
      ShapeMouseMove({at.x(), at.y()});
      Shape1->update();
    }
    // The event still goes on to the button, which needs it for its own hover and press.
    return TSailDia::eventFilter(watched, event);
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, EditY);
  }

  // With diagnostics on, the Chords button marks the selected point as where the spline
  // starts afresh.
  void ToggleBreakFlag() {
    auto* c = static_cast<SplineRec*>(EditedProfile);
    if (!c || SelectedPt < 1 || SelectedPt > c->count) return;
    // The flags may have been allocated for fewer points than the spline can hold now. The old
    // flags are copied out, the block is replaced by one of full capacity, and the flags are put
    // back before one is changed.
    if (ExtraBytes(*c) < c->capacity) {
      std::vector<uint8_t> keep(BreakFlags(*c), BreakFlags(*c) + ExtraBytes(*c));
      delete c->extra;
      NewSplineExtra(*c, c->capacity);
      std::copy(keep.begin(), keep.end(), BreakFlags(*c));
    }
    // SelectedPt counts from 1 and the flags from 0. Pressing the button again on the same point
    // removes the mark.
    BreakFlags(*c)[SelectedPt - 1] ^= 1;
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Right || e->key() == Qt::Key_Left) {
      // The typed value belongs to the point selected now, so it is read before the selection
      // moves.
      SyncShapeEdits(false);
      SelectNextControlPt(e->key() == Qt::Key_Right, true, true);
      RedrawShape();
      Refresh();
      return;
    }
    TSailDia::keyPressEvent(e);
  }

  // Divides the drawing area into the graph and the strip below it: with a bottom of 300 the graph
  // ends at 282 and the strip runs from 283 to 300. The two regions reach one further to the right
  // and down, because their far edges are exclusive.
  void SetAreas() {
    IntRect r = Shape1->Rect();
    ShapeEd.graphArea = {r.Left, r.Top, r.Right, r.Bottom - StripHeight - 1};
    ShapeEd.stripArea = {r.Left, r.Bottom - StripHeight, r.Right, r.Bottom};
    MarkerRegion = {r.Left, r.Top, r.Right + 1, ShapeEd.graphArea.Bottom + 1};
    TickStripRegion = {r.Left, ShapeEd.stripArea.Top, r.Right + 1, r.Bottom + 1};
  }

  // Starts an editing session on the existing window, so the boxes are reset here and not in the
  // constructor. ShowIcons comes before PressIcon, which relies on knowing which icons are hidden.
  void Open() {
    IntRect r = Shape1->Rect();
    OpenMouldShapeEditor(&Shape1->canvas, {r.Left, r.Top, r.Right, r.Bottom - StripHeight - 1},
                         {r.Left, r.Bottom - StripHeight, r.Right, r.Bottom});
    SetAreas();
    ShapeEd.scaleCheck = false;
    ShapeEd.move2D = false;
    ScaleCheck->setChecked(false);
    move2D->setChecked(false);
    ShowUnitSuffix();
    ShowIcons();
    highlyShaped->setChecked(Sail.shelfFoot != 0);
    PressIcon(ShapeEd.code);
    ShowScale();
    Refresh();
    lastEdit = EditY;
  }

  void ShowIcons() {
    OfferedCodes o = OfferedShapeCodes();
    bool b = Sail.bsplineChords != 0;
    bool jib = Sail.sailType == SailTypeJib;
    for (const IconDef& d : Icons) {
      std::string name = d.name;
      bool shown = o.code[d.code];
      // Codes 15, 16, 18 and 19 have two icons each, one with and one without the B-spline
      // polygon; the sail's chord type decides which is shown.
      if (d.code >= 15 && d.code <= 19 && d.code != 17) shown = shown && d.bspline == b;
      // These two share code 11, so the sail type alone chooses between them.
      if (name == "mastIcon") shown = !jib;
      if (name == "forestayIcon") shown = jib;
      icon[d.name]->setVisible(shown);
      const QString hint = QString::fromStdString(ShapeCodeHint(d.code));
      icon[d.name]->setToolTip(hint);
      icon[d.name]->setText(hint);
    }
    bool flat = RoundFlattened.get() != 0;
    luffRound->setText(flat ? "Luff:flat" : "Luff:fan");
    leechRound->setText(flat ? "Leech:flat" : "Leech:fan");
  }

  // Two icons can share a code, and just the one in use is checked. The test is isHidden and not
  // isVisible, because before the window is shown none of its children counts as visible.
  void PressIcon(int code) {
    for (const IconDef& d : Icons)
      icon[d.name]->setChecked(d.code == code && !icon[d.name]->isHidden());
  }

  void ShowScale() {
    // Setting the slider would otherwise call SetShapeScale with the rounded value and so change
    // the scale that is merely being shown.
    QSignalBlocker quiet(scaleScroll);
    double scale = ShapeGraphSettings(ShapeEd.code).y;
    // Ten steps for each unit of scale above 1: scale 1 is 0, scale 3.5 is -25 and scale 11 is
    // -100.
    scaleScroll->setValue(-static_cast<int>(std::lround((scale - 1) * 10)));
  }

  // The old curve's typed value is stored before SelectCurve changes the curve, and the slider
  // follows because each curve has its own scale.
  void IconClick(int code) {
    SyncShapeEdits(false);
    SelectCurve(code);
    PressIcon(code);
    ShowScale();
    Refresh();
  }

  void RoundClick(bool luff) {
    SyncShapeEdits(false);
    ShowRoundDisplay(luff, ShapeGraphSettings(ShapeEd.code).y);
    FocusEdit(this, lastEdit ? lastEdit : EditY);
  }

  // The selected point into the edits (show), or a typed entry read back.
  bool SyncShapeEdits(bool show) {
    auto* c = static_cast<SplineRec*>(EditedProfile);
    if (!c) return true;
    int32_t i = SelectedPt;
    bool untouched = true, valid = true;
    // Selection 0 is not a point but the slope at the shelf foot, stored as a tangent and edited
    // as an angle from 0 to 80 degrees.
    if (i == 0) {
      double angle = std::atan(c->shelfSlope) * 180 / 3.14159265358979323846;
      if (show || EditX->isModified()) {
        SyncUnitEdit(this, EditX, show, untouched, valid, angle, DegreeUnit, 80, 0);
        if (!show && valid) {
          c->shelfSlope = std::tan(angle * 3.14159265358979323846 / 180);
          RedrawShape();
        }
      }
      if (show) ShowEditKinds(c);
      return valid;
    }
    if (i < 1 || i > c->count) return true;
    Point2D& p = c->points[i - 1];
    if (show) {
      double x = p.x;
      SyncFractionEdit(this, EditX, true, untouched, valid, x, ShapeEd.xReference, 100, 0);
      Label4->setText(EditX->text());
      ShowY(p, true, untouched, valid);
      ShowEditKinds(c);
      return true;
    }
    if (EditX->isModified()) {
      double x = p.x;
      SyncFractionEdit(this, EditX, false, untouched, valid, x, ShapeEd.xReference, 100, 0);
      int32_t at = i;
      // The curve's height at the new x, read before the point moves. The point slides along the
      // existing curve, so typing an x changes the shape little.
      double along = vToCoord(*c, x);
      // The move can be refused. When it succeeds, `at` holds the point's index afterwards, and
      // the selection follows it.
      if (valid && MoveSplinePoint(*c, 0, at, x)) {
        SelectedPt = at;
        c->points[at - 1].y = along;
        RedrawShape();
      } else {
        valid = false;
      }
      // Shows the stored value again whether or not the entry was accepted; with true the call
      // only displays, so it does not recurse further.
      SyncShapeEdits(true);
      if (!valid) FocusEdit(this, EditX);
      Shape1->update();
      return valid;
    }
    if (EditY->isModified()) {
      ShowY(p, false, untouched, valid);
      SyncShapeEdits(true);
      if (!valid) FocusEdit(this, EditY);
      Shape1->update();
    }
    return valid;
  }

  // The Y edit: twist in degrees, the rest as a share of the code's reference.
  void ShowY(const Point2D& p, bool show, bool& untouched, bool& valid) {
    double lo, hi;
    ShapeYRange(ShapeEd.code, lo, hi);
    if (ShapeEd.code == 9) {
      double deg = p.y * 180 / 3.14159265358979323846;
      SyncUnitEdit(this, EditY, show, untouched, valid, deg, DegreeUnit, hi, lo);
      // The value is stored through ShapeTypeY and not in p directly, and its answer decides
      // whether the entry was valid.
      if (!show && valid) valid = ShapeTypeY(deg);
      return;
    }
    double fraction = p.y;
    double reference = ShapeYReference(ShapeEd.code, p.x);
    SyncFractionEdit(this, EditY, show, untouched, valid, fraction, reference, hi, lo);
    // ShapeTypeY is given percent here: a fraction of 0.12 goes in as 12.
    if (!show && valid) valid = ShapeTypeY(fraction * 100);
  }

  void ShowEditKinds(const SplineRec* c) {
    int32_t i = SelectedPt;
    bool point = i >= 1;
    // The first and last points keep their x, so a label takes the place of the edit for them.
    bool xEditable = i == 0 || (i > 1 && i < c->count);
    bool yEditable = point && ShapeYEditable(ShapeEd.code, i, c->count);
    LabelX->setText(i == 0 ? "Angle" : "X");
    EditX->setVisible(xEditable);
    Label4->setVisible(!xEditable);
    EditY->setVisible(yEditable);
    Label3->setVisible(point && !yEditable);
    // The label copies the edit's text, so ShowY must have filled the edit before this runs.
    Label3->setText(EditY->text());
    LabelY->setVisible(point);
  }

  void Refresh() {
    SyncShapeEdits(true);
    highlyShaped->setVisible(ShapeEd.code == 7);
    Shape1->update();
  }

  void OkClick() {
    // Asked before the edits are read back, since reading them clears their typed state. An OK
    // with a value still typed just takes the value over and shows the result; a second OK closes
    // the window.
    bool typed = AnyTyped({EditX, EditY});
    if (!SyncShapeEdits(false) || typed) return;
    // Any curve outside its range is reported and keeps the window open.
    std::vector<std::string> problems = MouldRangeProblems();
    for (const std::string& m : problems)
      ShowMsg(m);
    if (problems.empty()) SetModalResult(mrOk);
  }

  TSketchArea* Shape1 = nullptr;
  QScrollBar* scaleScroll = nullptr;
  QLabel *LabelX = nullptr, *LabelY = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLineEdit *EditX = nullptr, *EditY = nullptr;
  QPushButton *Add = nullptr, *Delete = nullptr, *Chords = nullptr, *Girths = nullptr,
              *luffRound = nullptr, *leechRound = nullptr, *Default = nullptr;
  QAction *Units1 = nullptr, *Preferences1 = nullptr;
  QCheckBox *ScaleCheck = nullptr, *move2D = nullptr, *highlyShaped = nullptr;
  std::map<std::string, QToolButton*> icon;
};

// Created at first use and kept, so that start-up and later runs share one window.
TshapeDia* shapeDia = nullptr;

} // namespace

platform::Form& ShapingWindow() {
  if (!shapeDia) shapeDia = new TshapeDia;
  return *shapeDia;
}

bool RunShapeDia() {
  ShapingWindow();
  shapeDia->resize(800, 420);
  shapeDia->Open();
  bool ok = shapeDia->RunModal() == mrOk;
  // Runs after OK and Cancel alike, since Open started an editing session that has to be ended;
  // its answer becomes the result.
  return CloseMouldShapeEditor(ok);
}
