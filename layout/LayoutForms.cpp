/*
 * Runs the dialogs of a layout build. For the turnovers, the cross-cut and the widths, a runner
 * copies the caller's record into the form's work member, sets the limits and flags the form
 * reads, fills the edits, shows the form at the mouse and copies work back only on OK. The twist
 * seams differ, being edited in the layout's own list. ShowEdits and ValidateEdits make the same
 * Sync calls, with true to show a value and false to read it, so a limit changed in one must be
 * changed in the other. Forms are made once and kept, so a runner must reset what an earlier
 * showing left behind.
 */
#include "layout/LayoutForms.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/View.h"
#include "layout/Generators.h"
#include "layout/Interfaces.h"
#include "layout/RadialForms.h"
#include "platform/ui/Text.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/SailModel.h"

using platform::mrCancel;
using platform::mrOk;

namespace {

constexpr int DegreesCode = 7;

// A click flips a checkable button by itself, so the click handlers set the whole choice again
// from the data. Without that, a second click on the chosen button would leave it looking up.
void SetDown(QPushButton* b, bool down) {
  b->setCheckable(true);
  b->setChecked(down);
}

double SailLuff() {
  return Sail.luffFactor * Sail.luffLength;
}

} // namespace

// ---- The chooser.

TPanelSelDia::TPanelSelDia() {
  setWindowTitle("Panel Layout");
  for (int row = 0; row < 5; ++row) {
    auto* l = new QLabel(QString::number(row), this);
    l->setGeometry(10, 14 + 50 * row, 20, 20);
  }
  // From here on a button is known by its index i, not by b.code: Press, down and the chooser's
  // result are all positions in LayoutButtons.
  for (int i = 0; i < LayoutButtonCount; ++i) {
    const LayoutButton& b = LayoutButtons[i];
    QPushButton* button = AddButton(QString::number(b.code), platform::mrNone);
    button->setObjectName(QString("Layout%1").arg(b.code));
    button->setToolTip(b.hint);
    // Places count from 1 and the fifth column stands 20 further off: place 3 gives x = 130, place
    // 5 gives 30 + 200 + 20 = 250, which with a width of 45 still fits the form's 300.
    const int x = 30 + 50 * (b.place - 1) + (b.place == 5 ? 20 : 0);
    button->setGeometry(x, 5 + 50 * b.row, 45, 45);
    button->setCheckable(true);
    connect(button, &QPushButton::clicked, this, [this, i] { Press(i); });
    button->installEventFilter(this);
    Buttons[i] = button;
  }
  OK = AddButton("OK", mrOk);
  OK->setObjectName("OK");
  OK->setGeometry(30, 260, 60, 25);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setObjectName("Cancel");
  Cancel->setGeometry(100, 260, 60, 25);
  resize(300, 295);
}

// The filter is installed on each layout button, so watched tells which one was double-clicked.
// Press comes before the modal result because the chooser takes down as its answer, and returning
// true keeps the button from handling the event as well.
bool TPanelSelDia::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick)
    for (int i = 0; i < LayoutButtonCount; ++i)
      if (watched == Buttons[i]) {
        Press(i);
        SetModalResult(mrOk);
        return true;
      }
  return platform::Form::eventFilter(watched, event);
}

// An index that matches no button, such as the initial -1, leaves them all up.
void TPanelSelDia::Press(int button) {
  down = button;
  for (int i = 0; i < LayoutButtonCount; ++i)
    Buttons[i]->setChecked(i == button);
}

// ---- Turnovers.

