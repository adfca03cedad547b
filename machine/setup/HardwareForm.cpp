/*
 * Builds the Hardware dialog and carries the machine settings from the preference record to the
 * screen and back. ShowHardwareDialog loads the record into the form's members and check boxes,
 * runs the dialog, and after OK writes them to the record, to the CAN board if its calibration
 * moved, and to the preferences file. SyncHardwareEdits moves the numbers between the members and
 * the text fields in either direction. The flag filling is set while code changes the lists, so
 * that their handlers do not take this for a user's choice. Which controls are visible follows
 * from HardwareControlsFor.
 */
#include "machine/setup/HardwareForm.h"

#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefMachine.h"
#include "core/PrefRecord.h"
#include "core/UnitEditsForms.h"
#include "machine/boards/UsbBoards.h"
#include "machine/link/PortScan.h"
#include "machine/setup/ComDialogForm.h"
#include "machine/setup/Hardware.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Unit codes for SyncUnitEdit: the skew uses the first, the scales and the Z-offset the second.
constexpr int DegreesCode = 7;
constexpr int PlainNumberCode = 8;
// The scales and the skew are shown with this many decimals.
constexpr int16_t CalibrationDecimals = 6;
// Applied to std::string sizes, so it counts bytes, not characters.
constexpr int PenNameLength = 50;

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  return c;
}

} // namespace

