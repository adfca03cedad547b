// The plot options dialog of one fabric.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/UnitEditsForms.h"
#include "machine/setup/Hardware.h"
#include "platform/ui/Form.h"
#include "plotting/OptionPagesForm.h"
#include "plotting/SpeedDialog.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Unit code that Sync passes to SyncUnitEdit for the two angle edits, CuspAngle and ZHome.
constexpr int DegreeUnit = 7;
// The page numbers follow the order of the AddOptionPage calls in the constructor. Open and
// FocusFirst address the tabs by these indexes, so a page inserted or moved there needs the same
// change here.
constexpr int GeneralPage = 0;
constexpr int SpeedPage = 1;
constexpr int CutterPage = 2;

// The numbers of the working copy as the edits show them.
struct SpeedValues {
  // The whole numbers pass through SyncWordEdit, while the doubles below pass through
  // SyncLengthEdit or, for the two angles, SyncUnitEdit.
  uint16_t moveSpeed = 0, penSpeed = 0, knifeSpeed = 0, penDelay = 0, knifeDelay = 0;
  uint16_t bounceDown = 0, bounceUp = 0, knifeUpDelay = 0;
  double horizGap = 0, frameLength = 0, penLift = 0, edgeShift = 0, plotLength = 0, cutLength = 0;
  double startUnder = 0, endUnder = 0, knifeLift = 0, envelopeGap = 0, cuspAngle = 0, zHome = 0;
};