TTurnoverD::TTurnoverD() {
  setWindowTitle("Turnovers");
  const char* rows[] = {"leech", "luff", "foot", "head"};
  const char* outNames[] = {"leechOut", "luffOut", "footOut", "headOut"};
  const char* inNames[] = {"leechIn", "luffIn", "FootIn", "HeadIn"};
  NewLabel("LabelOuter", "Outer seam", 100, 4);
  InnerSeams = new QCheckBox("Inner seams", this);
  InnerSeams->setObjectName("InnerSeams");
  InnerSeams->setGeometry(200, 4, 110, 20);
  for (int i = 0; i < 4; ++i) {
    QLabel* l = NewLabel(rows[i], rows[i], 10, 32 + 32 * i);
    // Only these two labels are kept, since RunTurnoverForm gives them new captions and hides the
    // head one when there is no head row.
    if (i == 1) LabelLuff = l;
    if (i == 3) LabelHead = l;
    Out[i] = NewEdit(outNames[i], 100, 30 + 32 * i);
    In[i] = NewEdit(inNames[i], 200, 30 + 32 * i);
  }
  // The clicked signal is not sent by setChecked, so RunTurnoverForm can set the box from the
  // record without marking the settings as changed.
  connect(InnerSeams, &QCheckBox::clicked, this, [this](bool on) {
    work.innerSeams = on ? 1 : 0;
    changed = true;
    ShowInner();
  });
  AddOkCancelUnits(165);
  resize(310, 200);
}

namespace {
// The order leech, luff, foot, head is shared by the edit rows, both lookups and the index given
// to SetOuterTurnover, so it must change in all of them together. The pointer leads into t itself,
// so an edit read through it writes straight to the settings; i must be 0 to 3.
double* OuterOf(TurnoverSettings& t, int i) {
  double* v[] = {&t.leechOuter, &t.luffOuter, &t.footOuter, &t.headOuter};
  return v[i];
}
double* InnerOf(TurnoverSettings& t, int i) {
  double* v[] = {&t.leechInner, &t.luffInner, &t.footInner, &t.headInner};
  return v[i];
}
} // namespace

// Hiding the inner edits does not clear their values, so switching inner seams off and on again
// brings back the same widths. The head edit also needs headRow, which must therefore be set
// before this is called.
void TTurnoverD::ShowInner() {
  for (int i = 0; i < 4; ++i)
    In[i]->setVisible(work.innerSeams && (i != 3 || headRow));
}

void TTurnoverD::ShowEdits() {
  for (int i = 0; i < 4; ++i) {
    SyncLengthEdit(this, Out[i], true, untouched, valid, *OuterOf(work, i), 0, 1000, 0);
    SyncLengthEdit(this, In[i], true, untouched, valid, *InnerOf(work, i), 0, 1000, -1000);
  }
}

// The outer edits go first, and a call deals with at most one modified outer edit. The inner edits
// are read only when no outer edit is modified, because a new outer width can change what the
// inner edit beside it should show.
bool TTurnoverD::ValidateEdits() {
  for (int i = 0; i < 4; ++i)
    if (Out[i]->isModified()) {
      // The new width is read into a local, so work still holds the old outer width when
      // SetOuterTurnover is given the new one.
      double value = *OuterOf(work, i);
      bool done = ReadBack(Out[i], [&] {
        SyncLengthEdit(this, Out[i], false, untouched, valid, value, 0, 1000, 0);
      });
      // ReadBack can return false with valid still set, and that is the case in which a new width
      // is applied. The inner edit is then shown again from work, as SetOuterTurnover takes the
      // whole settings.
      if (!done && valid) {
        SetOuterTurnover(work, i, value);
        SyncLengthEdit(this, In[i], true, untouched, valid, *InnerOf(work, i), 0, 1000, -1000);
      }
      return done;
    }
  for (int i = 0; i < 4; ++i)
    if (!ReadBack(In[i], [&] {
          SyncLengthEdit(this, In[i], false, untouched, valid, *InnerOf(work, i), 0, 1000, -1000);
        }))
      return false;
  return true;
}

// ---- Cross-cut.