// Signals are connected only after the lists and fields exist, so filling the machine list here
// calls no handler. The call that keeps the places of hidden controls comes last because it treats
// just the widgets that exist by then.
THardwareDia::THardwareDia() {
  setWindowTitle("Hardware");
  auto* all = new QVBoxLayout(this);

  auto* top = new QGridLayout;
  top->addWidget(new QLabel("Machine", this), 0, 0);
  Machine = new QComboBox(this);
  Machine->setObjectName("Machine");
  // Added in type order, so the list's index is the machine type's number and is stored as such.
  for (const char* name : MachineTypeNames)
    Machine->addItem(platform::ToQString(name));
  top->addWidget(Machine, 0, 1);
  comLabel = new QLabel("Com Port", this);
  top->addWidget(comLabel, 1, 0);
  comport2 = new QComboBox(this);
  comport2->setObjectName("comport2");
  top->addWidget(comport2, 1, 1);
  Detect = new QPushButton("Detect", this);
  Detect->setObjectName("Detect");
  // Push buttons in a dialog are auto-default, and Enter would press one that has the focus.
  // Detect, Change, Add and Remove switch this off so that Enter stays with Ok.
  Detect->setAutoDefault(false);
  top->addWidget(Detect, 1, 2);
  all->addLayout(top);

  auto* options = new QGridLayout;
  Lmark = NewCheck(this, "Lmark", "L-Mark");
  EditLMark = NewEdit(this, "EditLMark");
  options->addWidget(Lmark, 0, 0);
  options->addWidget(EditLMark, 0, 1);
  negHome = NewCheck(this, "negHome", "-ve Home");
  negX = NewCheck(this, "negX", "-ve X");
  knifeUp = NewCheck(this, "knifeUp", "knife up sensor");
  straightBlade = NewCheck(this, "straightBlade", "straight blade");
  QuintarUSB = NewCheck(this, "QuintarUSB", "USB");
  pneumatic = NewCheck(this, "pneumatic", "pneumatic pen");
  fabricToRail = NewCheck(this, "fabricToRail", "Fabric to rail side");
  int row = 1;
  for (QCheckBox* c : {negHome, negX, knifeUp, straightBlade, QuintarUSB, pneumatic, fabricToRail})
    options->addWidget(c, row++, 0, 1, 2);
  all->addLayout(options);

  controllerOptions = new QGroupBox("Controller", this);
  controllerOptions->setObjectName("controllerOptions");
  auto* controller = new QVBoxLayout(controllerOptions);
  separateDwell = NewCheck(controllerOptions, "separateDwell", "separate knife dwell");
  noBladeRotation = NewCheck(controllerOptions, "noBladeRotation", "no blade rotation");
  keepKnifeDown = NewCheck(controllerOptions, "keepKnifeDown", "keep knife down while turning");
  homingMode = NewCheck(controllerOptions, "homingMode", "homing mode");
  altGearing = NewCheck(controllerOptions, "altGearing", "head gearing 20/9");
  altCutterGearing = NewCheck(controllerOptions, "altCutterGearing", "head gearing 725/54");
  askToContinue = NewCheck(controllerOptions, "askToContinue", "ask to continue after a stop");
  for (QCheckBox* c : {separateDwell, noBladeRotation, keepKnifeDown, homingMode, altGearing,
                       altCutterGearing, askToContinue})
    controller->addWidget(c);
  all->addWidget(controllerOptions);

  calibration = new QGroupBox("Calibration", this);
  calibration->setObjectName("calibration");
  auto* cal = new QGridLayout(calibration);
  // Each call appends a row at the grid's current end, so the order of the calls is the order on
  // screen, and the Change button lands below the last field.
  auto field = [&](const char* caption, const char* name, QLabel*& label, QLineEdit*& edit) {
    label = new QLabel(caption, calibration);
    edit = NewEdit(calibration, name);
    int r = cal->rowCount();
    cal->addWidget(label, r, 0);
    cal->addWidget(edit, r, 1);
  };
  field("X-scale", "EditXScale", XScaleLabel, EditXScale);
  field("Y-scale", "EditYScale", YScaleLabel, EditYScale);
  field("Skew", "EditSkew", SkewLabel, EditSkew);
  field("X-diff", "EditXDiff", XDiffLabel, EditXDiff);
  field("Z-offset", "EditZOffset", ZOffsetLabel, EditZOffset);
  field("Centre-offset", "EditSideOffset", SideOffsetLabel, EditSideOffset);
  Change = new QPushButton("Change", calibration);
  Change->setObjectName("Change");
  Change->setAutoDefault(false);
  cal->addWidget(Change, cal->rowCount(), 1);
  all->addWidget(calibration);

  PenGroup = new QGroupBox("Pen", this);
  PenGroup->setObjectName("PenGroup");
  auto* pen = new QGridLayout(PenGroup);
  PenList = new QListWidget(PenGroup);
  PenList->setObjectName("PenList");
  pen->addWidget(PenList, 0, 0, 4, 1);
  pen->addWidget(new QLabel("X offset", PenGroup), 0, 1);
  EditOffsetX = NewEdit(PenGroup, "EditOffsetX");
  pen->addWidget(EditOffsetX, 0, 2);
  pen->addWidget(new QLabel("Y offset", PenGroup), 1, 1);
  EditOffsetY = NewEdit(PenGroup, "EditOffsetY");
  pen->addWidget(EditOffsetY, 1, 2);
  Add = new QPushButton("Add", PenGroup);
  Add->setObjectName("Add");
  Add->setAutoDefault(false);
  Remove = new QPushButton("Remove", PenGroup);
  Remove->setObjectName("Remove");
  Remove->setAutoDefault(false);
  pen->addWidget(Add, 2, 1);
  pen->addWidget(Remove, 2, 2);
  all->addWidget(PenGroup);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  // Ok closes only once every field was taken over (below).
  Ok = AddButton("Ok", mrNone);
  Ok->setObjectName("Ok");
  Ok->setDefault(true);
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setObjectName("Cancel");
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  all->addLayout(buttons);

  // The filter is what takes over a field's text when the focus leaves it; a new number field must
  // be added here, to SyncHardwareEdits and to the list in ShowHardwareDialog that clears the
  // modified flags.
  for (QLineEdit* e : {EditLMark, EditOffsetX, EditOffsetY, EditXScale, EditYScale, EditSkew,
                       EditXDiff, EditZOffset, EditSideOffset})
    e->installEventFilter(this);
  connect(Machine, &QComboBox::currentIndexChanged, this, [this] { MachineChange(); });
  connect(Lmark, &QCheckBox::clicked, this, [this] { LmarkClick(); });
  connect(PenList, &QListWidget::currentRowChanged, this, [this] { PenListChange(); });
  connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Remove, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(Change, &QPushButton::clicked, this, [this] { ChangeClick(); });
  connect(Detect, &QPushButton::clicked, this, [this] { DetectClick(); });
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  KeepPlacesOfHiddenControls();
}

