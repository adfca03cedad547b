// The spinnaker's "Dimensions" and "girth" dialogs.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "spinnaker/SpinDimensDia.h"
#include "spinnaker/SpinFlatten.h"
#include "spinnaker/SpinModel.h"

using platform::mrOk;

namespace {

constexpr double MaxLength = 50000;
constexpr int DegreeUnit = 7;

// Edits of both dialogs: read back when left, remembered while focused.
QLineEdit* EditRow(TSailDia* form, QGridLayout* grid, int row, const char* name,
                   const char* caption) {
  // Without a caption column 0 stays free, and the caller puts a check box there as the field's
  // label.
  if (caption) grid->addWidget(new QLabel(caption, form), row, 0);
  return form->NewControl<QLineEdit>(name, {}, grid, row, 1);
}

// Edits the current spinnaker while it is open: fields are written to the record as they are read
// back, and the check box and sector buttons as they are clicked. The copies taken by Open are
// therefore what makes Cancel possible.
class TSDimensDia : public TSailDia {
public:
  TSDimensDia() : TSailDia("Dimensions") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    int row = 0;
    EditLuff = EditRow(this, grid, row++, "EditLuff", "Luff");
    EditHeadLuff = EditRow(this, grid, row++, "EditHeadLuff", "Head-Luff");
    EditMidGirth = EditRow(this, grid, row++, "EditMidGirth", "Mid. Girth");
    EditFootGirth = EditRow(this, grid, row++, "EditFootGirth", "Foot Girth");
    EditHeadEntry = EditRow(this, grid, row++, "EditHeadEntry", "Head Entry");
    EditFootEntry = EditRow(this, grid, row++, "EditFootEntry", "Foot Entry");
    EditHeadControl = EditRow(this, grid, row++, "EditHeadControl", "Head Control");
    EditFootControl = EditRow(this, grid, row++, "EditFootControl", "Foot Control");
    EditFootRotate = EditRow(this, grid, row++, "EditFootRotate", "Foot Rotation");
    EditHeadRotate = EditRow(this, grid, row++, "EditHeadRotate", "Head Rotation");
    LowerGirth = NewControl<QCheckBox>("LowerGirth", "Lower Girth", grid, row, 0);
    EditLowerGirth = EditRow(this, grid, row++, "EditLowerGirth", nullptr);

    auto* sectors = new QGroupBox("Chord Sectors", this);
    sectors->setObjectName("ChordSectors");
    auto* sectorRow = new QHBoxLayout(sectors);
    Sectors2 = new QRadioButton("2", sectors);
    Sectors2->setObjectName("ChordSectors2");
    Sectors3 = new QRadioButton("3", sectors);
    Sectors3->setObjectName("ChordSectors3");
    auto* group = new QButtonGroup(this);
    // The group makes the two buttons exclusive, so testing Sectors2 alone is enough to know the
    // choice.
    group->addButton(Sectors2);
    group->addButton(Sectors3);
    sectorRow->addWidget(Sectors2);
    sectorRow->addWidget(Sectors3);
    all->addWidget(sectors);

