// The "Evenly spaced battens" and "Backstay" dialogs.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "sail/BattenDias.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"

using platform::mrNone;
using platform::mrOk;

namespace {

// What both dialogs share: a column of labelled edits, each read back when it is left; OK
// closes only on valid entries.
class TwoEditDia : public TSailDia {
public:
  // Only the grid is placed here. A derived constructor adds its edits next and calls AddButtons
  // last.
  explicit TwoEditDia(const char* caption) : TSailDia(caption) {
    all = new QVBoxLayout(this);
    grid = new QGridLayout;
    all->addLayout(grid);
  }

  QLineEdit* AddEdit(const char* name, const char* caption, const char* labelName = nullptr) {
    // An empty QGridLayout already reports one row, so the first edit lands in row 1 and row 0
    // stays empty.
    int row = grid->rowCount();
    auto* label = new QLabel(caption, this);
    if (labelName) label->setObjectName(labelName);
    grid->addWidget(label, row, 0);
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(e, row, 1);
    edits.push_back(e);
    return e;
  }

  // To be called after the last AddEdit: the buttons go below the grid, and the edits gathered so
  // far are the ones that are watched.
  void AddButtons() {
    AddUnitsOkCancel(all);
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] {
      // Noted before Sync reads the entries. An OK straight after typing only takes the entry in
      // and leaves the dialog open, so the user sees what was made of it; it closes when nothing
      // newly typed is left and all is valid.
      bool typed = AnyTyped(edits);
      if (Sync(false) && !typed) SetModalResult(mrOk);
    });
    WatchEdits(edits, [this](QLineEdit*) { Sync(false); });
  }

  // The caller fills the working values first; Sync(true) then writes them into the edits, whose
  // marks from the last use are cleared.
  void Open(QLineEdit* first) {
    lastEdit = first;
    for (QLineEdit* e : edits)
      e->setModified(false);
    ShowUnitSuffix();
    Sync(true);
    FocusEdit(this, first);
  }

  // False when an entry was refused.
  virtual bool Sync(bool show) = 0;

  // The entries are read in the old unit before the switch and shown again after it; the other way
  // round, a typed 100 would be taken as 100 of the new unit.
  void UnitsClick() {
    Sync(false);
    ToggleUnits();
    Sync(true);
    FocusEdit(this, lastEdit);
  }

  QVBoxLayout* all;
  QGridLayout* grid;
  std::vector<QLineEdit*> edits;
};

class TIORDia : public TwoEditDia {
public:
  TIORDia() : TwoEditDia("Evenly spaced battens") {
    fullLength = new QCheckBox("full length", this);
    fullLength->setObjectName("fullLength");
    all->insertWidget(0, fullLength);
    EditNumber = AddEdit("EditNumber", "number of battens");
    EditE = AddEdit("EditE", "E", "labelE");
    labelE = findChild<QLabel*>("labelE");
    AddButtons();
  }

  // With show set the values go out to the edits, otherwise the edits are read into the values.
  // The limits are passed upper first, then lower.
  bool Sync(bool show) override {
    bool untouched = true, valid = true;
    SyncIntegerEdit(this, EditNumber, show, untouched, valid, count, 15, 1);
    // isVisibleTo asks whether the edit would show with its dialog. isVisible would be false here
    // when Open calls Sync, as the dialog is not on screen yet.
    if (EditE->isVisibleTo(this)) {
      // E may only be nudged here: a tenth either way of what it is when it is checked.
      double e = E;
      // From an E of 2000 the entry may lie between 1800 and 2200. Once 2200 is taken, the next
      // may go up to 2420.
      SyncLengthEdit(this, EditE, show, untouched, valid, E, Sail.dims[0], 1.1 * e, 0.9 * e);
    }
    return valid;
  }

  QCheckBox* fullLength;
  QLineEdit *EditNumber, *EditE;
  QLabel* labelE;
  // Working values: the caller's count and the sail change only on OK.
  int32_t count = 0;
  double E = 0;
};

class TbackStayDia : public TwoEditDia {
public:
  TbackStayDia() : TwoEditDia("Backstay") {
    EditHead = AddEdit("EditHead", "From front of head", "HeadLabel");
    HeadLabel = findChild<QLabel*>("HeadLabel");
    EditClew = AddEdit("EditClew", "From clew");
    AddButtons();
  }

  bool Sync(bool show) override {
    bool untouched = true, valid = true;
    SyncLengthEdit(this, EditHead, show, untouched, valid, fromHead, 0, 10000, 0);
    SyncLengthEdit(this, EditClew, show, untouched, valid, fromClew, 0, 10000, 0);
    return valid;
  }

  QLineEdit *EditHead, *EditClew;
  QLabel* HeadLabel;
  double fromHead = 0, fromClew = 0;
};

} // namespace

int RunEvenBattensDia(int32_t& count, bool& fullLength) {
  static TIORDia* form = new TIORDia; // created once and kept for the run
  form->count = count;
  form->E = Sail.dims[9];
  // For other sails E is hidden and Sync leaves it alone, so OK writes back the value read here.
  bool main = Sail.sailType == SailTypeMain;
  form->labelE->setVisible(main);
  form->EditE->setVisible(main);
  form->Open(form->EditNumber);
  if (form->RunModal() != mrOk) return 0;
  count = form->count;
  Sail.dims[9] = form->E;
  fullLength = form->fullLength->isChecked();
  return 1;
}

int RunBackstayDia() {
  static TbackStayDia* form = new TbackStayDia; // created once and kept for the run
  form->fromHead = Sail.backstayFromHead;
  form->fromClew = Sail.backstayFromClew;
  // Set at each run, because the form is kept while the sail's reference may change.
  form->HeadLabel->setText(Sail.roachFromBackOfHead ? "From back of head" : "From front of head");
  form->Open(form->EditHead);
  if (form->RunModal() != mrOk) return 0;
  Sail.backstayFromHead = form->fromHead;
  Sail.backstayFromClew = form->fromClew;
  return 1;
}