void THardwareDia::KeepPlacesOfHiddenControls() {
  // The controls a machine type does not use are hidden, not taken out: the dialog keeps one
  // size and every control its place whichever type is chosen.
  for (QWidget* w : findChildren<QWidget*>()) {
    // Starts from the widget's own policy so that only the retain flag changes.
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
}

// Fills the port list, shows the ports found now in bold and selects the given index. The previous
// value of filling is put back rather than cleared, because ShowHardwareDialog calls this in the
// middle of its own filling, while DetectClick calls it outside one.
void THardwareDia::ShowPorts(int32_t comPortIndex) {
  ports = HardwarePortChoices();
  const std::vector<int> present = ScanComPorts();
  const bool wasFilling = filling;
  filling = true;
  comport2->clear();
  QFont found = comport2->font();
  found.setBold(true);
  for (size_t i = 0; i < ports.size(); ++i) {
    comport2->addItem(platform::ToQString("com" + std::to_string(ports[i])));
    if (std::find(present.begin(), present.end(), ports[i]) != present.end())
      comport2->setItemData(static_cast<int>(i), found, Qt::FontRole);
  }
  comport2->setCurrentIndex(HardwarePortPosition(comPortIndex));
  filling = wasFilling;
}

// Turns the list position back into the stored zero-based index: position 4 is com5, which gives
// 4. With nothing selected it returns 0, the first port.
int32_t THardwareDia::SelectedPortIndex() const {
  const int at = comport2->currentIndex();
  if (at < 0 || at >= static_cast<int>(ports.size())) return 0;
  return ports[static_cast<size_t>(at)] - 1;
}

// Moves all numbers one way: into the fields when toControls is true, otherwise from the fields
// into the members. The pen offsets belong to the pen selected in the list and are left out when
// none is. The limits are passed upper first, so a scale runs from 0.1 to 40. The result is the
// untouched flag handed through all the calls; OkClick closes the dialog only when it is still
// true.
bool THardwareDia::SyncHardwareEdits(bool toControls) {
  bool untouched = true, valid = true;
  const int pen = PenList->currentRow();
  if (pen >= 0 && pen < static_cast<int>(pens.size())) {
    PenOffsets& p = pens[static_cast<size_t>(pen)];
    SyncLengthEdit(this, EditOffsetX, toControls, untouched, valid, p.x, 0, 100, -100);
    SyncLengthEdit(this, EditOffsetY, toControls, untouched, valid, p.y, 0, 100, -100);
  }
  SyncLengthEdit(this, EditLMark, toControls, untouched, valid, lmarkSize, 0, 1000, 0);
  {
    // The braces end this object's life after the skew, so the six decimals do not reach the
    // fields that follow.
    DecimalsFor six(CalibrationDecimals);
    SyncUnitEdit(this, EditXScale, toControls, untouched, valid, xScale, PlainNumberCode, 40, 0.1);
    SyncUnitEdit(this, EditYScale, toControls, untouched, valid, yScale, PlainNumberCode, 40, 0.1);
    SyncUnitEdit(this, EditSkew, toControls, untouched, valid, skew, DegreesCode, 5, -5);
  }
  SyncLengthEdit(this, EditXDiff, toControls, untouched, valid, xDiff, 0, 100, -100);
  SyncUnitEdit(this, EditZOffset, toControls, untouched, valid, zOffset, PlainNumberCode, 1000,
               -1000);
  SyncLengthEdit(this, EditSideOffset, toControls, untouched, valid, sideOffset, 0, 200, -200);
  return untouched;
}

// Goes by the type selected in the list, not the one in the record. Only visibility changes: a
// hidden check box keeps its state, and OK stores it like the visible ones. The L-Mark field is
// not handled here, since it follows its own check box.
void THardwareDia::UpdateHardwareControls() {
  const HardwareControls c = HardwareControlsFor(Machine->currentIndex(), DebugOn());
  knifeUp->setVisible(c.knifeUp);
  PenGroup->setVisible(c.cutterControls);
  for (QWidget* w : {static_cast<QWidget*>(ZOffsetLabel), static_cast<QWidget*>(EditZOffset),
                     static_cast<QWidget*>(SideOffsetLabel), static_cast<QWidget*>(EditSideOffset),
                     static_cast<QWidget*>(straightBlade)})
    w->setVisible(c.cutterControls);
  comport2->setVisible(c.comPort);
  comLabel->setVisible(c.comPort);
  QuintarUSB->setVisible(c.quintarUSB);
  pneumatic->setVisible(c.pneumatic);
  negHome->setVisible(c.homeAndX);
  negX->setVisible(c.homeAndX);
  fabricToRail->setVisible(c.fabricToRail);
  controllerOptions->setVisible(c.controllerOptions);
  for (QCheckBox* k : {separateDwell, noBladeRotation, keepKnifeDown})
    k->setVisible(c.knifeOptions);
  altGearing->setVisible(c.headGearing);
  altCutterGearing->setVisible(c.cutterHeadGearing);
  Detect->setVisible(true);
}

// The calibration fields are locked each time the dialog opens, and the Change button unlocks
// them, so a scale is not altered by accident.
void THardwareDia::EnableCalibrationEdits(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           XScaleLabel, EditXScale, YScaleLabel, EditYScale, SkewLabel, EditSkew, XDiffLabel,
           EditXDiff, ZOffsetLabel, EditZOffset, SideOffsetLabel, EditSideOffset})
    w->setEnabled(enabled);
}

