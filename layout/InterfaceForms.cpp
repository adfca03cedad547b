/*
 * Runs the modal dialogs that edit an interface, the mitre or the base of the head panels, and
 * provides the picture widget that three of them share. A Run function copies the caller's values
 * into a form, shows it at the mouse and copies them back only when OK closed it, so Cancel leaves
 * the caller's settings alone. While the form is open, edits, buttons and picture clicks change
 * its own copy, and the picture is painted from that copy. Each form is built once and kept, so a
 * run has to load its state before showing it.
 */
#include "layout/InterfaceForms.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShowEvent>
#include <QWheelEvent>

#include "core/MessagesForms.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/View.h"
#include "layout/DesignPanel.h"
#include "layout/Interfaces.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/EdgeCalc.h"
#include "sail/SailModel.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr double MinEndFraction = 5; // percent, as the edits take them
constexpr double MaxEndFraction = 99.99;
constexpr double MaxSeamWidth = 500;
// Passed as the upper limit and, negated, as the lower one, so the mitre's range is -20 to 20.
constexpr double MaxMitreMove = 20;
constexpr int PictureLeft = 200;
constexpr int PictureWidth = 320;
constexpr int PictureHeight = 300;

// Called once the modal loop has ended and before the result is looked at, so the maximised state
// is remembered after Cancel too.
void KeepMaximised(platform::Form& form) {
  LayoutDialogsMaximised.set(form.isMaximized() ? 1 : 0);
}

// Qt flips a checkable button by itself when it is clicked, so pressing the one that is already
// down would release it. The click handlers therefore set every button of the group again from the
// stored value. setChecked does not emit clicked, so this cannot run the handlers a second time.
void SetDown(QPushButton* button, bool down) {
  button->setCheckable(true);
  button->setChecked(down);
}

} // namespace

// The forms live on between runs, so the placed mark is cleared each time before the dialog is put
// at the present mouse position. The return value is the modal result, which callers compare with
// mrOk.
int ShowAtMouse(platform::Form& form) {
  SetDialogFont(&form);
  form.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(form, mouse.x, mouse.y, 8);
  return form.ShowModal();
}

// ---- The picture.

InterfacePicture::InterfacePicture(QWidget* parent) : QWidget(parent) {
  setObjectName("Shape1");
}

// The picture is drawn anew on every paint from whatever the owner holds at that moment, so a
// change to the owner's data needs only update() to show. The callback fills the canvas first, and
// its image is then copied onto the widget.
void InterfacePicture::paintEvent(QPaintEvent*) {
  if (!draw) return;
  draw(canvas_, width(), height());
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas_));
}

namespace {

// Drops the fraction toward zero: 10.9 becomes 10, and -0.5, reached by dragging just past the
// left or top edge, becomes 0.
IntPoint At(const QPointF& p) {
  return {int(p.x()), int(p.y())};
}

} // namespace

// The `mouse` callback gets the points of a left press and of the drag after it, without telling
// them apart. The `button` callback also gets a phase: 0 for press, 1 for drag, 2 for release.
void InterfacePicture::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (mouse) mouse(At(event->position()));
  if (button) button(At(event->position()), 0);
}

void InterfacePicture::mouseMoveEvent(QMouseEvent* event) {
  // A move event has no button of its own in Qt, so the held buttons are tested here, while press
  // and release test the button that caused them.
  if (!(event->buttons() & Qt::LeftButton)) return;
  if (mouse) mouse(At(event->position()));
  if (button) button(At(event->position()), 1);
}

void InterfacePicture::mouseReleaseEvent(QMouseEvent* event) {
  if (button && event->button() == Qt::LeftButton) button(At(event->position()), 2);
}

void InterfacePicture::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch of an ordinary wheel, so -240 gives -2. The division is in
  // integers: a fine step of 60 gives 0, and the callback is still called with it.
  if (wheel) wheel(At(event->position()), event->angleDelta().y() / 120);
}

// ---- What the number dialogs share.