TcrossDia::TcrossDia() {
  setWindowTitle("cross cut");
  CrossButton = NewButton("CrossButton", "cross-cut", 10, 10, 80);
  FanButton = NewButton("FanButton", "fan-cut", 95, 10, 80);
  NewLabel("LabelFabric", "Fabric Width", 10, 46);
  EditFabric = NewEdit("EditFabric", 110, 44);
  NewLabel("LabelSeam", "Seam Width", 10, 78);
  EditSeam = NewEdit("EditSeam", 110, 76);
  NewLabel("LabelRotateHead", "Rotate head", 10, 110);
  EditRotateHead = NewEdit("EditRotateHead", 110, 108);
  NewLabel("LabelClockwise1", "clockwise", 205, 110);
  NewLabel("LabelRefSeam", "Ref. Seam", 10, 142);
  EditRefSeam = NewEdit("EditRefSeam", 110, 140);
  LabelAbove = NewLabel("LabelAbove", "above tack", 205, 142);
  NewLabel("LabelRotateFoot", "Rotate foot", 10, 174);
  EditRotateFoot = NewEdit("EditRotateFoot", 110, 172);
  NewLabel("LabelClockwise2", "clockwise", 205, 174);
  WithTwist = NewButton("WithTwist", "with twist seams", 10, 206, 130);
  WithoutTwist = NewButton("WithoutTwist", "without twist seams", 145, 206, 130);
  ShelfFoot = new QCheckBox("Add Shelf Foot", this);
  ShelfFoot->setObjectName("ShelfFoot");
  ShelfFoot->setGeometry(10, 236, 150, 22);
  TwoSides = NewLabel("TwoSides", "2 sides", 205, 238);
  TwoSides->setStyleSheet("color: magenta");
  AddOkCancelUnits(268);
  // Common ending of the click handlers: record the change, set the buttons again and return the
  // focus to the edit last used. The handlers capture this lambda by value because they outlive
  // the constructor.
  auto back = [this] {
    changed = true;
    ShowButtons();
    if (lastEdit_) FocusEdit(this, lastEdit_);
  };
  connect(CrossButton, &QPushButton::clicked, this, [this, back] {
    work.kind = KindCrossCut;
    back();
  });
  connect(FanButton, &QPushButton::clicked, this, [this] {
    work.kind = KindFanCut;
    changed = true;
    ShowButtons();
  });
  connect(WithTwist, &QPushButton::clicked, this, [this, back] {
    work.twistSeams = 1;
    back();
  });
  connect(WithoutTwist, &QPushButton::clicked, this, [this, back] {
    work.twistSeams = 0;
    back();
  });
  connect(ShelfFoot, &QCheckBox::clicked, this, [this, back](bool on) {
    work.shelfFoot = on ? 1 : 0;
    back();
  });
  resize(300, 300);
}

// Sets every button and box from work, so it has to run after any change to kind, twistSeams or
// shelfFoot.
void TcrossDia::ShowButtons() {
  SetDown(CrossButton, work.kind == KindCrossCut);
  SetDown(FanButton, work.kind == KindFanCut);
  SetDown(WithTwist, work.twistSeams != 0);
  SetDown(WithoutTwist, work.twistSeams == 0);
  ShelfFoot->setChecked(work.shelfFoot != 0);
  // With a mitre these controls are only hidden; twistSeams and shelfFoot keep the values that
  // came in with the record.
  WithTwist->setVisible(!mitre);
  WithoutTwist->setVisible(!mitre);
  ShelfFoot->setVisible(!mitre);
  LabelAbove->setText(mitre ? "above mitre" : "above tack");
  TwoSides->setVisible(SeamsOnBothSides());
}

void TcrossDia::ShowEdits() {
  // The record stores the head rotation 30 degrees higher than it is shown. An angleLimit of 45
  // appears as 15, and the edit's range of -60 to 60 corresponds to a stored -30 to 90.
  double head = work.angleLimit - 30;
  // The least fabric width is a hundredth of luffLength, so a luff of 10000 gives 100. Both
  // luffLength and maxFabric must be set before the edits are shown.
  SyncLengthEdit(this, EditFabric, true, untouched, valid, work.fabricWidth, luffLength, maxFabric,
                 0.01 * luffLength);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, work.seamWidth, 0, 200, 0);
  SyncUnitEdit(this, EditRotateHead, true, untouched, valid, head, DegreesCode, 60, -60);
  SyncFractionEdit(this, EditRefSeam, true, untouched, valid, work.referenceSeam, luffLength, 99,
                   -20);
  SyncUnitEdit(this, EditRotateFoot, true, untouched, valid, work.rotateFoot, DegreesCode, 60, -60);
}