// While ShowHardwareDialog sets the list the form is still being filled; it calls
// UpdateHardwareControls itself afterwards.
void THardwareDia::MachineChange() {
  if (isVisible() && !filling) UpdateHardwareControls();
}

// Runs on a user's click only; setChecked does not emit clicked, which is why ShowHardwareDialog
// sets the field's visibility itself. When the mark is switched off, the focus goes to the X-scale
// only if Change has already unlocked it.
void THardwareDia::LmarkClick() {
  EditLMark->setVisible(Lmark->isChecked());
  if (Lmark->isChecked())
    FocusEdit(this, EditLMark);
  else if (calibration->isVisible() && EditXScale->isVisible() && EditXScale->isEnabled())
    FocusEdit(this, EditXScale);
}

// Despite its name this serves all nine number fields: eventFilter calls it whichever of them
// loses the focus.
void THardwareDia::EditLMarkExit() {
  SyncHardwareEdits(false);
}

// Offsets typed for the previous pen were taken over when the focus left their field for the list,
// before the row changed, so the fields can be reloaded for the new pen.
void THardwareDia::PenListChange() {
  if (filling) return;
  FocusEdit(this, EditOffsetX);
  SyncHardwareEdits(true);
  EditOffsetX->selectAll();
}

// pens and PenList run in parallel, one entry per row, and must grow and shrink together because
// SyncHardwareEdits uses the list's row as index into pens.
void THardwareDia::AddClick() {
  if (PenList->count() >= MaxPens) {
    ShowMsg("sorry, can not add any more pens");
    return;
  }
  std::string name;
  if (!AskString("pen name", PenNameLength, "", name)) return;
  if (name.size() > PenNameLength) name.resize(PenNameLength);
  pens.push_back({});
  // Selecting the new row would otherwise run PenListChange; the fields are loaded explicitly
  // below instead.
  filling = true;
  PenList->addItem(platform::ToQString(name));
  PenList->setCurrentRow(PenList->count() - 1);
  filling = false;
  SyncHardwareEdits(true);
  FocusEdit(this, EditOffsetX);
  EditOffsetX->selectAll();
}

// At least one pen always stays. Later pens move up: with four pens, removing row 1 turns rows 2
// and 3 into 1 and 2 in both the list and the vector. The selection then goes to the first pen.
void THardwareDia::RemoveClick() {
  if (PenList->count() <= 1) {
    ShowMsg("can not remove all pens");
    return;
  }
  const int at = PenList->currentRow();
  if (at < 0 || at >= static_cast<int>(pens.size())) return;
  pens.erase(pens.begin() + at);
  filling = true;
  delete PenList->takeItem(at);
  PenList->setCurrentRow(0);
  filling = false;
  SyncHardwareEdits(true);
}

void THardwareDia::ChangeClick() {
  EnableCalibrationEdits(true);
  FocusEdit(this, EditXScale);
  EditXScale->selectAll();
}

// Puts the machine and port selected in the dialog into the record while the port dialog runs,
// then restores both. The record thus stays as it was if the Hardware dialog is cancelled, and a
// port left in the record by the port dialog ends up only as the list's selection.
void THardwareDia::DetectClick() {
  const MachineKind type = CurrentMachine();
  const int32_t port = ComPortIndex.get();
  MachineType.set(static_cast<uint8_t>(Machine->currentIndex()));
  ComPortIndex.set(SelectedPortIndex());
  TComDia& dia = ComDia();
  dia.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(dia, mouse.x, mouse.y, 7);
  SetDialogFont(&dia);
  dia.FormShow();
  dia.ShowModal();
  // The port is only offered here; OK stores it.
  ShowPorts(ComPortIndex.get());
  SetCurrentMachine(type);
  ComPortIndex.set(port);
}