    Flatten = NewControl<QPushButton>("Flatten", "Flatten");
    // Keeps Enter from pressing Flatten when that button has the focus.
    Flatten->setAutoDefault(false);
    all->addWidget(Flatten);
    AddUnitsOkCancel(all);

    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Flatten, &QPushButton::clicked, this, [this] { FlattenClick(); });
    connect(LowerGirth, &QCheckBox::clicked, this, [this] { LowerGirthClick(); });
    connect(Sectors2, &QRadioButton::clicked, this, [this] { ChordSectorsClick(); });
    connect(Sectors3, &QRadioButton::clicked, this, [this] { ChordSectorsClick(); });
    WatchEdits(Edits(), [this](QLineEdit*) { ReadBackAndShow(); });
  }

  void Open() {
    // Both copies must be taken before anything can be clicked: Flatten may change the model state
    // as well as the record.
    snapshot = Spinnaker;
    stateSnapshot = SpinState;
    lastEdit = EditLuff;
    // The form is kept between runs, so marks from an earlier Cancel are cleared before fields are
    // read back.
    for (QLineEdit* e : Edits())
      e->setModified(false);
    // Setting a check from code does not emit clicked, so filling in the dialog does not run the
    // handlers that write to the record.
    LowerGirth->setChecked(Spinnaker.UseLowerGirth != 0);
    EditLowerGirth->setVisible(Spinnaker.UseLowerGirth != 0);
    (Spinnaker.ChordSectors ? Sectors2 : Sectors3)->setChecked(true);
    ShowUnitSuffix();
    CheckSpinDimEdits(1);
    FocusEdit(this, EditLuff);
  }

  void Restore() {
    RestoreSpinnaker(snapshot);
    // Last, so that the saved state wins over whatever restoring the record does to it. It
    // includes the modified mark, which returns to its earlier value too.
    SpinState = stateSnapshot;
  }

  // 1 shows every field from the record; 0 reads back the changed ones. True when nothing
  // was pending.
  bool CheckSpinDimEdits(int direction) {
    const bool show = direction == 1;
    // Shared by the calls below: a changed field clears `untouched`, and a pass covers all eleven
    // fields, so several typed values are taken together.
    bool untouched = true, valid = true;
    SpinnakerRecord& r = Spinnaker;
    auto length = [&](QLineEdit* e, double& v) {
      SyncLengthEdit(this, e, show, untouched, valid, v, 0, MaxLength, 1);
    };
    auto angle = [&](QLineEdit* e, double& v, double max, double min) {
      SyncUnitEdit(this, e, show, untouched, valid, v, DegreeUnit, max, min);
    };
    // Limits in percent of a stored fraction: the controls run from 0.10 to 0.90.
    auto percent = [&](QLineEdit* e, double& v) {
      SyncFractionEdit(this, e, show, untouched, valid, v, 0, 90, 10);
    };
    // Must come before the head-luff, which is a fraction of it and is converted with the luff as
    // reference.
    length(EditLuff, r.Luff);
    // The luff as this pass left it: a new luff and head-luff typed together are both taken.
    SyncFractionEdit(this, EditHeadLuff, show, untouched, valid, r.HeadLuff, r.Luff, 90, 10);
    length(EditMidGirth, r.MidGirth);
    length(EditFootGirth, r.FootGirth);
    angle(EditHeadEntry, r.HeadEntry, 180, 10);
    angle(EditFootEntry, r.FootEntry, 180, 10);
    percent(EditHeadControl, r.HeadControl);
    percent(EditFootControl, r.FootControl);
    // Rotation may go either way, unlike the entry angles, which run from 10 to 180 degrees.
    angle(EditFootRotate, r.FootRotate, 50, -50);
    angle(EditHeadRotate, r.HeadRotate, 50, -50);
    // Checked even while the field is hidden; its value stays in the record when the option is
    // off, ready to be shown again.
    length(EditLowerGirth, r.LowerGirth);
    return untouched;
  }

  // What follows from a value taken (the head-luff length from a new luff) shows at once.
  bool ReadBackAndShow() {
    if (CheckSpinDimEdits(0)) return true;
    // With a head-luff fraction of 0.4, changing the luff from 10000 to 12000 moves the head-luff
    // length from 4000 to 4800, though its own field was not typed in.
    CheckSpinDimEdits(1);
    return false;
  }

  void OkClick() {
    // A value still pending is taken and shown, and the dialog stays open, so that the user sees
    // what was accepted; the next OK closes it.
    if (ReadBackAndShow()) SetModalResult(mrOk);
  }

  void LowerGirthClick() {
    // Written at once rather than on OK; Cancel takes it back with the record.
    Spinnaker.UseLowerGirth = LowerGirth->isChecked() ? 1 : 0;
    EditLowerGirth->setVisible(Spinnaker.UseLowerGirth != 0);
    if (EditLowerGirth->isVisible()) FocusEdit(this, EditLowerGirth);
  }

  void ChordSectorsClick() {
    // Going to two sectors overwrites L2 in the three shapes, and going back to three does not
    // bring it back: L1 0.4 and L2 0.35 become 0.4 and 0.6 and stay so. Cancel does restore them.
    SetChordSectors(Spinnaker, Sectors2->isChecked() ? 1 : 0);
    FocusEdit(this, lastEdit);
  }

  void UnitsClick() {
    ToggleUnits();
    // The fields hold text in the old unit, so they are filled again from the record.
    CheckSpinDimEdits(1);
    FocusEdit(this, lastEdit);
  }

  void FlattenClick() {
    FitAndShowFlattened();
    FocusEdit(this, lastEdit);
  }

  // The one list used both to watch the fields and to clear their marks. A new field must be added
  // here and in CheckSpinDimEdits.
  std::vector<QLineEdit*> Edits() const {
    return {EditLuff,       EditHeadLuff,   EditMidGirth,    EditFootGirth,
            EditHeadEntry,  EditFootEntry,  EditHeadControl, EditFootControl,
            EditFootRotate, EditHeadRotate, EditLowerGirth};
  }

  QLineEdit *EditLuff, *EditHeadLuff, *EditMidGirth, *EditFootGirth, *EditHeadEntry, *EditFootEntry,
      *EditHeadControl, *EditFootControl, *EditFootRotate, *EditHeadRotate, *EditLowerGirth;
  QCheckBox* LowerGirth;
  QRadioButton *Sectors2, *Sectors3;
  QPushButton* Flatten;
  SpinnakerRecord snapshot;
  SpinModelState stateSnapshot;
};

