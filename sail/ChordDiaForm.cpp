// The chord window "ChordDia".
#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <cstdio>

#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "core/View.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "sail/MouldDias.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"
#include "sail/SketchAreaForms.h"

namespace {

constexpr uint32_t Black = 0x000000;
constexpr uint32_t Red = 0x0000FF;
// Colours carry red in the low byte. Entry i belongs to the section at height i * 0.2, so the last
// one is the section at 1.0.
const uint32_t ShowAllColours[6] = {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x000000, 0x00FFFF};

std::string OneDecimal(double x, const char* suffix) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", x);
  return std::string(b) + suffix;
}

// Shows the chord section at the height set by vScroll and lets the user reshape it by dragging
// handles. Redraw computes pic for that height and draws it through view; the labels, sticks and
// status panels all read the same pic. A press in MouseDown picks a curve point, MouseMove writes
// the new value straight into Sail.curves and redraws, and releasing the button ends the drag.
// Open must run before each modal run, because the form object is reused.
class TChordDia : public TSailDia {
public:
  TChordDia() : TSailDia("ChordDia") {
    setMinimumSize(600, 420);
    // Without tracking, Qt sends move events only while a button is held, and the status panels
    // would not clear when the pointer moves off the section.
    setMouseTracking(true);
    auto* all = new QVBoxLayout(this);
    auto* menu = new QMenuBar(this);
    all->setMenuBar(menu);
    QMenu* file = menu->addMenu("File");
    Esc1 = file->addAction("Units");
    Esc1->setObjectName("Esc1");
    Esc2 = file->addAction("Esc");
    Esc2->setObjectName("Esc2");
    for (QAction* a : {Esc1, Esc2})
      addAction(a);
    auto* top = new QHBoxLayout;
    all->addLayout(top, 1);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(480, 240);
    top->addWidget(Shape1, 1);
    vScroll = new QScrollBar(Qt::Vertical, this);
    vScroll->setObjectName("vScroll");
    vScroll->setRange(0, ChordPositions);
    top->addWidget(vScroll);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    const char* heads[] = {"Fore", "Mid.", "Aft"};
    for (int i = 0; i < 3; ++i)
      grid->addWidget(new QLabel(heads[i], this), 0, i + 1);
    grid->addWidget(new QLabel("Depths :", this), 1, 0);
    grid->addWidget(new QLabel("Angles :", this), 2, 0);
    grid->addWidget(new QLabel("Position :", this), 3, 0);
    const char* names[3][3] = {{"foreDepth", "MidDepth", "AftDepth"},
                               {"ForeAngle", "midAngle", "aftAngle"},
                               {"ForePos", "midPos", "AftPos"}};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        values[r][k] = NewControl<QLabel>(names[r][k], {}, grid, r + 1, k + 1);
    H = NewControl<QLabel>("H", {}, grid, 0, 4);
    Sheeting = NewControl<QPushButton>("Sheeting", "Sheeting", grid, 1, 4);
    showAll = NewControl<QCheckBox>("showAll", "show All", grid, 2, 4);
    Welmok = NewControl<QPushButton>("Welmok", "Welmok", grid, 1, 5);
    auto* status = new QHBoxLayout;
    all->addLayout(status);
    for (int i = 0; i < 3; ++i) {
      panels[i] = new QLabel(this);
      panels[i]->setObjectName(QString("status%1").arg(i));
      status->addWidget(panels[i]);
    }
    // In a Qt dialog an auto-default button can be triggered by Enter, which would open the
    // sheeting window by accident.
    for (QPushButton* b : {Sheeting, Welmok})
      b->setAutoDefault(false);
    connect(vScroll, &QScrollBar::valueChanged, this, [this](int) { Redraw(true); });
    // The clicked signal is not sent by setChecked, so Open can restore the box without running
    // this and has to set the scroll bar's visibility itself.
    connect(showAll, &QCheckBox::clicked, this, [this] {
      vScroll->setVisible(!showAll->isChecked());
      dragKind = 0;
      Redraw(true);
    });
    // Sheeting may alter the section, so the reference kept for comparison is dropped; the units
    // dialog leaves it in place.
    connect(Sheeting, &QPushButton::clicked, this, [this] {
      if (RunSheetDia()) changed = true;
      Redraw(true);
    });
    connect(Esc1, &QAction::triggered, this, [this] {
      ShowUnitsDialog();
      Redraw(false);
    });
    connect(Welmok, &QPushButton::clicked, this, [this] {
      if (DebugOn() && ChordPanelSource) ChordPanelSource(V());
    });
    connect(Esc2, &QAction::triggered, this, [this] { SetModalResult(platform::mrCancel); });
    Shape1->onMouseDown = [this](IntPoint p, int) { MouseDown(p); };
    Shape1->onMouseMove = [this](IntPoint p) { MouseMove(p); };
    Shape1->onMouseUp = [this](IntPoint) {
      // Redraw paints over the handles during a drag, so they are put back when the button is
      // released.
      if (dragKind && !showAll->isChecked()) DrawHandles();
      dragKind = 0;
      Shape1->update();
    };
    Shape1->onResize = [this] {
      reference = {};
      Redraw(false);
    };
  }