// When Enter presses Ok the focus is still in the field being edited, so its text has not passed
// through eventFilter and is taken over here. If SyncHardwareEdits returns false the dialog stays
// open.
void THardwareDia::OkClick() {
  if (SyncHardwareEdits(false)) SetModalResult(mrOk);
}

// The visibility test ignores the focus a field loses as the dialog closes. The event is passed on
// in either case, so the field still handles it.
bool THardwareDia::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  // Only a move of the focus within the dialog leaves a field; a message box taking it does
  // not.
  if (edit && event->type() == QEvent::FocusOut && isVisible()) {
    Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditLMarkExit();
  }
  return platform::Form::eventFilter(watched, event);
}

void THardwareDia::keyPressEvent(QKeyEvent* event) {
  if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
}

// One table serves both loading and storing, so a new option needs only its check box and a row
// here. An inverted row shows the opposite of its field: NoContinueQuestion at 0 ticks "ask to
// continue after a stop", and clearing the box stores 1.
std::vector<THardwareDia::OptionBox> THardwareDia::ControllerOptionBoxes() const {
  return {{separateDwell, SeparateKnifeDwell, false},
          {noBladeRotation, NoBladeRotation, false},
          {keepKnifeDown, KnifeDownWhileTurning, false},
          {homingMode, HomingModeOption, false},
          {altGearing, AltHeadGearing, false},
          {altCutterGearing, AltCutterHeadGearing, false},
          {askToContinue, NoContinueQuestion, true}};
}

THardwareDia& HardwareDia() {
  static THardwareDia* form = new THardwareDia;
  return *form;
}

