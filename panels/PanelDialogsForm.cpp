/*
 * Runs the modal dialogs for fabric width, rotation, panel position and new shapes. Each form is
 * one kept instance: the Ask or Run function copies the current values into its fields, shows them
 * in the edits, runs it at the mouse and takes the entered values out only after mrOk. The Sync
 * calls work both ways, filling the edit when their third argument is true and reading it when
 * false, and they share the form's untouched and valid flags. OK buttons carry mrNone, so a click
 * closes the form only through its handler.
 */
#include "panels/PanelDialogsForm.h"

#include <QFocusEvent>

#include "core/FabricData.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "panels/PanelDialogs.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// Limits the sides and radius of a new shape and the fabric width edit as well, so a change here
// moves both.
constexpr double MaxShapeLength = 100000;
constexpr double MaxShapeSeam = 10000;
// Limits X only; the Y limit of the position dialog depends on the panel and the fabric and is set
// for each run.
constexpr double MaxPanelX = 1000000;
constexpr int DegreeUnit = 7;

// The Qt parent owns the label and deletes it, so the forms can keep plain pointers.
QLabel* NewLabel(const char* text, QWidget* parent, int x, int y, int w = 90) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, 20);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, int x, int y, int w = 100) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(x, y, w, 24);
  return edit;
}

// A length of no reference, so in the length unit even while lengths are shown as percents.
std::string LengthCaption(double mm) {
  return LengthToText(mm, 0);
}

// With the whole text selected, the first key typed replaces the old value.
void SelectAll(QLineEdit* edit) {
  edit->setFocus();
  edit->selectAll();
}

// Forms of the nesting window are placed afresh at the mouse each time.
int ShowAtMouse(platform::Form& form, int mode) {
  SetDialogFont(&form);
  form.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(form, mouse.x, mouse.y, mode);
  return form.ShowModal();
}

} // namespace

// ---------------------------------------------------------------------------------------