// The chain stops at the first ReadBack that returns false, leaving the later edits unread in this
// call.
bool TcrossDia::ValidateEdits() {
  double head = work.angleLimit - 30;
  bool ok =
      ReadBack(EditFabric,
               [&] {
                 SyncLengthEdit(this, EditFabric, false, untouched, valid, work.fabricWidth,
                                luffLength, maxFabric, 0.01 * luffLength);
               }) &&
      ReadBack(EditSeam,
               [&] {
                 SyncLengthEdit(this, EditSeam, false, untouched, valid, work.seamWidth, 0, 200, 0);
               }) &&
      ReadBack(EditRotateHead,
               [&] {
                 SyncUnitEdit(this, EditRotateHead, false, untouched, valid, head, DegreesCode, 60,
                              -60);
               }) &&
      ReadBack(EditRefSeam,
               [&] {
                 SyncFractionEdit(this, EditRefSeam, false, untouched, valid, work.referenceSeam,
                                  luffLength, 99, -20);
               }) &&
      ReadBack(EditRotateFoot, [&] {
        SyncUnitEdit(this, EditRotateFoot, false, untouched, valid, work.rotateFoot, DegreesCode,
                     60, -60);
      });
  // Undoes the shift of 30 made above. If the chain stopped before the head edit, head is
  // unchanged and the same angle is stored again.
  work.angleLimit = head + 30;
  return ok;
}

// ---- Widths.

TvertDia::TvertDia(bool withCount) {
  setWindowTitle(withCount ? "cross-cut" : "vertical");
  NewLabel("LabelFabric", withCount ? "Fabric Width" : "Fabric width", 10, 12);
  fabric = NewEdit(withCount ? "EditFabric" : "fabric", 110, 10);
  NewLabel("LabelSeam", withCount ? "Seam Width" : "seam width", 10, 44);
  seam = NewEdit(withCount ? "EditSeam" : "seam", 110, 42);
  int y = 76;
  // Without the count, EditNum and TwoSides stay null, and the other methods test those pointers
  // to learn which kind of form this is.
  if (withCount) {
    NewLabel("LabelNum", "# of panels", 10, 78);
    EditNum = NewEdit("EditNum", 110, 76);
    TwoSides = NewLabel("TwoSides", "2 sides", 205, 12);
    TwoSides->setStyleSheet("color: magenta");
    y = 110;
  }
  AddOkCancelUnits(y);
  resize(280, y + 35);
}

void TvertDia::ShowEdits() {
  SyncLengthEdit(this, fabric, true, untouched, valid, work.fabricWidth, 0, maxFabric, 10);
  SyncLengthEdit(this, seam, true, untouched, valid, work.seamWidth, 0, 200, 0);
  if (EditNum) {
    // The edit takes whole panels from 1 to 80, so the stored number is rounded to the nearest:
    // 3.6 is shown as 4.
    int32_t n = static_cast<int32_t>(std::lround(work.number));
    SyncIntegerEdit(this, EditNum, true, untouched, valid, n, 80, 1);
  }
  if (TwoSides) TwoSides->setVisible(SeamsOnBothSides());
}

bool TvertDia::ValidateEdits() {
  if (!ReadBack(fabric, [&] {
        SyncLengthEdit(this, fabric, false, untouched, valid, work.fabricWidth, 0, maxFabric, 10);
      }))
    return false;
  if (!ReadBack(seam, [&] {
        SyncLengthEdit(this, seam, false, untouched, valid, work.seamWidth, 0, 200, 0);
      }))
    return false;
  if (!EditNum) return true;
  int32_t n = static_cast<int32_t>(std::lround(work.number));
  bool ok =
      ReadBack(EditNum, [&] { SyncIntegerEdit(this, EditNum, false, untouched, valid, n, 80, 1); });
  // The count is written back even if it was not edited, so a stored 3.6 becomes 4 once validation
  // gets this far.
  work.number = n;
  return ok;
}

// ---- Twist seams.