  double V() const { return ChordHeight(vScroll->value()); }

  void Open() {
    changed = false;
    dragKind = 0;
    reference = {};
    showAll->setChecked(ChordShowAll.get() != 0);
    vScroll->setVisible(!showAll->isChecked());
    {
      // Blocked so that restoring the height does not redraw halfway through Open. The signal
      // would not come anyway if the value were unchanged, hence the explicit Redraw at the end.
      QSignalBlocker quiet(vScroll);
      // The stored step counts the opposite way to the scroll bar: step 0 puts the bar at
      // ChordPositions, its lower end. Clamping keeps a stored value outside the range from being
      // used.
      vScroll->setValue(std::clamp(ChordPositions - ChordHeightStep.get(), 0, ChordPositions));
    }
    Welmok->setVisible(DebugOn());
    for (QLabel* p : panels)
      p->clear();
    Redraw(true);
  }
  // Saves only the view settings, height and show-all; edits to the curves were made during the
  // drags.
  void Close() {
    ChordHeightStep.set(static_cast<int16_t>(ChordPositions - vScroll->value()));
    ChordShowAll.set(showAll->isChecked() ? 1 : 0);
  }

  // The view that maps the section (chord fractions) onto Shape1.
  void FitView() {
    platform::Canvas& c = Shape1->canvas;
    InitView(&c, view);
    double w = c.Width(), h = c.Height();
    double k = showAll->isChecked() ? std::max(1.0, Sail.dims[0]) : 1.0;
    // Fits a chord of length 1 into 90% of the width, or of twice the height if that is smaller. A
    // 600 by 240 area gives 0.9 * 480 = 432 pixels per chord, and k = 1.2 reduces that to 360.
    double scale = 0.9 * std::min(w, 2 * h) / k;
    view.a11 = view.a22 = view.scale = scale;
    view.originX = 0.05 * w;
    view.originY = 0.7 * h;
  }

  void Redraw(bool clearReference) {
    if (clearReference) reference = {};
    FitView();
    platform::Canvas& c = Shape1->canvas;
    // DrawHandles leaves the brush red, so it must be set again before the background is filled.
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColor(0xF0F0F0);
    c.FillRect({0, 0, c.Width(), c.Height()});
    // Needed in show-all mode too, since ShowValues and StatusAt read pic.
    DrawChordPicture(pic, V(), 40, false);
    if (showAll->isChecked()) {
      for (int i = 0; i < 6; ++i) {
        ChordPicture all;
        DrawChordPicture(all, i * 0.2, 20, true);
        Polyline(all.section, all.n, ShowAllColours[i]);
      }
    } else {
      // The section from before the drags stays visible beside the current one; n = 0 means there
      // is none.
      if (reference.n) Polyline(reference.section, reference.n, Black);
      Polyline(pic.section, pic.n, Black);
      DrawSticks();
    }
    ShowValues();
  }

  void Polyline(const Point2D* p, int n, uint32_t colour) {
    platform::Canvas& c = Shape1->canvas;
    c.SetPenColor(colour);
    for (int i = 0; i < n; ++i) {
      IntPoint s;
      WorldToScreen(&view, p[i], s);
      if (i == 0)
        c.MoveTo(s.x, s.y);
      else
        c.LineTo(s.x, s.y);
    }
  }

