// The "Dorava" and "Plan" dialogs.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "dorava/DimDiaForms.h"
#include "dorava/DoravaDimDia.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"

using platform::mrOk;

namespace {

constexpr double MaxLength = 100000;
constexpr int DegreeUnit = 7;

// Edits one length, the plan side, in a number of its own. The record behind R is only read here,
// for the field's upper limit; ShowPlanSide does the scaling after OK.
class TDoravaPlanDia : public TSailDia {
public:
  TDoravaPlanDia() : TSailDia("Plan") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    PlanSide = NewEditRow(this, grid, 0, "plan side length", "PlanSide");
    AddOkCancelOnly(this, all);
    connect(Ok, &QPushButton::clicked, this, [this] {
      // An OK that still had text to read back only takes it and leaves the dialog open; the next
      // OK closes it.
      if (SyncPlanSideEdit(false)) SetModalResult(mrOk);
    });
    WatchEdits({PlanSide}, [this](QLineEdit*) { SyncPlanSideEdit(false); });
  }

  bool SyncPlanSideEdit(bool show) {
    bool untouched = true, valid = true;
    SyncLengthEdit(this, PlanSide, show, untouched, valid, planSide, 0, DoravaPlanSideMax(*R), 1);
    return untouched;
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, PlanSide);
  }

  QLineEdit* PlanSide = nullptr;
  double planSide = 0;
  // Borrowed for one run of the dialog and null between runs. It must be set before the first
  // SyncPlanSideEdit, which reads through it.
  DoravaRecord* R = nullptr;
};

TDoravaPlanDia& PlanDia() {
  static TDoravaPlanDia* form = new TDoravaPlanDia; // created once and kept for the run
  return *form;
}

// Edits the copy W, so Cancel leaves the design alone. Fields reach W through SyncDoravaDimEdits
// when they are left or OK is clicked, and the Plan dialog scales the same W.
class TDoravaDimDia : public TSailDia {
public:
  TDoravaDimDia() : TSailDia("Dorava") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    EditHigh = NewEditRow(this, grid, 0, "High Apex", "EditHigh");
    EditLow = NewEditRow(this, grid, 1, "Low Apex", "EditLow");
    EditLeg = NewEditRow(this, grid, 2, "Leg Angle", "EditLeg");
    EditHeight = NewEditRow(this, grid, 3, "Height", "EditHeight");
    Plan = NewControl<QPushButton>("Plan", "Plan");
    Plan->setAutoDefault(false);
    Plan->hide();
    AddOkCancelOnly(this, all, Plan);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Plan, &QPushButton::clicked, this, [this] { PlanClick(); });
    WatchEdits(Edits(), [this](QLineEdit*) {
      if (!SyncDoravaDimEdits(false)) changed = true;
    });
  }

  // The form is kept between runs, so each opening takes a new copy and clears the marks of the
  // last one before the fields are filled.
  void Open() {
    Plan->show();
    W = DoravaDimCopy(Dorava);
    changed = false;
    for (QLineEdit* e : Edits())
      e->setModified(false);
    SyncDoravaDimEdits(true);
  }

  // True when no field was read back.
  bool SyncDoravaDimEdits(bool show) {
    bool untouched = true, valid = true;
    SyncLengthEdit(this, EditHigh, show, untouched, valid, W.HighApex, 0, MaxLength, 1);
    SyncLengthEdit(this, EditLow, show, untouched, valid, W.LowApex, 0, MaxLength, 1);
    double leg = W.LegAngle;
    bool legValid = true;
    SyncUnitEdit(this, EditLeg, show, untouched, legValid, leg, DegreeUnit, 189, 91);
    // The angle is judged in the local leg first, so W keeps its last accepted value while a
    // refused one is reported.
    std::string problem = show ? std::string() : DoravaLegAngleProblem(leg);
    if (problem.empty()) {
      W.LegAngle = leg;
    } else {
      ShowMsg(problem);
      // Show is true here: the refused text is replaced by the angle W still holds.
      SyncUnitEdit(this, EditLeg, true, untouched, legValid, W.LegAngle, DegreeUnit, 189, 91);
      EditLeg->setFocus();
      EditLeg->selectAll();
    }
    SyncFractionEdit(this, EditHeight, show, untouched, valid, W.Height, 0, 100, 1);
    return untouched;
  }

  void OkClick() {
    if (!SyncDoravaDimEdits(false)) {
      // What the first OK took is in the copy as much as what a left field took.
      changed = true;
      return;
    }
    // Reached only when every field is already in W. Apexes of 3000 high and 3500 low are refused
    // and the dialog stays open; two equal lengths pass.
    std::string problem = DoravaApexProblem(W);
    if (problem.empty()) {
      SetModalResult(mrOk);
      return;
    }
    InformationBox(problem);
  }

  void PlanClick() {
    platform::ScreenPoint m = platform::MousePos();
    // PlanDia returns the one form that ShowPlanSide also runs, so the place given here holds for
    // it.
    PlaceDialog(PlanDia(), m.x, m.y, 7);
    if (ShowPlanSide(W)) {
      changed = true;
      // The scaling changed both apex lengths in W behind the fields, which must show them before
      // they are next read.
      SyncDoravaDimEdits(true);
    }
    FocusEdit(this, lastEdit);
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, EditHigh);
  }

  // Both the watching of fields and the clearing of their modified marks go through this list, so
  // a new field has to be added here.
  std::vector<QLineEdit*> Edits() const { return {EditHigh, EditLow, EditLeg, EditHeight}; }

  QLineEdit *EditHigh, *EditLow, *EditLeg, *EditHeight;
  QPushButton* Plan;
  DoravaRecord W;
  bool changed = false;
};

} // namespace

// The limit depends on R, so R is set before the field is filled. R is scaled once, after OK, from
// the lengths it came with.
bool ShowPlanSide(DoravaRecord& R) {
  TDoravaPlanDia& form = PlanDia();
  form.R = &R;
  form.planSide = DoravaPlanSide(R);
  form.PlanSide->setModified(false);
  form.SyncPlanSideEdit(true);
  bool ok = form.RunModal() == mrOk;
  form.R = nullptr;
  if (!ok) return false;
  SetDoravaPlanSide(R, form.planSide);
  return true;
}

bool ShowDoravaDimensions() {
  static TDoravaDimDia* form = new TDoravaDimDia; // created once and kept for the run
  form->Open();
  if (form->RunModal() != mrOk) return false;
  // A changed dimension or a hypar turned into a gore is a change of the design, which the
  // close must ask to save.
  if (form->changed || Dorava.ShapeKind != DoravaGore) DoravaStatus.modified = 1;
  // Replaced only after the ShapeKind test above: W is always a gore, so a later test could not
  // tell that the design had been a hypar.
  Dorava = form->W;
  if (form->changed) PanelLayout.status.modified = 1;
  return true;
}
