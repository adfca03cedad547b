// The plotter info dialog.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "plotting/PlotterInfo.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr int PlainNumber = 8;
// A lower bound just above zero, handed to the edits for both scales and the table length.
constexpr double MinValue = 0.00001;
constexpr double MaxScale = 1000;
constexpr double MaxTableLength = 64000;

// The plotter info dialog of the file outputs: scales, table length and the AAMA layout.
class TDXFDia : public platform::Form {
public:
  TDXFDia() {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    grid->addWidget(new QLabel("X scale", this), 0, 0);
    XScaleEdit = NewEdit(grid, 0, "XScale");
    grid->addWidget(new QLabel("Y scale", this), 1, 0);
    YScaleEdit = NewEdit(grid, 1, "YScale");
    TableLengthLabel = new QLabel("Table Length", this);
    grid->addWidget(TableLengthLabel, 2, 0);
    TableLengthEdit = NewEdit(grid, 2, "TableLength");
    AAMA = new QCheckBox("AAMA", this);
    AAMA->setObjectName("AAMA");
    all->addWidget(AAMA);
    PlotSelected = new QCheckBox("Plot Selected", this);
    PlotSelected->setObjectName("PlotSelected");
    all->addWidget(PlotSelected);
    // Leaving any of the three edits reads all of them back through Sync.
    auto* exits = NewEditExitFilter(this, [this] { Sync(false); });
    for (QLineEdit* e : {XScaleEdit, YScaleEdit, TableLengthEdit})
      e->installEventFilter(exits);

    // Ok carries no modal result of its own, so a click closes the dialog only when OkClick
    // accepts the values.
    Ok = AddButton("Ok", mrNone);
    Ok->setObjectName("Ok");
    Ok->setDefault(true);
    QObject::connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    // Off the form: it is there for Escape.
    Default = AddButton("default", mrCancel);
    Default->setObjectName("default");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    all->addLayout(buttons);
    Default->setGeometry(-200, -200, 75, 25);
  }

  // Reloads the values from the preferences, because the one form is reused and may still hold
  // those of a cancelled showing. The Plot Selected tick is not reset, so it carries over.
  void Open(int type) {
    const MachineKind kind = MachineKindOf(type);
    setWindowTitle(QString::fromStdString(PlotterInfoCaption(type)));
    // Remembered for Store, which must not write the AAMA setting for a machine whose box was
    // hidden.
    aamaShown = kind == MachineKind::DxfCutter;
    AAMA->setVisible(aamaShown);
    AAMA->setChecked(AamaOutput.get() != 0);
    PlotSelected->setVisible(DebugOn());
    bool tableShown = IsVerarovMachine(kind);
    TableLengthLabel->setVisible(tableShown);
    TableLengthEdit->setVisible(tableShown);
    xScale = OutputXScale.get();
    yScale = OutputYScale.get();
    tableLength = OutputTableLength.get();
    for (QLineEdit* e : {XScaleEdit, YScaleEdit, TableLengthEdit})
      e->setModified(false);
    Sync(true);
    SetDialogFont(this);
  }

  // With show true the values go into the edits, with false the edits are read back. The two flags
  // are members, so a reading on focus exit and one from OkClick share them.
  void Sync(bool show) {
    SyncUnitEdit(this, XScaleEdit, show, untouched, valid, xScale, PlainNumber, MaxScale, MinValue);
    SyncUnitEdit(this, YScaleEdit, show, untouched, valid, yScale, PlainNumber, MaxScale, MinValue);
    SyncLengthEdit(this, TableLengthEdit, show, untouched, valid, tableLength, 0, MaxTableLength,
                   MinValue);
  }

  void OkClick() {
    // Earlier focus exits may have cleared the flags, so they are raised again before this
    // reading. If either falls, the dialog stays open.
    untouched = true;
    valid = true;
    Sync(false);
    if (untouched && valid) SetModalResult(mrOk);
  }

  // Called only after Ok; until then edits change just the form's copies, so cancelling leaves the
  // preferences as they were.
  void Store() {
    OutputXScale.set(xScale);
    OutputYScale.set(yScale);
    OutputTableLength.set(tableLength);
    if (aamaShown) AamaOutput.set(AAMA->isChecked() ? 1 : 0);
  }

  QLineEdit *XScaleEdit, *YScaleEdit, *TableLengthEdit;
  QLabel* TableLengthLabel;
  QCheckBox *AAMA, *PlotSelected;
  QPushButton *Ok, *Default;
  double xScale = 1, yScale = 1, tableLength = 0;
  bool aamaShown = false;
  bool untouched = true;
  bool valid = true;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
  }

private:
  QLineEdit* NewEdit(QGridLayout* grid, int row, const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    grid->addWidget(e, row, 1);
    return e;
  }
};

// Built on first use and kept from then on, so the tick can still be read after the dialog closes.
TDXFDia* Form() {
  static TDXFDia* form = new TDXFDia;
  return form;
}

} // namespace

bool ShowPlotterInfo(int machineType) {
  TDXFDia* form = Form();
  form->Open(machineType);
  FocusEdit(form, form->XScaleEdit);
  bool ok = form->ShowModal() == mrOk;
  if (ok) form->Store();
  return ok;
}

bool PlotterInfoPlotSelected() {
  // DebugOn is tested first: with diagnostics off the answer is false, whatever tick remains, and
  // no form is built just to ask.
  return DebugOn() && Form()->PlotSelected->isChecked();
}
