// The tent's layout choice ("Panel"), its "Turnovers" dialog, and its controls of the shared
// "Vertical middle" dialog.
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <initializer_list>

#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "dorava/DimDiaForms.h"
#include "layout/DesignPanel.h"
#include "layout/RadialForms.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "tent/TentLayout.h"
#include "tent/TentPanels.h"

using platform::mrOk;

namespace {

// Upper limit handed to all four turnover edits, with 0 as the lower.
constexpr double MaxTentTurnover = 1000;

class TTentPan : public TSailDia {
public:
  TTentPan() : TSailDia("Panel") {
    auto* all = new QVBoxLayout(this);
    auto* box = new QGroupBox("layout", this);
    box->setObjectName("Layout");
    auto* rows = new QVBoxLayout(box);
    CrossCut = new QRadioButton("Cross-cut", box);
    CrossCut->setObjectName("CrossCut");
    Radial = new QRadioButton("Radial", box);
    Radial->setObjectName("Radial");
    rows->addWidget(CrossCut);
    rows->addWidget(Radial);
    all->addWidget(box);
    AddOkCancelOnly(this, all);
    Ok->setDefault(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(Ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  }
  QRadioButton *CrossCut, *Radial;
};

// Works on its own copy, W, which RunTentTurnoverDialog loads before the form opens and takes back
// only on OK, so Cancel leaves the caller's widths alone.
class TTurnoverD : public TSailDia {
public:
  TTurnoverD() : TSailDia("Turnovers") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    leechOut = NewEditRow(this, grid, 0, "leech", "leechOut");
    luffOut = NewEditRow(this, grid, 1, "luff", "luffOut");
    footOut = NewEditRow(this, grid, 2, "foot", "footOut");
    headOut = NewEditRow(this, grid, 3, "head", "headOut");
    AddOkCancelOnly(this, all);
    Ok->setDefault(true);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // OK closes the form only if no edit had a pending change. Otherwise this click just takes the
    // edits in and records the change, and the form stays open for a further click.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckTentTurnoverEdits(false))
        SetModalResult(mrOk);
      else
        changed = true;
    });
    WatchEdits({leechOut, luffOut, footOut, headOut}, [this](QLineEdit*) {
      if (!CheckTentTurnoverEdits(false)) changed = true;
    });
  }

  // True only when no edit had a pending change.
  bool CheckTentTurnoverEdits(bool show) {
    // Starts true and is passed through all four calls, so one pending edit is enough to make the
    // answer false.
    bool untouched = true, valid = true;
    SyncLengthEdit(this, leechOut, show, untouched, valid, W.leechOuter, 0, MaxTentTurnover, 0);
    SyncLengthEdit(this, luffOut, show, untouched, valid, W.luffOuter, 0, MaxTentTurnover, 0);
    SyncLengthEdit(this, footOut, show, untouched, valid, W.footOuter, 0, MaxTentTurnover, 0);
    SyncLengthEdit(this, headOut, show, untouched, valid, W.headOuter, 0, MaxTentTurnover, 0);
    return untouched;
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, leechOut);
  }

  QLineEdit *leechOut, *luffOut, *footOut, *headOut;
  TurnoverSettings W;
  // Set as soon as a pending edit is met and cleared only when the next run starts, so typing a
  // width back to its old value still counts as a change.
  bool changed = false;
};

// Both dialogs stand in the middle of the screen, not at the mouse.
int RunCentred(TSailDia& form) {
  SetDialogFont(&form);
  PlaceDialog(form, 0, 0, 8);
  return form.ShowModal();
}

} // namespace

bool RunTentPanDialog(bool& radial) {
  static TTentPan* form = new TTentPan; // created once and kept for the run
  // Both buttons share one parent, so Qt keeps them exclusive and refuses to uncheck the checked
  // one directly. If Radial is still checked from the last run and radial is now false, this call
  // does nothing and the next one clears it by checking CrossCut.
  form->Radial->setChecked(radial);
  form->CrossCut->setChecked(!radial);
  if (RunCentred(*form) != mrOk) return false;
  radial = form->Radial->isChecked();
  return true;
}

bool RunTentTurnoverDialog(TurnoverSettings& copy, bool& changed) {
  static TTurnoverD* form = new TTurnoverD; // created once and kept for the run
  form->W = copy;
  form->changed = false;
  // The form outlives a run, so modified marks left by a cancelled one are cleared before the
  // edits are filled from W; W must be loaded by then.
  for (QLineEdit* e : {form->leechOut, form->luffOut, form->footOut, form->headOut})
    e->setModified(false);
  form->CheckTentTurnoverEdits(true);
  if (RunCentred(*form) != mrOk) return false;
  copy = form->W;
  changed = form->changed;
  return true;
}

void TentShowVertMidControls() {
  TVertMidDia& f = VertMidDia();
  // The shared arrangement of the controls comes first, because the tent's choices below adjust
  // its result.
  f.ShowControls();
  // One side: its number, ratio and reduce edit; the second side shows only where the seams
  // start and finish.
  for (QWidget* w : std::initializer_list<QWidget*>{f.spikes, f.LabelLowerNumber, f.EditLowerNumber,
                                                    f.LabelLowerRatio, f.EditLowerRatio,
                                                    f.UpperLeech, f.UpperLuff, f.EditLowerReduce})
    w->setVisible(false);
  f.EditReduce->setVisible(f.Reduce->isChecked());
  f.ShapeBoth->setVisible(true);
}