TFabricWidthDia::TFabricWidthDia() {
  setWindowTitle("Fabric width");
  largestLabel = NewLabel("Largest panel", this, 16, 20);
  nestLabel = NewLabel("Nesting Width", this, 16, 52);
  lastLabel = NewLabel("Last Fabric", this, 16, 84);
  widthLabel = NewLabel("Fabric width", this, 16, 120);
  largestBtn = AddButton("", mrNone);
  largestBtn->setGeometry(120, 16, 110, ButtonHeight);
  NestBtn = AddButton("", mrNone);
  NestBtn->setGeometry(120, 48, 110, ButtonHeight);
  LastBtn = AddButton("", mrNone);
  LastBtn->setGeometry(120, 80, 110, ButtonHeight);
  widthEdit = NewEdit(this, 120, 116, 110);
  OK = AddButton("OK", mrNone);
  OK->setGeometry(30, 156, ButtonWidth, ButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(140, 156, ButtonWidth, ButtonHeight);
  connect(largestBtn, &QPushButton::clicked, this, [this] { UseWidth(largest); });
  connect(NestBtn, &QPushButton::clicked, this, [this] { UseWidth(nesting); });
  connect(LastBtn, &QPushButton::clicked, this, [this] { UseWidth(last); });
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(widthEdit, &QLineEdit::returnPressed, this, [this] { WidthReturn(); });
  OnExit(widthEdit, [this] { WidthExit(); });
  resize(250, 196);
}

// Needs width, largest, nesting and last to be set already. It runs again for each attempt to
// save, so after a failed save the edit opens with the width chosen last.
void TFabricWidthDia::ShowValues() {
  largestBtn->setText(platform::ToQString(LengthCaption(largest)));
  NestBtn->setText(platform::ToQString(LengthCaption(nesting)));
  LastBtn->setText(platform::ToQString(LengthCaption(last)));
  untouched = true;
  valid = true;
  widthEdit->setModified(false);
  SyncLengthEdit(this, widthEdit, true, untouched, valid, width, 0, MaxShapeLength, 0);
  SelectAll(widthEdit);
}

void TFabricWidthDia::WidthExit() {
  SyncLengthEdit(this, widthEdit, false, untouched, valid, width, 0, MaxShapeLength, 0);
}

// Both flags are raised first and the read-back may lower them. Only an untouched form closes: an
// entry that this click had to read in stays on screen to be seen, and the next OK closes.
void TFabricWidthDia::OkClick() {
  untouched = true;
  valid = true;
  WidthExit();
  if (untouched) SetModalResult(mrOk);
}

// Tests valid where OkClick tests untouched, so a single Return can both read a new entry and
// close the form.
void TFabricWidthDia::WidthReturn() {
  valid = true;
  WidthExit();
  if (valid) SetModalResult(mrOk);
}

// Leaving the edit for a preset button may already have stored a typed width; the preset
// overwrites it.
void TFabricWidthDia::UseWidth(double value) {
  width = value;
  SetModalResult(mrOk);
}

// The form is allocated and never deleted, so no widget is destroyed during static destruction,
// when the QApplication may be gone. Because it lives on, values and marks of an earlier run
// remain until the next run resets them.
TFabricWidthDia& FabricWidthDia() {
  static TFabricWidthDia* form = new TFabricWidthDia;
  return *form;
}

void AskFabricWidth(double largest, double nesting) {
  if (!NestList) return;
  TFabricWidthDia& f = FabricWidthDia();
  f.width = FabricWidth.get();
  f.largest = largest;
  f.nesting = nesting;
  // Comes from the first panel of the nest, which exists because an empty nest has returned above.
  f.last = NestList->fabricWidth;
  const double before = FabricWidth.get();
  const bool saved = RunUntilSaved(
      [&f] {
        f.ShowValues();
        if (ShowAtMouse(f, 6) != mrOk) return false;
        // The setting must change before true is returned, so that the save that follows finds the
        // new width.
        FabricWidth.set(f.width);
        return true;
      },
      ReadWriteFabricFile);
  // Cancelled after a failed save: the nest stays on the width its file still holds.
  if (!saved) FabricWidth.set(before);
}

// ---------------------------------------------------------------------------------------

TRotateDia::TRotateDia() {
  setWindowTitle("Rotate");
  NewLabel("Angle", this, 16, 20, 60);
  Angle = NewEdit(this, 80, 16);
  onlyForNesting = new QCheckBox("Only for nesting", this);
  onlyForNesting->setGeometry(16, 52, 170, 22);
  OK = AddButton("OK", mrNone);
  OK->setGeometry(16, 88, ButtonWidth, ButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(106, 88, ButtonWidth, ButtonHeight);
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  // Puts the cursor back in the angle after the box is used. The clicked signal comes from the
  // user only, so the setChecked in AskRotateAngle does not trigger this.
  connect(onlyForNesting, &QCheckBox::clicked, this, [this] { FocusEdit(this, Angle); });
  OnExit(Angle, [this] {
    SyncUnitEdit(this, Angle, false, untouched, valid, angle, DegreeUnit, 360, -360);
  });
  resize(200, 128);
}

// Passes the same unit and limits as the exit handler and AskRotateAngle; keep the three calls
// alike, or the field would follow different ranges at different moments.
void TRotateDia::OkClick() {
  untouched = true;
  valid = true;
  SyncUnitEdit(this, Angle, false, untouched, valid, angle, DegreeUnit, 360, -360);
  if (untouched) SetModalResult(mrOk);
}

TRotateDia& RotateDia() {
  static TRotateDia* form = new TRotateDia;
  return *form;
}

// The angle passed in is the starting value shown. Cancel leaves both it and RotateOnlyForNesting
// as they were.
bool AskRotateAngle(double& angle) {
  TRotateDia& f = RotateDia();
  f.angle = angle;
  f.untouched = true;
  f.valid = true;
  // The kept edit may still be marked as modified by typing in an earlier run.
  f.Angle->setModified(false);
  SyncUnitEdit(&f, f.Angle, true, f.untouched, f.valid, f.angle, DegreeUnit, 360, -360);
  SelectAll(f.Angle);
  f.onlyForNesting->setChecked(RotateOnlyForNesting);
  if (ShowAtMouse(f, 7) != mrOk) return false;
  RotateOnlyForNesting = f.onlyForNesting->isChecked();
  angle = f.angle;
  return true;
}

// ---------------------------------------------------------------------------------------

TPanelXY::TPanelXY() {
  setWindowTitle("position");
  Label1 = NewLabel("X", this, 16, 20, 20);
  EditX = NewEdit(this, 40, 16);
  Label3 = NewLabel("", this, 150, 20);
  Label2 = NewLabel("Y", this, 16, 52, 20);
  EditY = NewEdit(this, 40, 48);
  Label4 = NewLabel("", this, 150, 52);
  OK = AddButton("OK", mrNone);
  OK->setGeometry(30, 88, ButtonWidth, ButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(130, 88, ButtonWidth, ButtonHeight);
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  OnExit(EditX, [this] {
    SyncLengthEdit(this, EditX, false, untouched, valid, x, 0, MaxPanelX, 0);
    ShowCorner();
  });
  OnExit(EditY, [this] {
    // yLimit is read when the edit is left, not when the form is built, so each run can set its
    // own limit.
    SyncLengthEdit(this, EditY, false, untouched, valid, y, 0, yLimit, 0);
    ShowCorner();
  });
  resize(250, 128);
}

// Shows where the far edges land for the x and y now held: a panel 250 long placed at X 400 shows
// 650. The labels are not bound to the values, so this must follow each read-back.
void TPanelXY::ShowCorner() {
  std::string far;
  LengthToStr(CurrentUnit(), 0, 0, x + length, far);
  Label3->setText(platform::ToQString(far));
  far.clear();
  LengthToStr(CurrentUnit(), 0, 0, y + height, far);
  Label4->setText(platform::ToQString(far));
}

// Both edits are read before the test, so a pending entry in either one keeps the form open.
void TPanelXY::OkClick() {
  untouched = true;
  valid = true;
  SyncLengthEdit(this, EditX, false, untouched, valid, x, 0, MaxPanelX, 0);
  SyncLengthEdit(this, EditY, false, untouched, valid, y, 0, yLimit, 0);
  ShowCorner();
  if (untouched) SetModalResult(mrOk);
}

TPanelXY& PanelXY() {
  static TPanelXY* form = new TPanelXY;
  return *form;
}

bool AskPanelPosition(Point2D& shift, const RealRect& box) {
  TPanelXY& f = PanelXY();
  f.x = box.xMin;
  f.y = box.yMin;
  f.length = box.xMax - box.xMin;
  f.height = box.yMax - box.yMin;
  // With a fabric width of 1500 and a box 400 high the limit is 1100. It must be set before the Y
  // edit is filled, as that call takes it as its maximum.
  f.yLimit = PanelPositionYLimit(box);
  f.untouched = true;
  f.valid = true;
  f.EditX->setModified(false);
  f.EditY->setModified(false);
  SyncLengthEdit(&f, f.EditX, true, f.untouched, f.valid, f.x, 0, MaxPanelX, 0);
  SyncLengthEdit(&f, f.EditY, true, f.untouched, f.valid, f.y, 0, f.yLimit, 0);
  f.ShowCorner();
  SelectAll(f.EditX);
  if (ShowAtMouse(f, 7) != mrOk) return false;
  // The caller gets a shift and not a position: a box starting at X 100 and an entry of 400 give
  // 300.
  shift = {f.x - box.xMin, f.y - box.yMin};
  return true;
}

// ---------------------------------------------------------------------------------------

TAddToNestingDia::TAddToNestingDia() {
  setWindowTitle("New");
  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(8, 8, 264, 190);
  auto* rectangle = new QWidget;
  NewLabel("X", rectangle, 12, 14, 70);
  XEdit = NewEdit(rectangle, 90, 10);
  NewLabel("Y", rectangle, 12, 44, 70);
  YEdit = NewEdit(rectangle, 90, 40);
  NewLabel("X count", rectangle, 12, 74, 70);
  XDivisionsEdit = NewEdit(rectangle, 90, 70);
  NewLabel("Y count", rectangle, 12, 104, 70);
  YDivisionsEdit = NewEdit(rectangle, 90, 100);
  NewLabel("seam", rectangle, 12, 134, 70);
  seamRectEdit = NewEdit(rectangle, 90, 130);
  // Rectangle must be added first and Circle second, because the tab index is compared with
  // CircleTab and kept in NewShapeTab. Adding the page also gives it its owner, the tab widget.
  PageControl1->addTab(rectangle, "Rectangle");
  auto* circle = new QWidget;
  NewLabel("radius", circle, 12, 14, 70);
  radiusEdit = NewEdit(circle, 90, 10);
  NewLabel("seam", circle, 12, 44, 70);
  seamCircleEdit = NewEdit(circle, 90, 40);
  PageControl1->addTab(circle, "Circle");
  replaceBox = new QCheckBox("replace current panels", this);
  replaceBox->setGeometry(12, 206, 250, 22);
  OK = AddButton("OK", mrNone);
  OK->setGeometry(40, 240, ButtonWidth, ButtonHeight);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(160, 240, ButtonWidth, ButtonHeight);

  XEdit->setToolTip("horizontal length");
  YEdit->setToolTip("vertical length");
  XDivisionsEdit->setToolTip("if +ve, X distance is replicated.  If -ve, X distance is divided");
  YDivisionsEdit->setToolTip("if +ve, Y distance is replicated.  If -ve, Y distance is divided");
  seamRectEdit->setToolTip("seam width \"added\" to the dimensions above");
  seamCircleEdit->setToolTip("seam width \"added\" to the radius");
  replaceBox->setToolTip(
      "remove the current panels on the nesting window and replace them with this panel");

  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  OnExit(XEdit,
         [this] { SyncLengthEdit(this, XEdit, false, untouched, valid, x, 0, MaxShapeLength, 0); });
  OnExit(YEdit,
         [this] { SyncLengthEdit(this, YEdit, false, untouched, valid, y, 0, MaxShapeLength, 0); });
  OnExit(radiusEdit, [this] {
    SyncLengthEdit(this, radiusEdit, false, untouched, valid, radius, 0, MaxShapeLength, 0);
  });
  OnExit(XDivisionsEdit, [this] {
    SyncIntegerEdit(this, XDivisionsEdit, false, untouched, valid, xCount, 1000, -1000);
  });
  OnExit(YDivisionsEdit, [this] {
    SyncIntegerEdit(this, YDivisionsEdit, false, untouched, valid, yCount, 1000, -1000);
  });
  // One seam, shown on both tabs.
  OnExit(seamRectEdit, [this] {
    // Reads this edit into the seam and then writes the seam to the edit on the other tab, so both
    // agree when the user changes tabs.
    SyncLengthEdit(this, seamRectEdit, false, untouched, valid, seam, 0, MaxShapeSeam, 0);
    SyncLengthEdit(this, seamCircleEdit, true, untouched, valid, seam, 0, MaxShapeSeam, 0);
  });
  OnExit(seamCircleEdit, [this] {
    SyncLengthEdit(this, seamCircleEdit, false, untouched, valid, seam, 0, MaxShapeSeam, 0);
    SyncLengthEdit(this, seamRectEdit, true, untouched, valid, seam, 0, MaxShapeSeam, 0);
  });
  resize(280, 276);
}

// Needs the values copied into the fields first. The modified marks of all seven edits are cleared
// before any is filled, since text typed before a Cancel may still be there.
void TAddToNestingDia::ShowValues() {
  untouched = true;
  valid = true;
  for (QLineEdit* e :
       {XEdit, YEdit, XDivisionsEdit, YDivisionsEdit, seamRectEdit, radiusEdit, seamCircleEdit})
    e->setModified(false);
  SyncLengthEdit(this, XEdit, true, untouched, valid, x, 0, MaxShapeLength, 0);
  SyncLengthEdit(this, YEdit, true, untouched, valid, y, 0, MaxShapeLength, 0);
  SyncIntegerEdit(this, XDivisionsEdit, true, untouched, valid, xCount, 1000, -1000);
  SyncIntegerEdit(this, YDivisionsEdit, true, untouched, valid, yCount, 1000, -1000);
  SyncLengthEdit(this, seamRectEdit, true, untouched, valid, seam, 0, MaxShapeSeam, 0);
  SyncLengthEdit(this, radiusEdit, true, untouched, valid, radius, 0, MaxShapeLength, 0);
  SyncLengthEdit(this, seamCircleEdit, true, untouched, valid, seam, 0, MaxShapeSeam, 0);
}

// Reads the fields of both tabs, so a pending entry on the hidden tab also keeps the form open.
void TAddToNestingDia::OkClick() {
  untouched = true;
  valid = true;
  SyncLengthEdit(this, XEdit, false, untouched, valid, x, 0, MaxShapeLength, 0);
  SyncLengthEdit(this, YEdit, false, untouched, valid, y, 0, MaxShapeLength, 0);
  SyncIntegerEdit(this, XDivisionsEdit, false, untouched, valid, xCount, 1000, -1000);
  SyncIntegerEdit(this, YDivisionsEdit, false, untouched, valid, yCount, 1000, -1000);
  SyncLengthEdit(this, radiusEdit, false, untouched, valid, radius, 0, MaxShapeLength, 0);
  // The seam of the open tab wins over an unread entry on the other.
  bool circle = PageControl1->currentIndex() == CircleTab;
  QLineEdit* seamShown = circle ? seamCircleEdit : seamRectEdit;
  QLineEdit* seamOther = circle ? seamRectEdit : seamCircleEdit;
  // The last read wins. With 10 pending on the other tab and 15 on the open one, the seam becomes
  // 10, then 15, and the other edit is rewritten to show 15.
  SyncLengthEdit(this, seamOther, false, untouched, valid, seam, 0, MaxShapeSeam, 0);
  SyncLengthEdit(this, seamShown, false, untouched, valid, seam, 0, MaxShapeSeam, 0);
  SyncLengthEdit(this, seamOther, true, untouched, valid, seam, 0, MaxShapeSeam, 0);
  if (untouched) SetModalResult(mrOk);
}

TAddToNestingDia& AddToNestingDia() {
  static TAddToNestingDia* form = new TAddToNestingDia;
  return *form;
}

bool RunNewShapeDialog(bool& replace, bool offerReplace) {
  TAddToNestingDia& f = AddToNestingDia();
  f.x = NewShapeX.get();
  f.y = NewShapeY.get();
  f.radius = NewShapeRadius.get();
  f.seam = NewShapeSeam.get();
  // A count of 0 makes one piece; the dialog shows it as such.
  f.xCount = NewShapeXCount.get() == 0 ? 1 : NewShapeXCount.get();
  f.yCount = NewShapeYCount.get() == 0 ? 1 : NewShapeYCount.get();
  f.ShowValues();
  f.PageControl1->setCurrentIndex(NewShapeTab);
  f.replaceBox->setChecked(false);
  // With an empty nest there is nothing to replace, so the box stays unchecked and cannot be
  // ticked.
  f.replaceBox->setEnabled(NestList != nullptr);
  f.replaceBox->setHidden(!offerReplace);
  int result = ShowAtMouse(f, 7);
  // The form is kept, so the hiding must not last beyond this run. A run with the box hidden gives
  // replace as false, because it was unchecked above.
  f.replaceBox->setHidden(false);
  // Remembered after Cancel too, unlike the values below, which are stored only on OK.
  NewShapeTab = f.PageControl1->currentIndex();
  if (result != mrOk) return false;
  NewShapeX.set(f.x);
  NewShapeY.set(f.y);
  NewShapeRadius.set(f.radius);
  NewShapeSeam.set(f.seam);
  // The narrowing loses nothing, since the edits limit the counts to -1000 to 1000.
  NewShapeXCount.set(static_cast<int16_t>(f.xCount));
  NewShapeYCount.set(static_cast<int16_t>(f.yCount));
  replace = f.replaceBox->isChecked();
  return true;
}