  // Draws three lines from the chord to the section. The outer two take their height as a share of
  // pic.d: 0.75 of 0.12 draws 0.09.
  void DrawSticks() {
    auto stick = [&](double x, double z) {
      Point2D a[2] = {Turn(x, 0), Turn(x, z)};
      Polyline(a, 2, Black);
    };
    stick(pic.p, pic.d);
    stick(pic.xf, pic.fd * pic.d);
    stick(pic.xa, pic.ad * pic.d);
  }
  // Rotates a point of the untwisted section about the origin by pic.angle, in radians. With 0.1,
  // (0.5, 0) goes to about (0.4975, 0.0499). StatusAt applies the opposite turn.
  Point2D Turn(double x, double z) const {
    return {x * std::cos(pic.angle) - z * std::sin(pic.angle),
            x * std::sin(pic.angle) + z * std::cos(pic.angle)};
  }

  void ShowValues() {
    // The chord labels always use the stored degree byte, whatever the degree preference.
    const std::string degree(1, static_cast<char>(248));
    // Rows and columns must keep the order of the names table in the constructor, because the
    // labels are filled by index.
    double v[3][3] = {{pic.foreDepth, pic.midDepth, pic.aftDepth},
                      {pic.foreAngle, pic.midAngle, pic.aftAngle},
                      {pic.forePos, pic.midPos, pic.aftPos}};
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        values[r][k]->setText(
            platform::ToQString(OneDecimal(v[r][k], r == 1 ? degree.c_str() : "%")));
    H->setText(platform::ToQString(ChordHeightLabel(vScroll->value())));
    Shape1->update();
  }

  void MouseDown(IntPoint m) {
    dragKind = 0;
    if (showAll->isChecked()) return;
    double v = V();
    int n = DrawHandles();
    // Taken only when there is none, so several drags at one height are all compared with the
    // shape before the first.
    if (!reference.n) DrawChordPicture(reference, v, 20, false);
    for (int i = 0; i < n; ++i) {
      IntPoint s;
      WorldToScreen(&view, handles[i].at, s);
      // The catch area reaches 7 pixels each way, wider than the drawn square, and the first
      // handle that matches wins.
      if (std::abs(m.x - s.x) > 7 || std::abs(m.y - s.y) > 7) continue;
      ChordHandle& h = handles[i];
      // Leaving here keeps dragKind at 0, so a failed pick starts no drag. The same holds for the
      // paired curve below.
      if (!PickAdjustmentPoint(Sail.curves[h.slot], v, point)) break;
      bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
      paired = ctrl ? h.pairedSlot : -1;
      if (paired >= 0) {
        if (!PickAdjustmentPoint(Sail.curves[paired], v, pairedPoint)) break;
        pairedStart = PointValue(paired, pairedPoint);
      }
      start = PointValue(h.slot, point);
      startMouse = m;
      dragKind = h.dragKind;
      // A copy, because MouseMove refills handles while the drag is running.
      dragged = h;
      break;
    }
    Shape1->update();
  }

  // The handles the options offer at the current height, as red squares.
  int DrawHandles() {
    int n = ChordHandles(V(), handles);
    platform::Canvas& c = Shape1->canvas;
    c.SetPenColor(Red);
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColor(Red);
    for (int i = 0; i < n; ++i) {
      IntPoint s;
      WorldToScreen(&view, handles[i].at, s);
      c.Rectangle(s.x - 3, s.y - 3, s.x + 3, s.y + 3);
    }
    return n;
  }

  // Over the form but off the section: no position to show.
  void mouseMoveEvent(QMouseEvent* e) override {
    for (QLabel* p : panels)
      p->clear();
    TSailDia::mouseMoveEvent(e);
  }

  double PointValue(int slot, int index) const {
    const SplineRec& c = Sail.curves[slot];
    // Point indices are 1-based; an index of 0 reads the first point.
    return c.points[std::max(index, 1) - 1].y;
  }