QLineEdit* InterfaceEditForm::NewEdit(const char* name, int x, int y) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setGeometry(x, y, 90, 24);
  // Leaving one edit checks all of the form's edits, starting from the first. The edit is
  // remembered so that switching units can give the focus back to it.
  OnExit(edit, [this, edit] {
    lastEdit_ = edit;
    ValidateEdits();
  });
  // Enter applies what was typed, as the hidden default button does.
  connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
    lastEdit_ = edit;
    // Where OK is the default button, Enter goes to it: its first press applies the edit.
    if (OK && OK->isDefault()) return;
    ValidateEdits();
  });
  return edit;
}

QLabel* InterfaceEditForm::NewLabel(const char* name, const char* text, int x, int y) {
  auto* label = new QLabel(text, this);
  label->setObjectName(name);
  label->setGeometry(x, y, 90, 20);
  return label;
}

QPushButton* InterfaceEditForm::NewButton(const char* name, const char* text, int x, int y, int w) {
  // With mrNone the button has no closing result of its own; what it does comes from the handler
  // connected to it.
  QPushButton* b = AddButton(text, mrNone);
  b->setObjectName(name);
  b->setGeometry(x, y, w, 25);
  // An auto-default button can become the dialog's default and take the Enter key that is meant
  // for the edits.
  b->setAutoDefault(false);
  return b;
}

void InterfaceEditForm::AddOkCancelUnits(int y) {
  // OK carries no modal result, because OKClick must validate before it closes the form. Cancel
  // does carry one and closes without reading the edits. The Units caption stays empty until a Run
  // function sets the current suffix.
  OK = NewButton("OK", "OK", 10, y, 55);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setObjectName("Cancel");
  Cancel->setGeometry(70, y, 55, 25);
  Cancel->setAutoDefault(false);
  Units = NewButton("Units", "", 130, y, 55);
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
}

// Returns true when the edit held nothing new. The sync callback reports through `untouched` and
// `valid`, which are reset first so that an earlier edit's outcome does not count. An entry that
// was touched returns false even if it was valid, which ends the && chain in ValidateEdits and
// keeps OK from closing. The user thus sees the applied value and the new picture first, and a
// later OK that finds nothing new closes the form.
bool InterfaceEditForm::ReadBack(QLineEdit* edit, const std::function<void()>& sync) {
  untouched = true;
  valid = true;
  // An edit hidden by the present mode is passed over, unless it still holds text the user typed.
  if (!edit->isVisible() && !edit->isModified()) return true;
  sync();
  if (untouched) return true;
  if (valid) changed = true;
  Redraw();
  return false;
}

void InterfaceEditForm::OKClick() {
  if (ValidateEdits()) SetModalResult(mrOk);
}

void InterfaceEditForm::UnitsClick() {
  // The preference is flipped first, since the caption and the texts are refreshed after it. It is
  // shared and not part of the form's copy, so Cancel does not undo it.
  PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
  Units->setText(platform::ToQString(CurrentUnitSuffix()));
  ShowEdits();
  if (lastEdit_) FocusEdit(this, lastEdit_);
}

void InterfaceEditForm::showEvent(QShowEvent* event) {
  platform::EntryForm::showEvent(event);
  if (firstEdit) FocusEdit(this, firstEdit);
}

void InterfaceEditForm::keyPressEvent(QKeyEvent* event) {
  // Arrow keys are offered to the focus movement first; only keys it does not take reach the base
  // form.
  if (MoveFocusByArrowKey(this, this, event)) return;
  platform::EntryForm::keyPressEvent(event);
}

// ---- Horizontal interface.

