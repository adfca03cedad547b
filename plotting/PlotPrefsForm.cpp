// The plotting preferences dialog.
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "platform/ui/Form.h"
#include "plotting/PlotPrefs.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Upper limits for the length edits, in millimetres like the fields they guard.
constexpr double MaxOutwardDistance = 500;
constexpr double MaxCheckLength = 1000000;

// The "plotting preferences" dialog.
class Tplotpref : public platform::Form {
public:
  // Builds the widgets and connections once and leaves the values to Open. A box made through Box
  // is also bound to its preference field, so Open and Store handle it without naming it.
  Tplotpref() {
    setWindowTitle("plotting preferences");
    auto* all = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    all->addLayout(columns);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    Optimise = Box(left, "Optimise", "optimise plotting", OptimisePlotting);
    smooth = Box(left, "smooth", "smooth curves", SmoothCurves);
    complete = Box(left, "complete", "plot complete panels only", CompletePanelsOnly);
    individual = Box(left, "individual", IndividualCaption, PlotIndividually);
    current = Box(left, "current", "current reduce", CurrentReduce);
    plotText = Box(left, "plotText", "text", PlotTextFlag);
    internal = Box(left, "internal", "internal lines", PlotInternalLines);
    seams = Box(left, "seams", "seam lines", PlotSeamLines);
    homeOffY = Box(left, "homeOffY", "home off fabric", HomeOffFabric);
    endOfTable = Box(left, "endOfTable", "start plotting from end of table", StartAtTableEnd);
    backup = Box(left, "backup", "save backup plot : \"BackupPlot.plt\"", BackupPlot);
    PanelInPanel = Box(left, "PanelInPanel", "allow panels inside other panels", PanelsInPanels);
    // The leading :: is needed: inside the class the plain name means the check box member, which
    // hides the preference field of the same name.
    CutInternalFirst = Box(left, "CutInternalFirst", CutInternalFirstCaption, ::CutInternalFirst);
    EliminateDoubleCut =
        Box(left, "EliminateDoubleCut", EliminateDoubleCutCaption, ::EliminateDoubleCut);

    auto* numbering = new QGroupBox("panel numbering", this);
    auto* nl = new QVBoxLayout(numbering);
    NumSeams = Box(nl, "NumSeams", "number all panels that have seams", NumberSeamedPanels);
    NumNoSeams =
        Box(nl, "NumNoSeams", "number all panels that don't have seams", NumberUnseamedPanels);
    NumMove =
        Box(nl, "NumMove", "move numbers to prevent clipping at fabric edge", MoveNumbersInside);
    NumCorner = Box(nl, "NumCorner", "number in corner of panels", NumberInCorner);
    auto* sizes = new QGroupBox("size", numbering);
    sizes->setObjectName("numsize");
    auto* sl = new QHBoxLayout(sizes);
    // Both buttons have the same parent, so Qt makes them exclude each other. Index 0 is 5mm and
    // index 1 is 10mm, which is also the value Store writes.
    for (int i = 0; i < 2; ++i) {
      numsize[i] = new QRadioButton(i == 0 ? "5mm" : "10mm", sizes);
      numsize[i]->setObjectName(QString("numsize%1").arg(i));
      sl->addWidget(numsize[i]);
    }
    nl->addWidget(sizes);
    right->addWidget(numbering);

    auto* grid = new QGridLayout;
    right->addLayout(grid);
    int row = 0;
    // This box and the check marks box share a grid row with an edit, so they are not made through
    // Box. They are therefore missing from the bound list, and Open and Store must treat them by
    // name.
    outward = new QCheckBox("outward plotting", this);
    outward->setObjectName("outward");
    grid->addWidget(outward, row, 0);
    outwardDist = Edit(grid, row++, 1, "outwardDist");
    checkmarks = new QCheckBox("check marks", this);
    checkmarks->setObjectName("checkmarks");
    grid->addWidget(checkmarks, row, 0);
    checkNum = Edit(grid, row++, 1, "checkNum");
    overLabel = new QLabel("on sides over", this);
    grid->addWidget(overLabel, row, 0);
    over = Edit(grid, row++, 1, "over");
    minCheckLabel = new QLabel("minimum spacing", this);
    grid->addWidget(minCheckLabel, row, 0);
    minCheck = Edit(grid, row++, 1, "minCheck");
    grid->addWidget(new QLabel("park x", this), row, 0);
    parkX = Edit(grid, row++, 1, "parkX");
    grid->addWidget(new QLabel("park y", this), row, 0);
    parkY = Edit(grid, row++, 1, "parkY");
    PercentButton = new QPushButton(this);
    PercentButton->setObjectName("PercentButton");
    grid->addWidget(PercentButton, row++, 1);
    right->addStretch();

    // The handlers hang on clicked, which Qt does not emit for setChecked. Filling the boxes in
    // Open or putting a refused tick back therefore does not run them again.
    QObject::connect(outward, &QCheckBox::clicked, this, [this] { outwardClick(); });
    QObject::connect(checkmarks, &QCheckBox::clicked, this, [this] { checkmarksClick(); });
    QObject::connect(PercentButton, &QPushButton::clicked, this, [this] { PercentButtonClick(); });
    QObject::connect(CutInternalFirst, &QCheckBox::clicked, this,
                     [this] { CutInternalFirstClick(); });
    QObject::connect(individual, &QCheckBox::clicked, this, [this] { individualClick(); });
    auto* exits = NewEditExitFilter(this, [this] { Sync(false); });
    for (QLineEdit* e : Edits())
      e->installEventFilter(exits);

    // OK gets no closing result here: OkClick sets mrOk itself once the edits have passed.
    AddOkCancelRow(all, OK, Cancel, mrNone);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  }