  void MouseMove(IntPoint m) {
    if (!dragKind) {
      StatusAt(m);
      return;
    }
    double height = Shape1->canvas.Height();
    // Both distances run from the press, not from the previous move, so rounding does not build
    // up. Screen y grows downwards: a press at 200 moved to 180 gives up = 20.
    double dx = m.x - startMouse.x, up = startMouse.y - m.y;
    double value = ChordDragValue(start, dragged.depthLike ? up : dx, height, dragged.gain,
                                  dragged.lo, dragged.hi);
    bool moved = MoveAdjustmentPoint(Sail.curves[dragged.slot], point, value);
    // With Ctrl held at the press, a second curve follows the sideways movement from its own start
    // value; its gain and limits are looked up afresh at the current height.
    if (paired >= 0) {
      ChordHandle p{};
      int n = ChordHandles(V(), handles);
      for (int i = 0; i < n; ++i)
        if (handles[i].slot == paired) p = handles[i];
      moved |= MoveAdjustmentPoint(Sail.curves[paired], pairedPoint,
                                   ChordDragValue(pairedStart, dx, height, p.gain, p.lo, p.hi));
    }
    // A move that changes nothing neither marks the sail as changed nor redraws.
    if (!moved) return;
    changed = true;
    Redraw(false);
  }

  void StatusAt(IntPoint m) {
    Point2D w;
    ScreenToWorld(&view, m, w);
    double x = w.x * std::cos(-pic.angle) - w.y * std::sin(-pic.angle);
    // Snaps to the nearest 5% of the chord: 0.37 reads as 0.35, and 1.02 still counts as the end
    // at 1.
    x = std::round(x / 0.05) * 0.05;
    if (x < 0 || x > 1 || pic.n < 2) {
      for (QLabel* p : panels)
        p->clear();
      return;
    }
    DataPointList list;
    GetStandardChordArray(pic.n, list, V(), pic.p, pic.d);
    double z = 0;
    for (int i = 1; i < list.count; ++i) {
      const Point3D &a = list.points[i - 1].point, &b = list.points[i].point;
      if (b.x >= x) {
        // Linear between neighbours: from (0.3, 0.08) to (0.4, 0.10), x = 0.35 gives 0.09, shown
        // as 9.00. Two points at the same x would divide by zero, so the first one's height is
        // used.
        z = b.x != a.x ? a.z + (x - a.x) / (b.x - a.x) * (b.z - a.z) : a.z;
        break;
      }
    }
    char bx[32], bz[32];
    std::snprintf(bx, sizeof bx, "%.2f", x * 100);
    std::snprintf(bz, sizeof bz, "%.2f", z * 100);
    panels[0]->setText(bx);
    panels[1]->setText(bz);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_PageUp) return Step(-1);
    if (e->key() == Qt::Key_PageDown) return Step(1);
    if (e->key() == Qt::Key_Escape) return SetModalResult(platform::mrCancel);
    TSailDia::keyPressEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override { Step(e->angleDelta().y() > 0 ? -1 : 1); }
  // StepChordHeight changes p in place and returns false when there is no step to take. Show-all
  // has no single height, so stepping is off there.
  void Step(int step) {
    int p = vScroll->value();
    if (showAll->isChecked() || !StepChordHeight(p, step)) return;
    vScroll->setValue(p); // redraws with the reference cleared
  }

  TSketchArea* Shape1 = nullptr;
  QScrollBar* vScroll = nullptr;
  QLabel* values[3][3] = {};
  QLabel *H = nullptr, *panels[3] = {};
  QPushButton *Sheeting = nullptr, *Welmok = nullptr;
  QAction *Esc1 = nullptr, *Esc2 = nullptr;
  QCheckBox* showAll = nullptr;
  ViewRec view;
  // The reference holds a section only while its n is not 0.
  ChordPicture pic, reference;
  // ChordHandles fills this array in place, so it may not deliver more than 8 entries.
  ChordHandle handles[8], dragged;
  bool changed = false;
  // A dragKind of 0 means no drag is running, and paired = -1 that no second curve moves along.
  int dragKind = 0, paired = -1;
  int32_t point = 0, pairedPoint = 0;
  double start = 0, pairedStart = 0;
  IntPoint startMouse;
};

} // namespace

// The form is built on the first call and kept for later ones. The result tells whether a drag or
// the sheeting window changed the sail, however the window was closed.
bool RunChordDia() {
  static TChordDia* d = new TChordDia;
  d->resize(640, 460);
  d->Open();
  d->RunModal();
  d->Close();
  return d->changed;
}