TTwistDia::TTwistDia() {
  setWindowTitle("Twist seams");
  setMinimumSize(550, 459);
  NewLabel("LabelLuff", "luff", 10, 12);
  EditLuff = NewEdit("EditLuff", 70, 10);
  NewLabel("LabelLeech", "leech", 10, 44);
  EditLeech = NewEdit("EditLeech", 70, 42);
  NewLabel("LabelOrientation", "orientation", 10, 78);
  const char* names[] = {"Orientation0", "Orientation1", "Orientation2"};
  for (int k = 0; k < 3; ++k) {
    Orientation[k] = NewButton(names[k], std::to_string(k).c_str(), 10 + 35 * k, 100);
    connect(Orientation[k], &QPushButton::clicked, this, [this, k] {
      if (!current) return;
      current->orientation = static_cast<uint8_t>(k);
      changed = true;
      ShowCurrent();
    });
  }
  Add = NewButton("Add", "Add", 10, 140, 55);
  Delete = NewButton("Delete", "Delete", 70, 140, 55);
  Evenly = NewButton("Evenly", "Evenly", 130, 140, 55);
  connect(Add, &QPushButton::clicked, this, [this] {
    // The new seam becomes the current one, so the luff edit that gets the focus belongs to it.
    current = AddTwistSeamAfter(current);
    changed = true;
    ShowCurrent();
    FocusEdit(this, EditLuff);
  });
  connect(Delete, &QPushButton::clicked, this, [this] {
    // The seam before the deleted one becomes current: in a list A, B, C with C current, B is
    // next. It has to be found before the deletion, while its next pointer still leads to the seam
    // that goes. The first seam has none before it, and ShowCurrent hides the button for it.
    TwistSeam* gone = current;
    for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
      if (q->next == gone) current = q;
    DeleteTwistSeam(gone);
    changed = true;
    ShowCurrent();
  });
  connect(Evenly, &QPushButton::clicked, this, [this] {
    SpaceTwistSeamsEvenly();
    changed = true;
    ShowCurrent();
  });
  Battens = NewButton("Battens", "Battens", 10, 170, 55);
  connect(Battens, &QPushButton::clicked, this, [this] { BattensClick(); });
  AddOkCancelUnits(180);
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(200, 10, 340, 440);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { Draw(c, w, h); };
  Shape1->mouse = [this](IntPoint p) { Shape1Mouse(p); };
  resize(550, 459);
}

void TTwistDia::ShowEdits() {
  if (!current) return;
  SyncFractionEdit(this, EditLuff, true, untouched, valid, current->luff, input.luffLength, 100, 0);
  SyncFractionEdit(this, EditLeech, true, untouched, valid, current->leech, input.leechLength, 100,
                   100 * MinTwistLeechFraction);
}

// A false from reading the luff does not only mean a refused entry, since it can also come with a
// value just taken. The seams are therefore put in order again before returning, and the leech
// waits for a later call.
bool TTwistDia::ValidateEdits() {
  if (!current) return true;
  if (!ReadBack(EditLuff, [&] {
        SyncFractionEdit(this, EditLuff, false, untouched, valid, current->luff, input.luffLength,
                         100, 0);
      })) {
    OrderAllSeams();
    return false;
  }
  return ReadBack(EditLeech, [&] {
    SyncFractionEdit(this, EditLeech, false, untouched, valid, current->leech, input.leechLength,
                     100, 100 * MinTwistLeechFraction);
  });
}

void TTwistDia::Redraw() {
  Shape1->update();
}

void TTwistDia::BattensClick() {
  // The question is asked only if there are at least two seams; a list with just the first one is
  // replaced without asking. Both this and the distance prompt return before the list is touched.
  if (PanelLayout.twistSeams && PanelLayout.twistSeams->next &&
      InformationBox("Remove current seams and replace them with seams at battens", true) != mrOk)
    return;
  double offset = 0;
  if (!AskReal("distance below batten", "", 0, offset, -100, 100, LengthUnit.get())) return;
  PlaceSeamsAtBattens(offset);
  // The lowest seam, added last, is the one being edited.
  current = PanelLayout.twistSeams;
  while (current && current->next)
    current = current->next;
  changed = true;
  ShowCurrent();
}