  // Refills the whole form from the preferences. The form object is reused, so without this the
  // ticks and numbers of a cancelled session would still be there the next time.
  void Open() {
    for (const Bound& b : bound)
      b.box->setChecked(b.field.get() != 0);
    outward->setChecked(OutwardPlotting.get() != 0);
    checkmarks->setChecked(CheckMarks.get() != 0);
    numsize[NumberSize.get() == 1 ? 1 : 0]->setChecked(true);
    // On other machines the box is only hidden. It stays bound, so Store writes back the value
    // that Open loaded.
    current->setVisible(CurrentMachine() == MachineKind::PlotterMkII);
    LoadPlotPrefNumbers(numbers);
    for (QLineEdit* e : Edits())
      e->setModified(false);
    PercentButton->setText(QString::fromStdString(CurrentUnitSuffix()));
    // Shows the edits from the numbers struct, so it has to come after LoadPlotPrefNumbers.
    Sync(true);
    ShowOutward(false);
    ShowCheckmarks(false);
    SetDialogFont(this);
  }

  // Writes everything back to the preferences, hidden fields included. It takes the numbers from
  // the struct and not from the edits, so a Sync(false) that passed must come first, as OkClick
  // sees to.
  void Store() {
    for (const Bound& b : bound)
      b.field.set(b.box->isChecked() ? 1 : 0);
    OutwardPlotting.set(outward->isChecked() ? 1 : 0);
    CheckMarks.set(checkmarks->isChecked() ? 1 : 0);
    NumberSize.set(numsize[1]->isChecked() ? 1 : 0);
    StorePlotPrefNumbers(numbers);
  }

  // One routine for both directions: with show set the edits are filled from the numbers struct,
  // otherwise they are read into it. The flags untouched and valid gather the outcome over all six
  // edits, and the limits stand here only.
  void Sync(bool show) {
    SyncLengthEdit(this, outwardDist, show, untouched, valid, numbers.outwardDistance, 0,
                   MaxOutwardDistance, 0);
    SyncWordEdit(this, checkNum, show, untouched, valid, numbers.checkCount, 30, 1);
    SyncLengthEdit(this, over, show, untouched, valid, numbers.checkMinSide, 0, MaxCheckLength, 0);
    SyncLengthEdit(this, minCheck, show, untouched, valid, numbers.checkMinimum, 0, MaxCheckLength,
                   0);
    // The park position is kept as a fraction of the table, so the table length and width go along
    // to relate it to a real distance.
    SyncFractionEdit(this, parkX, show, untouched, valid, numbers.parkX, TableLength.get(), 100, 0);
    SyncFractionEdit(this, parkY, show, untouched, valid, numbers.parkY, TableWidth.get(), 100, 0);
  }

  // Raises both flags before the pass, so that nothing left from an earlier edit counts. If any
  // edit lowers one of them the dialog stays open; the double cutting warning, in contrast, does
  // not hold it back.
  void OkClick() {
    untouched = true;
    valid = true;
    Sync(false);
    if (!untouched || !valid) return;
    std::string warning =
        DoubleCutWarning(EliminateDoubleCut->isChecked(), individual->isChecked());
    if (!warning.empty()) ShowMsg(warning);
    SetModalResult(mrOk);
  }