THorizInter::THorizInter() {
  setWindowTitle("horizontal");
  LabelLuff = NewLabel("LabelLuff", "luff", 10, 12);
  EditLuff = NewEdit("EditLuff", 100, 10);
  LabelLeech = NewLabel("LabelLeech", "leech", 10, 44);
  EditLeech = NewEdit("EditLeech", 100, 42);
  LabelSeam = NewLabel("LabelSeam", "seam", 10, 76);
  EditSeam = NewEdit("EditSeam", 100, 74);
  SpeedButton1 = NewButton("SpeedButton1", "=", 10, 110);
  SpeedButton2 = NewButton("SpeedButton2", "L", 45, 110);
  SpeedButton3 = NewButton("SpeedButton3", "R", 80, 110);
  SpeedButton4 = NewButton("SpeedButton4", "^", 10, 145);
  SpeedButton5 = NewButton("SpeedButton5", "v", 45, 145);
  AddOkCancelUnits(185);
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(PictureLeft, 10, PictureWidth, PictureHeight);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) {
    DrawHorizInterPicture(c, w, h, work, luffLength, leechLength, older, lower);
  };
  // The three buttons set both flags together, so they can give (0,0), (1,0) or (0,1) but never
  // both at once.
  auto ends = [this](uint8_t fromLuff, uint8_t fromLeech) {
    work.squareFromLuff = fromLuff;
    work.squareFromLeech = fromLeech;
    changed = true;
    ShowControls();
    Redraw();
  };
  connect(SpeedButton1, &QPushButton::clicked, this, [ends] { ends(0, 0); });
  connect(SpeedButton2, &QPushButton::clicked, this, [ends] { ends(1, 0); });
  connect(SpeedButton3, &QPushButton::clicked, this, [ends] { ends(0, 1); });
  auto side = [this](uint8_t above) {
    work.seamAbove = above;
    ShowControls();
  };
  connect(SpeedButton4, &QPushButton::clicked, this, [side] { side(1); });
  connect(SpeedButton5, &QPushButton::clicked, this, [side] { side(0); });
  resize(PictureLeft + PictureWidth + 10, PictureHeight + 20);
}

// The `true` makes each sync write the edit from `work`; ValidateEdits passes `false` in the same
// place to read the edit into `work`. The limits must agree in both.
void THorizInter::ShowEdits() {
  SyncFractionEdit(this, EditLuff, true, untouched, valid, work.luffPosition, luffLength,
                   MaxEndFraction, MinEndFraction);
  SyncFractionEdit(this, EditLeech, true, untouched, valid, work.leechPosition, leechLength,
                   MaxEndFraction, MinEndFraction);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, work.seamWidth, 0, MaxSeamWidth, 0);
}

bool THorizInter::ValidateEdits() {
  return ReadBack(EditLuff,
                  [this] {
                    SyncFractionEdit(this, EditLuff, false, untouched, valid, work.luffPosition,
                                     luffLength, MaxEndFraction, MinEndFraction);
                  }) &&
         ReadBack(EditLeech,
                  [this] {
                    SyncFractionEdit(this, EditLeech, false, untouched, valid, work.leechPosition,
                                     leechLength, MaxEndFraction, MinEndFraction);
                  }) &&
         ReadBack(EditSeam, [this] {
           SyncLengthEdit(this, EditSeam, false, untouched, valid, work.seamWidth, 0, MaxSeamWidth,
                          0);
         });
}

void THorizInter::ShowControls() {
  // With neither flag set both ends can be edited; squared from the luff leaves only the luff
  // edit, squared from the leech only the leech edit. If both flags arrive set, the leech wins
  // here and in the buttons below. One edit is therefore always visible to take the focus.
  const bool luff = !work.squareFromLeech, leech = !work.squareFromLuff || work.squareFromLeech;
  EditLuff->setVisible(luff);
  LabelLuff->setVisible(luff);
  EditLeech->setVisible(leech);
  LabelLeech->setVisible(leech);
  SetDown(SpeedButton1, !work.squareFromLuff && !work.squareFromLeech);
  SetDown(SpeedButton2, work.squareFromLuff && !work.squareFromLeech);
  SetDown(SpeedButton3, work.squareFromLeech);
  SetDown(SpeedButton4, work.seamAbove == 1);
  SetDown(SpeedButton5, work.seamAbove != 1);
  firstEdit = luff ? EditLuff : EditLeech;
  FocusEdit(this, firstEdit);
}

void THorizInter::Redraw() {
  Shape1->update();
}

THorizInter& HorizInter() {
  // Made on first use, because a widget needs the running QApplication, and held by a pointer so
  // that no destructor runs at program exit.
  static THorizInter* form = new THorizInter;
  return *form;
}