void TTwistDia::ShowCurrent() {
  // The first seam of the list has its ends locked and cannot be deleted. With an empty list both
  // pointers are null, so head is true as well and the edits are disabled.
  const bool head = current == PanelLayout.twistSeams;
  const uint8_t code = Layout.layoutCode;
  Battens->setVisible((code == 0 || code == 18) && HasBattens());
  EditLuff->setEnabled(!head);
  EditLeech->setEnabled(!head);
  Delete->setVisible(!head);
  for (int k = 0; k < 3; ++k)
    SetDown(Orientation[k], current && current->orientation == k);
  ShowEdits();
  Redraw();
}

namespace {

void ScreenLine(platform::Canvas& c, const ViewRec& view, const Point3D& a, const Point3D& b) {
  IntPoint p, q;
  WorldToScreen3D(&view, a, p);
  WorldToScreen3D(&view, b, q);
  c.MoveTo(p.x, p.y);
  c.LineTo(q.x, q.y);
}

} // namespace

void TTwistDia::Draw(platform::Canvas& c, int w, int h) {
  c.SetSize(w, h);
  c.SetBrushColor(WindowColour.get());
  c.FillRect({0, 0, w, h});
  ViewRec view;
  InterfacePictureView(&c, w, h, view);
  // Draws a curve through its first last points and then one segment on to the limit. With last =
  // 3 it joins points 0, 1 and 2 and then goes from point 2 to limit. If last exceeds the count,
  // the curve is drawn to its own end and the closing segment is left out.
  auto curve = [&](const DataPointList& l, int last, const Point3D& limit, uint32_t colour) {
    c.SetPenColor(colour);
    for (int i = 1; i < std::min<int>(last, l.count); ++i)
      ScreenLine(c, view, l.points[i - 1].point, l.points[i].point);
    if (last >= 1 && last <= l.count) ScreenLine(c, view, l.points[last - 1].point, limit);
  };
  curve(Layout.luffCurve.points, input.luffIndex, input.luffTop.point, LuffColour.get());
  curve(Layout.leechCurve.points, input.leechIndex, input.leechTop.point, LeechColour.get());
  c.SetPenColor(LineColour.get());
  // A straight line between the curves' first points closes the sketch below, and the line between
  // the two upper limits closes it above.
  ScreenLine(c, view, Layout.luffCurve.points.points[0].point,
             Layout.leechCurve.points.points[0].point);
  ScreenLine(c, view, input.luffTop.point, input.leechTop.point);
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next) {
    SurfacePoint a, b;
    TwistSeamEnds(*s, input.luffLength, input.leechLength, a, b);
    c.SetPenColor(s == current ? 0x000000 : 0xFFFFFF);
    ScreenLine(c, view, a.point, b.point);
  }
  KillDisplayList(&view);
}

// Builds the view again from the picture's size so that the click and the seam ends are compared
// in the same screen coordinates. The canvas is null because nothing is drawn here.
void TTwistDia::Shape1Mouse(IntPoint p) {
  ViewRec view;
  InterfacePictureView(nullptr, Shape1->width(), Shape1->height(), view);
  TwistSeam* picked = NearestTwistSeam(p, [&](const TwistSeam& s, IntPoint& a, IntPoint& b) {
    SurfacePoint x, y;
    TwistSeamEnds(s, input.luffLength, input.leechLength, x, y);
    WorldToScreen3D(&view, x.point, a);
    WorldToScreen3D(&view, y.point, b);
  });
  // The view is released before the test for a hit, so a click that picks no seam releases it too.
  KillDisplayList(&view);
  if (!picked) return;
  current = picked;
  ShowCurrent();
}

// ---- The forms as the build's dialogs.

namespace {

// Makes one form of each type at its first use and never deletes it, so no widget is destroyed
// after the application object when the program ends.
template <class F> F& Once() {
  static F* form = new F;
  return *form;
}

} // namespace

// The headRow flag has to be set before ShowInner, which uses it for the inner head edit; the
// outer one is shown or hidden here. On Cancel both copy and changed are left as they were.
bool RunTurnoverForm(TurnoverSettings& copy, bool& changed, const TurnoverLabels& labels) {
  TTurnoverD& f = Once<TTurnoverD>();
  f.work = copy;
  f.changed = false;
  f.LabelLuff->setText(QString::fromStdString(labels.luff));
  f.LabelHead->setText(QString::fromStdString(labels.head));
  f.headRow = labels.headRow;
  f.OK->setDefault(labels.enterPressesOk);
  f.LabelHead->setVisible(labels.headRow);
  f.Out[3]->setVisible(labels.headRow);
  f.InnerSeams->setChecked(copy.innerSeams != 0);
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowEdits();
  f.ShowInner();
  f.firstEdit = copy.innerSeams ? f.In[0] : f.Out[0];
  if (ShowAtMouse(f) != mrOk) return false;
  copy = f.work;
  changed = f.changed;
  return true;
}

