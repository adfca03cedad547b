// The "Turnovers" and "check" dialogs.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "dorava/DimDiaForms.h"
#include "dorava/DoravaModel.h"
#include "dorava/TurnFabricDia.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"

using platform::mrOk;

namespace {

// Two length edits over the doubles luff and leech. ShowDoravaTurnovers loads them before each run
// and copies them back only on OK, so the layout's settings stay untouched while the dialog is
// open.
class TTurnDia : public TSailDia {
public:
  TTurnDia() : TSailDia("Turnovers") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    // Both captions start empty because they depend on the shape kind, which can differ between
    // runs of the kept form; ShowDoravaTurnovers fills them in each time.
    Label1 = NewControl<QLabel>("Label1", {}, grid, 0, 0);
    EditLeft = NewControl<QLineEdit>("EditLeft", {}, grid, 0, 1);
    Label2 = NewControl<QLabel>("Label2", {}, grid, 1, 0);
    EditRight = NewControl<QLineEdit>("EditRight", {}, grid, 1, 1);
    AddOkCancelOnly(this, all);
    // OK closes only when the sync finds nothing to read back. With a typed 25 still unread, the
    // first click takes it and the dialog stays open; the next click closes it.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (SyncTurnoverEdits(false)) SetModalResult(mrOk);
    });
    WatchEdits({EditLeft, EditRight}, [this](QLineEdit*) { SyncTurnoverEdits(false); });
  }

  // True when no field was read back.
  bool SyncTurnoverEdits(bool show) {
    bool untouched = true, valid = true;
    SyncLengthEdit(this, EditLeft, show, untouched, valid, luff, 0, MaxDoravaTurnover, 0);
    SyncLengthEdit(this, EditRight, show, untouched, valid, leech, 0, MaxDoravaTurnover, 0);
    return untouched;
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, EditLeft);
  }

  QLabel *Label1, *Label2;
  QLineEdit *EditLeft, *EditRight;
  double luff = 0, leech = 0;
};

class TfabricDia : public TSailDia {
public:
  TfabricDia() : TSailDia("check") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    fabric = NewEditRow(this, grid, 0, "Fabric width", "fabric");
    seam = NewEditRow(this, grid, 1, "seamWidth", "seam");
    AddOkCancelOnly(this, all);
    // A click that reads a field back sets changed and leaves the dialog open. The flag has to
    // outlast that click, because the one that closes the dialog finds nothing left to read.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (SyncFabricEdits(false))
        SetModalResult(mrOk);
      else
        changed = true;
    });
    WatchEdits({fabric, seam}, [this](QLineEdit*) {
      if (!SyncFabricEdits(false)) changed = true;
    });
  }

  // True when no field was read back.
  bool SyncFabricEdits(bool show) {
    bool untouched = true, valid = true;
    // The lower limit comes last: a fabric width has to reach MinCheckFabricWidth, while a seam
    // width may be 0.
    SyncLengthEdit(this, fabric, show, untouched, valid, W.fabricWidth, 0, MaxCheckFabricWidth,
                   MinCheckFabricWidth);
    SyncLengthEdit(this, seam, show, untouched, valid, W.seamWidth, 0, MaxCheckSeamWidth, 0);
    return untouched;
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, fabric);
  }

  QLineEdit *fabric, *seam;
  PanelGroupRec W;
  bool changed = false;
};

} // namespace

bool ShowDoravaTurnovers() {
  static TTurnDia* form = new TTurnDia; // created once and kept for the run
  TurnoverSettings& t = PanelLayout.turnovers;
  form->luff = t.luffOuter;
  form->leech = t.leechOuter;
  const TurnoverCaptions c = TurnoverCaptionsFor(Dorava.ShapeKind);
  form->Label1->setText(c.luff);
  form->Label2->setText(c.leech);
  ColourLabel(form->Label1, LuffColour.get());
  ColourLabel(form->Label2, LeechColour.get());
  // The form outlives each run, so marks left by a cancelled run are cleared before the new values
  // are shown; a field still marked would count as typed.
  for (QLineEdit* e : {form->EditLeft, form->EditRight})
    e->setModified(false);
  form->SyncTurnoverEdits(true);
  if (form->RunModal() != mrOk) return false;
  t.luffOuter = form->luff;
  t.leechOuter = form->leech;
  return true;
}

bool ShowFabricCheck(PanelGroupRec& G) {
  static TfabricDia* form = new TfabricDia; // created once and kept for the run
  form->W = G;
  form->changed = false;
  for (QLineEdit* e : {form->fabric, form->seam})
    e->setModified(false);
  form->SyncFabricEdits(true);
  if (form->RunModal() != mrOk) return false;
  G = form->W;
  // The flag counts only after OK, so edits followed by Cancel do not mark the layout.
  if (form->changed) PanelLayout.status.modified = 1;
  return true;
}