bool RunHorizInterDia(const InterfaceCurve* olderCurve, const InterfaceCurve* lowerCurve,
                      InterfaceSettings& settings, double luffLength, double leechLength) {
  THorizInter& f = HorizInter();
  f.work = settings;
  f.older = olderCurve;
  f.lower = lowerCurve;
  // The lengths must be in place before ShowEdits, which passes them to the syncs of the two end
  // positions.
  f.luffLength = luffLength;
  f.leechLength = leechLength;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowEdits();
  f.ShowControls();
  const int result = ShowAtMouse(f);
  KeepMaximised(f);
  // The curves belong to the caller and the form outlives this call, so the pointers are dropped.
  f.older = f.lower = nullptr;
  if (result != mrOk) return false;
  settings = f.work;
  // OK returns true even if nothing was altered; the layout is marked modified only when the form
  // noted a change.
  if (f.changed) PanelLayout.status.modified = 1;
  return true;
}

// ---- Vertical interface.

TvertInter::TvertInter() {
  setWindowTitle("vertical");
  LabelUpper = NewLabel("LabelUpper", "upper", 10, 12);
  EditUpper = NewEdit("EditUpper", 100, 10);
  LabelLower = NewLabel("LabelLower", "lower", 10, 44);
  EditLower = NewEdit("EditLower", 100, 42);
  LabelSeam = NewLabel("LabelSeam", "seam", 10, 76);
  EditSeam = NewEdit("EditSeam", 100, 74);
  SpeedButton1 = NewButton("SpeedButton1", "=", 10, 110);
  SpeedButton2 = NewButton("SpeedButton2", "|", 45, 110);
  SpeedButton3 = NewButton("SpeedButton3", "<", 10, 145);
  SpeedButton4 = NewButton("SpeedButton4", ">", 45, 145);
  CheckTack = new QCheckBox("tack", this);
  CheckTack->setObjectName("CheckTack");
  CheckTack->setGeometry(100, 145, 80, 22);
  AddOkCancelUnits(185);
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(PictureLeft, 10, PictureWidth, PictureHeight);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) {
    // `upper` is null between runs, and it is dereferenced here, so a paint without it draws
    // nothing.
    if (upper) DrawVertInterPicture(c, w, h, work, *upper, table, upperLength, footLength);
  };
  Shape1->mouse = [this](IntPoint p) { Shape1Mouse(p); };
  auto snap = [this](uint8_t on) {
    work.snapToSeam = on;
    changed = true;
    ShowControls();
    Redraw();
  };
  connect(SpeedButton1, &QPushButton::clicked, this, [snap] { snap(0); });
  connect(SpeedButton2, &QPushButton::clicked, this, [snap] { snap(1); });
  auto side = [this](uint8_t tack) {
    work.seamAbove = tack;
    ShowControls();
  };
  connect(SpeedButton3, &QPushButton::clicked, this, [side] { side(1); });
  connect(SpeedButton4, &QPushButton::clicked, this, [side] { side(0); });
  connect(CheckTack, &QCheckBox::clicked, this, [this](bool on) {
    work.tackEnd = on ? 1 : 0;
    ShowControls();
    Redraw();
  });
  resize(PictureLeft + PictureWidth + 10, PictureHeight + 20);
}

void TvertInter::ShowEdits() {
  // The settings record is the one the horizontal dialog uses: here luffPosition holds the upper
  // end, measured on upperLength, and leechPosition the lower end, measured on footLength.
  SyncFractionEdit(this, EditUpper, true, untouched, valid, work.luffPosition, upperLength,
                   MaxEndFraction, MinEndFraction);
  SyncFractionEdit(this, EditLower, true, untouched, valid, work.leechPosition, footLength,
                   MaxEndFraction, MinEndFraction);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, work.seamWidth, 0, MaxSeamWidth, 0);
}

bool TvertInter::ValidateEdits() {
  return ReadBack(EditUpper,
                  [this] {
                    SyncFractionEdit(this, EditUpper, false, untouched, valid, work.luffPosition,
                                     upperLength, MaxEndFraction, MinEndFraction);
                  }) &&
         ReadBack(EditLower,
                  [this] {
                    SyncFractionEdit(this, EditLower, false, untouched, valid, work.leechPosition,
                                     footLength, MaxEndFraction, MinEndFraction);
                  }) &&
         ReadBack(EditSeam, [this] {
           SyncLengthEdit(this, EditSeam, false, untouched, valid, work.seamWidth, 0, MaxSeamWidth,
                          0);
         });
}