namespace {

class Forms final : public LayoutDialogs {
public:
  bool Chooser(int& button) override {
    TPanelSelDia& f = Once<TPanelSelDia>();
    f.Press(button);
    f.OK->setFocus();
    if (ShowAtMouse(f) != mrOk) return false;
    button = f.down;
    return true;
  }
  bool Turnovers(TurnoverSettings& copy, bool& changed) override {
    return RunTurnoverForm(copy, changed, TurnoverRowLabels());
  }
  bool Cross(PanelGroupRec& copy, bool panelsExist, bool mitre, bool& changed) override {
    TcrossDia& f = Once<TcrossDia>();
    f.work = copy;
    f.mitre = mitre;
    f.changed = false;
    f.luffLength = SailLuff();
    // Two lengths are needed: the base for fractions and the widest fabric. Other sails use the
    // factored luff for both. A gaff sail uses the plain luff as base and adds dims[4] for the
    // width, so 8000 and 3000 allow fabric up to 11000.
    f.maxFabric = IsGaffSail() ? Sail.luffLength + Sail.dims[4] : SailLuff();
    if (IsGaffSail()) f.luffLength = Sail.luffLength;
    f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
    f.ShowButtons();
    f.ShowEdits();
    f.firstEdit = panelsExist ? f.EditRefSeam : f.EditFabric;
    if (ShowAtMouse(f) != mrOk) return false;
    copy = f.work;
    changed = f.changed;
    return true;
  }
  bool Widths(const std::string& caption, PanelGroupRec& copy, bool& changed) override {
    TvertDia& f = vert();
    f.setWindowTitle(QString::fromStdString(caption));
    // A short luff does not narrow the limit below 5000: a luff of 3000 still allows 5000, while
    // one of 12000 allows 12000.
    return Run(f, copy, changed, std::max(SailLuff(), 5000.0));
  }
  // The form edits the layout's own seam list, so changed is passed back on Cancel too. Nothing
  // here restores the list, and the caller must use the two results together to know that seams
  // were altered.
  bool Twist(const TwistDialogInput& input, bool& changed) override {
    TTwistDia& f = Once<TTwistDia>();
    f.input = input;
    f.current = PanelLayout.twistSeams;
    f.changed = false;
    f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
    f.ShowCurrent();
    f.firstEdit = f.EditLuff;
    const int result = ShowAtMouse(f);
    changed = f.changed;
    return result == mrOk;
  }
  bool CrossMid(PanelGroupRec& copy, bool& changed) override {
    // The form with a count is a separate object from the one in vert(), because the constructor
    // decides which rows exist. Once cannot make either, as it passes no arguments.
    static TvertDia* f = new TvertDia(true);
    return Run(*f, copy, changed, 5000);
  }
  bool Radial(RadialDialog& dialog, bool& changed) override {
    return RunRadialDia(dialog, changed);
  }
  bool VertMid(VertMidDialog& dialog, bool& changed) override {
    return RunVertMidDia(dialog, changed);
  }

private:
  static TvertDia& vert() {
    static TvertDia* f = new TvertDia(false);
    return *f;
  }
  // The limit must be stored before ShowEdits, which hands it to the fabric edit.
  static bool Run(TvertDia& f, PanelGroupRec& copy, bool& changed, double maxFabric) {
    f.work = copy;
    f.maxFabric = maxFabric;
    f.changed = false;
    f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
    f.ShowEdits();
    f.firstEdit = f.fabric;
    if (ShowAtMouse(f) != mrOk) return false;
    copy = f.work;
    changed = f.changed;
    return true;
  }
};

} // namespace

LayoutDialogs& LayoutForms() {
  static Forms forms;
  return forms;
}