// The "plot options" dialog of one fabric: its speeds, delays and lifts.
class TspeedDia : public platform::Form {
public:
  // Builds the widgets and their connections only. No value is shown until Open has run, and Open
  // runs again for each use of the same dialog object.
  TspeedDia() {
    setWindowTitle("plot options");
    auto* all = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setPlaceholderText("place your comments here relating to this fabric file");
    Memo1->setMaximumHeight(60);
    all->addWidget(Memo1);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    all->addWidget(PageControl);

    auto* general = AddOptionPage(PageControl, "General");
    frameLength = AddLabelledEdit(general, "frameLength", "Table size");
    TableY = AddLabelledEdit(general, "TableY", "table width");
    TableY->setReadOnly(true);
    horizGap = AddLabelledEdit(general, "horizGap", "Horizontal");
    EnvelopeGap = AddLabelledEdit(general, "EnvelopeGap", "Envelope");
    PenLift = AddLabelledEdit(general, "PenLift", "pen lift");
    edgeshift = AddLabelledEdit(general, "edgeshift", "Fabric edge shift");

    auto* speed = AddOptionPage(PageControl, "Speed");
    MoveSpeed = AddLabelledEdit(speed, "MoveSpeed", "move speed");
    PenSpeed = AddLabelledEdit(speed, "PenSpeed", "pen speed");
    KnifeSpeed = AddLabelledEdit(speed, "KnifeSpeed", "knife speed");
    PenDelay = AddLabelledEdit(speed, "PenDelay", "pen delay");
    KnifeDelay = AddLabelledEdit(speed, "KnifeDelay", "knife delay");
    knifeUpDelay = AddLabelledEdit(speed, "knifeUpDelay", "knife up delay");
    accel = AddOptionRadios(speed, "accel", "acceleration", {"1.0", "1.5", "2.0", "2.5", "3.0"});
    stoprate = AddOptionRadios(speed, "stoprate", "stop rate", {"1", "2", "3"});

    auto* cutter = AddOptionPage(PageControl, "Cutter");
    CuspAngle = AddLabelledEdit(cutter, "CuspAngle", "Cusp Angle");
    ZHome = AddLabelledEdit(cutter, "ZHome", "z-home Angle");
    knifeLift = AddLabelledEdit(cutter, "knifeLift", "knife lift");
    StartUnder = AddLabelledEdit(cutter, "StartUnder", "start");
    EndUnder = AddLabelledEdit(cutter, "EndUnder", "end");
    bounceDown = AddOptionBox(cutter, "bounceDown", "Down");
    cutbounceDown = AddLabelledEdit(cutter, "cutbounceDown", "");
    bounceUp = AddOptionBox(cutter, "bounceUp", "Up");
    cutBounceUp = AddLabelledEdit(cutter, "cutBounceUp", "");
    warnCutting = AddOptionBox(cutter, "warnCutting", "warn before cutting");
    PartialCutting = AddOptionBox(cutter, "PartialCutting", "partial cutting");
    PlotLength = AddLabelledEdit(cutter, "PlotLength", "plot");
    CutLength = AddLabelledEdit(cutter, "CutLength", "cut");
    radiusCompensate = AddOptionBox(cutter, "radiusCompensate", "radius compensation");

    // The boxes are connected by clicked rather than toggled. The setChecked calls in Open do not
    // emit clicked, so filling the dialog does not move the focus; Open therefore calls ShowBounce
    // and ShowPartial itself.
    QObject::connect(bounceDown, &QCheckBox::clicked, this, [this] { BounceClick(bounceDown); });
    QObject::connect(bounceUp, &QCheckBox::clicked, this, [this] { BounceClick(bounceUp); });
    QObject::connect(PartialCutting, &QCheckBox::clicked, this, [this] { ShowPartial(); });
    auto* exits = NewEditExitFilter(this, [this] { Sync(false); });
    for (QLineEdit* e : Edits())
      e->installEventFilter(exits);

    // Save, Open and Save As carry mrNone, so their click handlers decide what happens to the
    // dialog. Save sets mrOk itself, once everything has been stored.
    Save = AddButton("Save", mrNone);
    Save->setObjectName("Save");
    QObject::connect(Save, &QPushButton::clicked, this, [this] { SaveClick(); });
    Cancel = AddButton("Cancel", mrCancel);
    Cancel->setObjectName("Cancel");
    OpenButton = AddButton("Open", mrNone);
    OpenButton->setObjectName("Open");
    QObject::connect(OpenButton, &QPushButton::clicked, this, [this] { OpenClick(); });
    SaveAs = AddButton("Save As...", mrNone);
    SaveAs->setObjectName("SaveAs");
    QObject::connect(SaveAs, &QPushButton::clicked, this, [this] { SaveAsClick(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OpenButton);
    buttons->addStretch();
    buttons->addWidget(Save);
    buttons->addWidget(SaveAs);
    buttons->addWidget(Cancel);
    all->addLayout(buttons);
  }

  // Takes a fresh working copy of the fabric record and fills every control from it. Nothing typed
  // reaches FabricRec before StoreAll, so Cancel drops unsaved edits. The memcpy has to come
  // first, because everything below reads from the copy.
  void Open() {
    std::memcpy(copy, FabricRec, FabricRecSize);
    bool cutter = IsCutter();
    PageControl->setTabVisible(CutterPage, cutter);
    for (QWidget* w : {knifeLift, KnifeSpeed, KnifeDelay})
      ShowWithLabel(this, w, cutter);
    ShowWithLabel(this, knifeUpDelay, DebugOn());
    accel[ShownAccelIndex(copy)]->setChecked(true);
    stoprate[ShownStopRate(copy)]->setChecked(true);
    bounceDown->setChecked(BounceDown.get(copy) != 0);
    bounceUp->setChecked(BounceUp.get(copy) != 0);
    warnCutting->setChecked(WarnBeforeCutting.get(copy) != 0);
    // Partial cutting has no flag of its own in the record: a plot length other than zero means
    // ticked. StoreToCopy writes zero for an unticked box to match.
    PartialCutting->setChecked(PlotSectionLength.get(copy) != 0);
    radiusCompensate->setChecked(RadiusCompensation.get(copy) != 0);
    radiusCompensate->setVisible(IsPicMachine());
    ShowBounce();
    ShowPartial();
    int page = lastPage;
    // The remembered page can be the cutter page while the present machine has none. Its tab is
    // hidden then, so the speed page is shown instead.
    if (!cutter && page == CutterPage) page = SpeedPage;
    PageControl->setCurrentIndex(page);
    Memo1->setPlainText(QString::fromLatin1(FabricCommentText(copy).c_str()));
    Load();
    // The dialog object is reused, so marks left by typing in an earlier run are cleared before
    // the edits are filled again.
    for (QLineEdit* e : Edits())
      e->setModified(false);
    // Both flags go through every Sync helper and must be true before a pass starts, as StoreAll
    // also arranges.
    untouched = true;
    valid = true;
    Sync(true);
    SetDialogFont(this);
  }

  void FocusFirst() {
    int page = PageControl->currentIndex();
    // Picks the first editable field of whichever page is in front.
    FocusEdit(this, page == GeneralPage ? frameLength : page == SpeedPage ? MoveSpeed : CuspAngle);
  }

  // Reads the working copy into v, turning stored forms into the ones shown. StoreToCopy has to
  // reverse each conversion made here.
  void Load() {
    // The leading :: is needed where an edit of this class has the same name as the record field;
    // without it the name would mean the QLineEdit.
    v.moveSpeed = ::MoveSpeed.get(copy);
    v.penSpeed = ::PenSpeed.get(copy);
    v.knifeSpeed = RotarySpeed.get(copy);
    v.penDelay = ::PenDelay.get(copy);
    v.knifeDelay = RotaryDelay.get(copy);
    v.bounceDown = BounceDownValue.get(copy);
    v.bounceUp = BounceUpValue.get(copy);
    v.knifeUpDelay = Fabric1164.get(copy);
    v.horizGap = Fabric1078.get(copy);
    // The record holds the frame length as a fraction of the table length. A factor of 0.5 on a
    // table of 3000 shows 1500, and StoreToCopy divides 1500 by 3000 again.
    v.frameLength = FrameFactor.get(copy) * TableLength.get();
    v.penLift = ::PenLift.get(copy);
    v.edgeShift = EdgeShift.get(copy);
    v.plotLength = PlotSectionLength.get(copy);
    v.cutLength = CutSectionLength.get(copy);
    v.startUnder = RotaryStartUnder.get(copy);
    v.endUnder = RotaryEndUnder.get(copy);
    v.knifeLift = RotaryKnifeLift.get(copy);
    v.envelopeGap = PanelGap.get(copy);
    // The stored angle is 5 less than the one shown: a stored 3 appears as 8. The limits 0 to 20
    // in Sync apply to the shown value, so -5 to 15 is stored.
    v.cuspAngle = Fabric1147.get(copy) + 5;
    // Stored 1000 below the shown value, so the lowest entry of 45 is kept as -955.
    v.zHome = ZHomeAngle.get(copy) + 1000;
  }

  // Writes v and the state of the boxes, radios and memo into the working copy, not into
  // FabricRec. It relies on a Sync(false) just before it, so that v holds what the edits say.
  void StoreToCopy() {
    ::MoveSpeed.set(copy, v.moveSpeed);
    ::PenSpeed.set(copy, v.penSpeed);
    RotarySpeed.set(copy, v.knifeSpeed);
    ::PenDelay.set(copy, v.penDelay);
    RotaryDelay.set(copy, v.knifeDelay);
    BounceDownValue.set(copy, v.bounceDown);
    BounceUpValue.set(copy, v.bounceUp);
    Fabric1164.set(copy, v.knifeUpDelay);
    Fabric1078.set(copy, v.horizGap);
    FrameFactor.set(copy, v.frameLength / TableLength.get());
    ::PenLift.set(copy, v.penLift);
    EdgeShift.set(copy, v.edgeShift);
    // Zero stands for no partial cutting, so a ticked box with a length of 0 comes back unticked
    // at the next Open. The cut length is stored whether or not the box is ticked.
    PlotSectionLength.set(copy, PartialCutting->isChecked() ? v.plotLength : 0);
    CutSectionLength.set(copy, v.cutLength);
    RotaryStartUnder.set(copy, v.startUnder);
    RotaryEndUnder.set(copy, v.endUnder);
    RotaryKnifeLift.set(copy, v.knifeLift);
    PanelGap.set(copy, v.envelopeGap);
    Fabric1147.set(copy, v.cuspAngle - 5);
    ZHomeAngle.set(copy, v.zHome - 1000);
    // The five acceleration buttons go up in halves from 1.0, and the index is split into whole
    // steps and a half. Index 3, "2.5", gives step 1 and half 1; index 4, "3.0", gives step 2 and
    // half 0.
    int a = Checked(accel);
    AccelStep.set(copy, static_cast<uint16_t>(a / 2));
    AccelHalf.set(copy, static_cast<uint8_t>(a % 2));
    StopRate.set(copy, static_cast<uint16_t>(Checked(stoprate)));
    BounceDown.set(copy, bounceDown->isChecked());
    BounceUp.set(copy, bounceUp->isChecked());
    WarnBeforeCutting.set(copy, warnCutting->isChecked());
    // On a machine that hides this box the stored setting stays as it was. isHidden is asked
    // rather than isVisible, because isVisible is also false when the box merely lies on a page
    // that is not in front.
    if (!radiusCompensate->isHidden()) RadiusCompensation.set(copy, radiusCompensate->isChecked());
    // The comment is kept as Latin-1, which Open reads back the same way; characters outside that
    // set do not survive.
    SetFabricCommentText(copy, Memo1->toPlainText().toLatin1().toStdString());
  }

  // One table of fields and limits serves both directions: with show true the values of v go to
  // the edits, with show false the edits are read into v. The upper limit is passed before the
  // lower one.
  void Sync(bool show) {
    uint16_t lo = 0, hi = 0;
    GetSpeedLimits(lo, hi);
    double table = TableLength.get();
    // The frame may be from one hundredth of the table length up to all of it: 30 to 3000 on a
    // table of 3000.
    SyncLengthEdit(this, frameLength, show, untouched, valid, v.frameLength, 0, table, table / 100);
    double width = TableWidth.get();
    // The table width is for display only. It comes from a local variable and is skipped when
    // edits are read, so nothing here can change it.
    if (show) SyncLengthEdit(this, TableY, true, untouched, valid, width, 0, 1e9, 0);
    SyncWordEdit(this, MoveSpeed, show, untouched, valid, v.moveSpeed, hi, lo);
    SyncWordEdit(this, PenSpeed, show, untouched, valid, v.penSpeed, hi, lo);
    SyncWordEdit(this, KnifeSpeed, show, untouched, valid, v.knifeSpeed, hi, lo);
    SyncWordEdit(this, PenDelay, show, untouched, valid, v.penDelay, 4000, 0);
    SyncWordEdit(this, KnifeDelay, show, untouched, valid, v.knifeDelay, 4000, 0);
    SyncWordEdit(this, knifeUpDelay, show, untouched, valid, v.knifeUpDelay, 4000, 0);
    SyncLengthEdit(this, horizGap, show, untouched, valid, v.horizGap, 0, 1000, 0);
    SyncLengthEdit(this, PenLift, show, untouched, valid, v.penLift, 0, 1000, -10);
    SyncLengthEdit(this, edgeshift, show, untouched, valid, v.edgeShift, 0, 1000, 0);
    SyncLengthEdit(this, PlotLength, show, untouched, valid, v.plotLength, 0, 100000, 0);
    SyncLengthEdit(this, CutLength, show, untouched, valid, v.cutLength, 0, 100000, 0);
    SyncLengthEdit(this, StartUnder, show, untouched, valid, v.startUnder, 0, 100, -20);
    SyncLengthEdit(this, EndUnder, show, untouched, valid, v.endUnder, 0, 100, -20);
    SyncLengthEdit(this, knifeLift, show, untouched, valid, v.knifeLift, 0, 1000, -10);
    SyncLengthEdit(this, EnvelopeGap, show, untouched, valid, v.envelopeGap, 0, 1000, 0);
    SyncWordEdit(this, cutbounceDown, show, untouched, valid, v.bounceDown, 200, 0);
    SyncWordEdit(this, cutBounceUp, show, untouched, valid, v.bounceUp, 200, 0);
    SyncUnitEdit(this, CuspAngle, show, untouched, valid, v.cuspAngle, DegreeUnit, 20, 0);
    SyncUnitEdit(this, ZHome, show, untouched, valid, v.zHome, DegreeUnit, 1000000, 45);
  }

  // Reads the edits, and only when the pass leaves both flags true does it update FabricRec and
  // write the files. After a false from the test below, the record is unchanged; after a failed
  // write it already holds the new values.
  bool StoreAll() {
    untouched = true;
    valid = true;
    Sync(false);
    if (!untouched || !valid) return false;
    StoreToCopy();
    std::memcpy(FabricRec, copy, FabricRecSize);
    // A save that failed has said why; the dialog stays open with what was entered, so that
    // it can be saved elsewhere ("Save As...") or saved again once the cause is mended.
    bool fabricSaved = ReadWriteFabricFile(false);
    // Kept as a separate statement so that the preferences are written even when the fabric file
    // could not be.
    bool prefsSaved = ReadWritePrefsFile(false);
    return fabricSaved && prefsSaved;
  }
  void SaveClick() {
    if (StoreAll()) SetModalResult(mrOk);
  }
  // Another fabric file is read into the fabric record and shown.
  void OpenClick() {
    std::string path = AskFabricFileToOpen();
    if (path.empty()) return;
    // The name is set before the read because ReadWriteFabricFile takes only a direction, true for
    // reading and false for writing, and no path.
    FabricFileName.set(path);
    ReadWriteFabricFile(true);
    // Open copies the record anew, so entries not yet stored are replaced by the values of the
    // opened file.
    Open();
    FocusFirst();
  }
  // The values stored as by Save, under the new name, and the dialog stays.
  void SaveAsClick() {
    std::string path = AskFabricFileToSave();
    if (path.empty()) return;
    FabricFileName.set(path);
    StoreAll();
  }

  void ShowBounce() {
    cutbounceDown->setVisible(bounceDown->isChecked());
    cutBounceUp->setVisible(bounceUp->isChecked());
  }
  // Ticking a box moves the focus to the value it reveals. Unticking hides that edit, so the focus
  // goes to CuspAngle, which lies on the same page.
  void BounceClick(QCheckBox* box) {
    ShowBounce();
    QLineEdit* edit = box == bounceDown ? cutbounceDown : cutBounceUp;
    FocusEdit(this, box->isChecked() ? edit : CuspAngle);
  }
  void ShowPartial() {
    for (QWidget* w : {PlotLength, CutLength})
      ShowWithLabel(this, w, PartialCutting->isChecked());
  }

  // The edits that get the exit filter and have their modified mark cleared. TableY is left out
  // because it is read-only. A new edit belongs here as well as in Load, StoreToCopy and Sync.
  std::vector<QLineEdit*> Edits() const {
    return {frameLength, horizGap, EnvelopeGap,   PenLift,      edgeshift,  MoveSpeed, PenSpeed,
            KnifeSpeed,  PenDelay, KnifeDelay,    knifeUpDelay, CuspAngle,  ZHome,     knifeLift,
            StartUnder,  EndUnder, cutbounceDown, cutBounceUp,  PlotLength, CutLength};
  }

  QPlainTextEdit* Memo1;
  QTabWidget* PageControl;
  QLineEdit *frameLength, *TableY, *horizGap, *EnvelopeGap, *PenLift, *edgeshift, *MoveSpeed,
      *PenSpeed, *KnifeSpeed, *PenDelay, *KnifeDelay, *knifeUpDelay, *CuspAngle, *ZHome, *knifeLift,
      *StartUnder, *EndUnder, *cutbounceDown, *cutBounceUp, *PlotLength, *CutLength;
  QCheckBox *bounceDown, *bounceUp, *warnCutting, *PartialCutting, *radiusCompensate;
  std::vector<QRadioButton*> accel, stoprate;
  QPushButton *Save, *Cancel, *OpenButton, *SaveAs;
  // Working copy of FabricRec, the same size byte for byte, which the record fields read and write
  // through their get and set.
  uint8_t copy[FabricRecSize] = {};
  SpeedValues v;
  bool untouched = true;
  bool valid = true;
  // Static, so the page outlives a single run; the first run starts on the speed page.
  static inline int lastPage = SpeedPage;

protected:
  // The page is noted here and in hideEvent, so it is remembered both when the dialog ends with a
  // result and when it is merely hidden.
  void done(int r) override {
    lastPage = PageControl->currentIndex();
    platform::Form::done(r);
  }
  void hideEvent(QHideEvent* event) override {
    lastPage = PageControl->currentIndex();
    platform::Form::hideEvent(event);
  }
  // Arrow keys are first offered to the page in front for moving between its fields; a key not
  // used there gets the form's normal handling.
  void keyPressEvent(QKeyEvent* event) override {
    if (!MoveFocusByArrowKey(this, PageControl->currentWidget(), event))
      platform::Form::keyPressEvent(event);
  }

private:
  // Gives the index of the pressed button, or 0 when none is pressed, which amounts to the first
  // choice of the group.
  static int Checked(const std::vector<QRadioButton*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i]->isChecked()) return static_cast<int>(i);
    return 0;
  }
};

} // namespace

// The form is built at the first call and kept for later ones, so Open must refill it each time
// before it is shown. The result is true only after a complete Save. Cancel gives false even if
// Open or Save As has already changed the fabric record.
bool RunSpeedDialog() {
  static TspeedDia* form = new TspeedDia;
  form->Open();
  form->FocusFirst();
  return form->ShowModal() == mrOk;
}