void TvertInter::ShowControls() {
  // Without a division table there are no seam points to snap to. The choice is cleared in `work`
  // itself, so OK stores 0 as well.
  if (!table) work.snapToSeam = 0;
  SpeedButton1->setVisible(table != nullptr);
  SpeedButton2->setVisible(table != nullptr);
  SetDown(SpeedButton1, work.snapToSeam != 1);
  SetDown(SpeedButton2, work.snapToSeam == 1);
  SetDown(SpeedButton3, work.seamAbove == 1);
  SetDown(SpeedButton4, work.seamAbove != 1);
  CheckTack->setChecked(work.tackEnd != 0);
  // A snapped upper end comes from the picked seam point and a tack end is fixed, so the edit for
  // that end is hidden. Both can be hidden together.
  EditUpper->setVisible(work.snapToSeam != 1);
  LabelUpper->setVisible(work.snapToSeam != 1);
  EditLower->setVisible(!work.tackEnd);
  LabelLower->setVisible(!work.tackEnd);
}

void TvertInter::Redraw() {
  Shape1->update();
}

void TvertInter::Shape1Mouse(IntPoint p) {
  // Clicks count only while snapping is on and there is a table to pick from.
  if (work.snapToSeam != 1 || !table) return;
  ViewRec view;
  // The view is set up again at the widget's present size so that the division's points are in the
  // same pixels as the click. Only its mapping is needed, so its display list is released at once.
  InterfacePictureView(nullptr, Shape1->width(), Shape1->height(), view);
  KillDisplayList(&view);
  IntPoint points[EdgeDivisionSize];
  const int n = DivisionScreenPoints(table, view, points, EdgeDivisionSize);
  // A click that picks no seam point leaves the form as it was. Drags come here too, so the point
  // can be pulled along the seam points.
  if (!PickSeamPoint(points, n, p, work.seamPointFraction)) return;
  // The seam point is what the interface is built from: a new one is a change to keep.
  changed = true;
  Redraw();
}

TvertInter& VertInter() {
  static TvertInter* form = new TvertInter;
  return *form;
}

bool RunVertInterDia(InterfaceCurve& upperCurve, InterfaceCurve&,
                     const EdgeDivisionTable* divisionTable, InterfaceSettings& settings,
                     double footLength, double upperLength) {
  TvertInter& f = VertInter();
  f.work = settings;
  f.upper = &upperCurve;
  f.table = divisionTable;
  // The foot length comes before the upper length in the parameter list; both are doubles, so a
  // swapped call would compile.
  f.upperLength = upperLength;
  f.footLength = footLength;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowControls();
  f.ShowEdits();
  const int result = ShowAtMouse(f);
  KeepMaximised(f);
  // The draw and mouse callbacks test these two pointers, so clearing them also turns the picture
  // off until the next run.
  f.upper = nullptr;
  f.table = nullptr;
  if (result != mrOk) return false;
  settings = f.work;
  if (f.changed) PanelLayout.status.modified = 1;
  return true;
}

// ---- Mitre.

TMitre::TMitre() {
  setWindowTitle("Mitre");
  NewLabel("LabelUpMitre", "up luff", 10, 12);
  EditUpMitre = NewEdit("EditUpMitre", 100, 10);
  NewLabel("LabelSeam", "seam", 10, 44);
  EditSeam = NewEdit("EditSeam", 100, 42);
  topSeam = NewButton("topSeam", "^", 10, 80);
  botSeam = NewButton("botSeam", "v", 45, 80);
  AddOkCancelUnits(120);
  auto side = [this](uint8_t top) {
    work.mitreTopSeam = top;
    changed = true;
    SetDown(topSeam, top == 1);
    SetDown(botSeam, top != 1);
  };
  connect(topSeam, &QPushButton::clicked, this, [side] { side(1); });
  connect(botSeam, &QPushButton::clicked, this, [side] { side(0); });
  resize(200, 155);
}

void TMitre::ShowEdits() {
  // The limits are signed here, unlike those of the interface ends, so the mitre can be moved
  // either way along the luff.
  SyncFractionEdit(this, EditUpMitre, true, untouched, valid, work.mitreUpLuff, luffLength,
                   MaxMitreMove, -MaxMitreMove);
  SyncLengthEdit(this, EditSeam, true, untouched, valid, work.mitreSeamWidth, 0, MaxSeamWidth, 0);
}