  // With focus set, the cursor goes to the edit just revealed, or to park x when it was hidden,
  // because park x is on show in either case. Open passes false, as the caller places the focus
  // itself.
  void ShowOutward(bool focus) {
    outwardDist->setVisible(outward->isChecked());
    if (focus) FocusEdit(this, outward->isChecked() ? outwardDist : parkX);
  }
  void outwardClick() { ShowOutward(true); }

  void ShowCheckmarks(bool focus) {
    bool on = checkmarks->isChecked();
    over->setVisible(on);
    checkNum->setVisible(on);
    overLabel->setVisible(on);
    // The minimum spacing shows only in debug mode, but its value is still synced and stored when
    // hidden.
    minCheck->setVisible(on && DebugOn());
    minCheckLabel->setVisible(on && DebugOn());
    if (focus) FocusEdit(this, on ? checkNum : parkX);
  }
  void checkmarksClick() { ShowCheckmarks(true); }

  // The choice of unit is written to its preference at once and not held for OK, so Cancel does
  // not bring the former unit back. Sync(true) then shows the same numbers again in the new unit.
  void PercentButtonClick() {
    PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
    PercentButton->setText(QString::fromStdString(CurrentUnitSuffix()));
    Sync(true);
  }

  // The box has already changed when clicked arrives, so the rule is tested on the new state and a
  // refusal takes the tick away again.
  void CutInternalFirstClick() {
    if (!isVisible()) return;
    std::string refusal =
        CutInternalFirstRefusal(CutInternalFirst->isChecked(), individual->isChecked());
    if (refusal.empty()) return;
    ShowMsg(refusal);
    CutInternalFirst->setChecked(false);
  }

  // The counterpart of CutInternalFirstClick. Only unticking can be refused here, so putting the
  // box back means ticking it. The rule does not apply while the other box is hidden.
  void individualClick() {
    if (!isVisible() || !CutInternalFirst->isVisible()) return;
    std::string refusal = IndividualRefusal(individual->isChecked(), CutInternalFirst->isChecked());
    if (refusal.empty()) return;
    ShowMsg(refusal);
    individual->setChecked(true);
  }

  // The edits that get the exit filter and have their modified mark cleared. A new number edit has
  // to be added here as well as in Sync.
  std::vector<QLineEdit*> Edits() const {
    return {outwardDist, checkNum, over, minCheck, parkX, parkY};
  }

  QCheckBox *Optimise, *smooth, *complete, *individual, *current, *plotText, *internal, *seams,
      *NumSeams, *NumNoSeams, *NumMove, *NumCorner, *homeOffY, *endOfTable, *outward, *checkmarks,
      *backup, *PanelInPanel, *CutInternalFirst, *EliminateDoubleCut;
  QRadioButton* numsize[2];
  QLineEdit *outwardDist, *checkNum, *over, *minCheck, *parkX, *parkY;
  QLabel *overLabel, *minCheckLabel;
  QPushButton *PercentButton, *OK, *Cancel;
  // The working copy of the numbers. Only Store passes it on, so Cancel leaves the stored values
  // as they were.
  PlotPrefNumbers numbers;
  bool untouched = true;
  bool valid = true;

protected:
  // Arrow keys that move the focus are used up here; other keys go on to the form.
  void keyPressEvent(QKeyEvent* event) override {
    if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
  }

private:
  struct Bound {
    QCheckBox* box;
    prefs::ByteField field;
  };
  std::vector<Bound> bound;

  QCheckBox* Box(QLayout* into, const char* name, const char* caption, prefs::ByteField field) {
    auto* b = new QCheckBox(caption, this);
    b->setObjectName(name);
    into->addWidget(b);
    bound.push_back({b, field});
    return b;
  }
  QLineEdit* Edit(QGridLayout* grid, int row, int column, const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(e, row, column);
    return e;
  }
};

} // namespace

// The form is built at the first call and kept for later ones, so a QApplication must exist by
// then. Store runs only after OK.
bool RunPlotPrefDialog() {
  static Tplotpref* form = new Tplotpref;
  form->Open();
  FocusEdit(form, form->parkX);
  bool ok = form->ShowModal() == mrOk;
  if (ok) form->Store();
  return ok;
}