// Works on its own copies of the three girth settings, unlike the Dimensions dialog. The spinnaker
// is not touched until RunSpinGirthDia stores them after OK, so Cancel has nothing to restore.
class TgirthDia : public TSailDia {
public:
  TgirthDia() : TSailDia("girth") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    editLeech = EditRow(this, grid, 0, "editLeech", "down leech");
    // Stands where the caption of the second row would be and shows or hides that row's field.
    downCentre = NewControl<QCheckBox>("downCentre", "down centre", grid, 1, 0);
    EditLuff = EditRow(this, grid, 1, "EditLuff", nullptr);
    AddUnitsOkCancel(all);
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] {
      // As in the other dialogs, a pending field is taken first and OK must be pressed again to
      // close.
      if (CheckSpinGirthEdits(0)) SetModalResult(mrOk);
    });
    connect(downCentre, &QCheckBox::clicked, this, [this] { downCentreClick(); });
    WatchEdits({editLeech, EditLuff}, [this](QLineEdit*) { CheckSpinGirthEdits(0); });
  }

  void Open(double leech, double centreLine) {
    // Copied afresh at each opening, since the kept form still holds the values of its last run,
    // cancelled or not.
    sameHeight = Spinnaker.girthMode;
    leechPos = Spinnaker.girthLeechPos;
    centrePos = Spinnaker.girthLuffPos;
    leechLength = leech;
    centreLineLength = centreLine;
    lastEdit = editLeech;
    editLeech->setModified(false);
    EditLuff->setModified(false);
    // The check box is the reverse of the stored mode: ticked means 0, a separate position down
    // the centre line.
    downCentre->setChecked(sameHeight == 0);
    EditLuff->setVisible(sameHeight == 0);
    ShowUnitSuffix();
    CheckSpinGirthEdits(1);
    FocusEdit(this, editLeech);
  }

  bool CheckSpinGirthEdits(int direction) {
    const bool show = direction == 1;
    bool untouched = true, valid = true;
    // Positions are fractions of the reference length, limited to 5 to 99.99 %: on a leech of
    // 12000 that is 600 to 11998.8.
    SyncFractionEdit(this, editLeech, show, untouched, valid, leechPos, leechLength, 99.99, 5);
    SyncFractionEdit(this, EditLuff, show, untouched, valid, centrePos, centreLineLength, 99.99, 5);
    return untouched;
  }

  void downCentreClick() {
    // The centre position is kept when its field is hidden, so ticking the box again shows the
    // same value.
    sameHeight = downCentre->isChecked() ? 0 : 1;
    EditLuff->setVisible(sameHeight == 0);
    // Focus must not go to a hidden field, so it falls back to the leech.
    FocusEdit(this, EditLuff->isVisible() ? EditLuff : editLeech);
  }

  void UnitsClick() {
    ToggleUnits();
    CheckSpinGirthEdits(1);
    FocusEdit(this, lastEdit);
  }

  QLineEdit *editLeech, *EditLuff;
  QCheckBox* downCentre;
  uint8_t sameHeight = 1;
  double leechPos = 0, centrePos = 0, leechLength = 0, centreLineLength = 0;
};

} // namespace

bool RunSpinDimensDia() {
  static TSDimensDia* form = new TSDimensDia; // created once and kept for the run
  form->Open();
  if (form->RunModal() != mrOk) {
    // Needed on Cancel because the dialog wrote straight into the record.
    form->Restore();
    return false;
  }
  // Set after OK even when no value differs from before; the dialog does not compare.
  SpinState.docStatus.modified = 1;
  return true;
}

bool RunSpinGirthDia(double leechLength, double centreLineLength) {
  static TgirthDia* form = new TgirthDia; // created once and kept for the run
  form->Open(leechLength, centreLineLength);
  if (form->RunModal() != mrOk) return false;
  // The form outlives its window, so its copies can still be read here after it has closed.
  Spinnaker.girthMode = form->sameHeight;
  Spinnaker.girthLeechPos = form->leechPos;
  Spinnaker.girthLuffPos = form->centrePos;
  SpinState.docStatus.modified = 1;
  return true;
}