bool TMitre::ValidateEdits() {
  return ReadBack(EditUpMitre,
                  [this] {
                    SyncFractionEdit(this, EditUpMitre, false, untouched, valid, work.mitreUpLuff,
                                     luffLength, MaxMitreMove, -MaxMitreMove);
                  }) &&
         ReadBack(EditSeam, [this] {
           SyncLengthEdit(this, EditSeam, false, untouched, valid, work.mitreSeamWidth, 0,
                          MaxSeamWidth, 0);
         });
}

TMitre& Mitre() {
  static TMitre* form = new TMitre;
  return *form;
}

bool RunMitreDia() {
  TMitre& f = Mitre();
  f.work = Layout.mitre;
  const DataPointList& luff = Layout.luffCurve.points;
  // The last point's stored length serves as the whole luff's: lengths of 0, 2 and 5 give 5. An
  // empty curve gives 0.
  f.luffLength = luff.count > 0 ? luff.points[luff.count - 1].length : 0;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowEdits();
  SetDown(f.topSeam, f.work.mitreTopSeam == 1);
  SetDown(f.botSeam, f.work.mitreTopSeam != 1);
  f.firstEdit = f.EditUpMitre;
  if (ShowAtMouse(f) != mrOk) return false;
  Layout.mitre = f.work;
  if (f.changed) PanelLayout.status.modified = 1;
  return true;
}

// ---- The base of the head panels.

ThorizCrossDia::ThorizCrossDia() {
  setWindowTitle("base of head panels");
  LabelLuff = new QLabel(this);
  LabelLuff->setObjectName("LabelLuff");
  LabelLuff->setGeometry(10, 12, 180, 20);
  // There are no edits to validate in this dialog, so OK can carry its closing result directly.
  OK = AddButton("OK", mrOk);
  OK->setObjectName("OK");
  OK->setGeometry(10, 50, 55, 25);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setObjectName("Cancel");
  Cancel->setGeometry(70, 50, 55, 25);
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(PictureLeft, 10, PictureWidth, PictureHeight);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) {
    DrawHorizCrossPicture(c, w, h, selected);
  };
  Shape1->mouse = [this](IntPoint p) { Shape1Mouse(p); };
  resize(PictureLeft + PictureWidth + 10, PictureHeight + 20);
}

void ThorizCrossDia::ShowFraction() {
  LabelLuff->setText(platform::ToQString("luff = " + FractionToText(fraction, Sail.headPoint.y)));
}

void ThorizCrossDia::Shape1Mouse(IntPoint p) {
  ViewRec view;
  InterfacePictureView(nullptr, Shape1->width(), Shape1->height(), view);
  KillDisplayList(&view);
  Panel3D* picked = PickCrossPanel(&view, p);
  // A click outside the panels keeps the earlier choice, and the fraction changes only together
  // with the selected panel.
  if (!picked) return;
  selected = picked;
  fraction = LuffHeightFraction(picked);
  ShowFraction();
  Shape1->update();
}

ThorizCrossDia& HorizCrossDia() {
  static ThorizCrossDia* form = new ThorizCrossDia;
  return *form;
}

bool RunHorizCrossDia(InterfaceSettings& settings, Panel3D*& nextPanel) {
  ThorizCrossDia& f = HorizCrossDia();
  f.fraction = settings.luffPosition;
  // The nearest panel is marked at the start, but the fraction keeps the stored value until the
  // user clicks. Pressing OK straight away thus leaves luffPosition unchanged and the layout
  // unmarked.
  f.selected = NearestCrossPanel(f.fraction);
  f.ShowFraction();
  if (ShowAtMouse(f) != mrOk || !f.selected) return false;
  // Compared before the assignment below, which would make the two equal.
  if (f.fraction != settings.luffPosition) PanelLayout.status.modified = 1;
  settings.luffPosition = f.fraction;
  // The caller gets the panel after the chosen one in the list, which is null when the chosen one
  // is last. It is written only on success.
  nextPanel = f.selected->next;
  return true;
}