// Returns true once the settings are in the record and the file is written, false after Cancel or
// when the CAN board could not be read. The form is reused, so every control is loaded afresh on
// each call.
bool ShowHardwareDialog() {
  THardwareDia& f = HardwareDia();
  f.EnableCalibrationEdits(false);
  // Any answer but yes sets the machine to NoPlotter, which also skips contacting the board below.
  if (CurrentMachine() == MachineKind::PlexoCan) {
    platform::ScreenPoint mouse = platform::MousePos();
    if (MessageBoxAt("Plexo Can?", false, true, 7, mouse.y, mouse.x) != platform::mrYes)
      SetCurrentMachine(MachineKind::NoPlotter);
  }
  // The CAN board keeps its own calibration; the dialog shows what the board holds.
  if (CurrentMachine() == MachineKind::PlexoCan && !DebugOn() &&
      !InitPlexoCanBoard(false, false, false))
    return false;

  // Setting the machine and the pen row emits change signals; their handlers must not act on
  // half-loaded members.
  f.filling = true;
  // A stored type beyond the list selects the last entry: 30 becomes 24.
  f.Machine->setCurrentIndex(std::min<int>(MachineType.get(), MachineTypeCount - 1));
  f.ShowPorts(ComPortIndex.get());
  f.lmarkSize = LMarkDistance.get();
  f.xScale = XScale.get();
  f.yScale = YScale.get();
  f.skew = SkewAngle.get();
  f.xDiff = XDiff.get();
  f.zOffset = ZOffset.get();
  f.sideOffset = CentreOffset.get();
  f.Lmark->setChecked(LMarkOption.get() != 0);
  f.EditLMark->setVisible(LMarkOption.get() != 0);
  f.negHome->setChecked(NegativeHomeOption.get() != 0);
  f.negX->setChecked(NegativeXOption.get() != 0);
  f.knifeUp->setChecked(KnifeUpSensorOption.get() != 0);
  f.straightBlade->setChecked(StraightBlade.get() != 0);
  f.pens.clear();
  f.PenList->clear();
  // The record may hold 0 pens or too many; the dialog always works with 1 to MaxPens. Pens are
  // numbered from 1 in the record and from 0 in the list, so current pen 3 selects row 2.
  const int count = std::clamp<int>(PenCount.get(), 1, MaxPens);
  for (int i = 1; i <= count; ++i) {
    f.pens.push_back({PenXOffset(i).get(), PenYOffset(i).get()});
    f.PenList->addItem(platform::ToQString(PenName(i).get()));
  }
  f.PenList->setCurrentRow(std::clamp<int>(CurrentPen.get() - 1, 0, count - 1));
  f.UpdateHardwareControls();
  f.QuintarUSB->setChecked(QuintarUSB.get() != 0);
  f.pneumatic->setChecked(PneumaticPen.get() != 0);
  f.fabricToRail->setChecked(FabricToRailSide.get() != 0);
  for (const THardwareDia::OptionBox& o : f.ControllerOptionBoxes())
    o.box->setChecked((o.field.get() != 0) != o.inverted);
  f.filling = false;
  // Comes after all members are loaded and the pen row is selected, since the offset fields show
  // the selected pen.
  f.SyncHardwareEdits(true);
  // Marks the fields as not typed in, so that only what the user enters from here on counts as an
  // edit.
  for (QLineEdit* e : {f.EditLMark, f.EditOffsetX, f.EditOffsetY, f.EditXScale, f.EditYScale,
                       f.EditSkew, f.EditXDiff, f.EditZOffset, f.EditSideOffset})
    e->setModified(false);
  // The form is not shown yet, so isVisible would be false for every control; isHidden tells
  // whether the control itself was hidden.
  if (!f.EditLMark->isHidden())
    FocusEdit(&f, f.EditLMark);
  else if (!f.PenGroup->isHidden())
    FocusEdit(&f, f.EditOffsetX);
  SetDialogFont(&f);

  const int result = f.ShowModal();
  if (result != mrOk) {
    f.PenList->clear();
    return false;
  }

  // Copied before the first set below; the later comparison of the calibration needs the old
  // values.
  std::vector<uint8_t> before(PrefRec, PrefRec + PrefRecSize);
  MachineType.set(static_cast<uint8_t>(f.Machine->currentIndex()));
  ComPortIndex.set(f.SelectedPortIndex());
  QuintarUSB.set(f.QuintarUSB->isChecked());
  LMarkDistance.set(f.lmarkSize);
  XScale.set(f.xScale);
  YScale.set(f.yScale);
  SkewAngle.set(f.skew);
  XDiff.set(f.xDiff);
  ZOffset.set(f.zOffset);
  CentreOffset.set(f.sideOffset);
  PneumaticPen.set(f.pneumatic->isChecked());
  FabricToRailSide.set(f.fabricToRail->isChecked());
  LMarkOption.set(f.Lmark->isChecked());
  NegativeHomeOption.set(f.negHome->isChecked());
  NegativeXOption.set(f.negX->isChecked());
  KnifeUpSensorOption.set(f.knifeUp->isChecked());
  StraightBlade.set(f.straightBlade->isChecked());
  for (const THardwareDia::OptionBox& o : f.ControllerOptionBoxes())
    o.field.set(o.box->isChecked() != o.inverted);
  PackOptions();
  // Tests the machine type just stored, so choosing PlexoCan in this session counts. The board is
  // written only if a calibration value moved; a failure is reported, and storing the settings
  // goes on.
  if (CurrentMachine() == MachineKind::PlexoCan && BoardCalibrationChanged(before.data())) {
    if (DebugOn()) DebugWarn("saving to firmware");
    if (!InitPlexoCanBoard(false, true, false)) ShowMsg("unable to save hardware information");
  }
  PenCount.set(f.PenList->count());
  // Record pen i is row i - 1. Names come from the list's texts, offsets from pens, and each name
  // is cut again to the record's limit.
  for (int i = 1; i <= f.PenList->count() && i <= MaxPens; ++i) {
    PenXOffset(i).set(f.pens[static_cast<size_t>(i - 1)].x);
    PenYOffset(i).set(f.pens[static_cast<size_t>(i - 1)].y);
    std::string name = platform::FromQString(f.PenList->item(i - 1)->text());
    if (name.size() > PenNameLength) name.resize(PenNameLength);
    PenName(i).set(name);
  }
  f.PenList->clear();
  // A save that failed has said why; the dialog comes back with what was entered (now the
  // settings) until it is saved or cancelled.
  if (!ReadWritePrefsFile(false)) return ShowHardwareDialog();
  return true;
}
