// The spinnaker's layout dialogs: "Layout", "horizontal", the two "Cross-cut" dialogs, and
// its rows of the "Turnovers" dialog and its "Panel Offsets" values.
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "layout/LayoutBuild.h"
#include "layout/LayoutFile.h"
#include "layout/LayoutForms.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelOffsetsForm.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "spinnaker/SpinLayoutForms.h"
#include "spinnaker/SpinLayoutOptions.h"
#include "spinnaker/SpinLayouts.h"
#include "spinnaker/SpinModel.h"

using platform::mrCancel;
using platform::mrOk;

namespace {

// The name identifies the edit and the caption is what the user reads beside it. The caption goes
// in column 0 and the edit in column 1, so callers number only the rows.
QLineEdit* LayoutEditRow(TSailDia* form, QGridLayout* grid, int row, const char* name,
                         const char* caption) {
  grid->addWidget(new QLabel(caption, form), row, 0);
  return form->NewControl<QLineEdit>(name, {}, grid, row, 1);
}

// A double click on any layout button is OK.
class DoubleClickOk final : public QObject {
public:
  // The form is also the QObject parent, so the filter is deleted with it and form_ stays valid
  // for the filter's life.
  explicit DoubleClickOk(platform::Form* form) : QObject(form), form_(form) {}

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      // The button is checked before the dialog ends so that Down() reports the one
      // double-clicked. Returning true keeps the event from the button itself.
      if (auto* b = qobject_cast<QToolButton*>(watched)) b->setChecked(true);
      form_->SetModalResult(mrOk);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

private:
  platform::Form* form_;
};

// The layout chooser works in indexes into SpinLayoutButtons, not in layout codes: Press takes an
// index and Down returns one, so the buttons must stay in the table's order.
class TPanelSelDia : public TSailDia {
public:
  TPanelSelDia() : TSailDia("Layout") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    auto* filter = new DoubleClickOk(this);
    for (int i = 0; i < SpinLayoutButtonCount; ++i) {
      const SpinLayoutButton& b = SpinLayoutButtons[i];
      // Five buttons make a row: index 7 lands in row 1, column 2.
      buttons[i] = NewSpeedButton(b.name, QString::number(b.code).toUtf8().constData(), b.hint,
                                  grid, i / 5, i % 5);
      // Only one button of the form can be down at a time, which is why Down() may stop at the
      // first it finds.
      buttons[i]->setAutoExclusive(true);
      buttons[i]->installEventFilter(filter);
    }
    Ok = NewControl<QPushButton>("OK", "OK");
    Cancel = NewControl<QPushButton>("Cancel", "Cancel");
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Ok);
    row->addWidget(Cancel);
    all->addLayout(row);
    connect(Ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(Cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  }

  // Qt does not let the checked button of an exclusive set be unchecked directly; the old one
  // comes up when the loop checks the new one.
  void Press(int button) {
    for (int i = 0; i < SpinLayoutButtonCount; ++i)
      buttons[i]->setChecked(i == button);
  }
  // Gives -1 when no button is down.
  int Down() const {
    for (int i = 0; i < SpinLayoutButtonCount; ++i)
      if (buttons[i]->isChecked()) return i;
    return -1;
  }

  QToolButton* buttons[SpinLayoutButtonCount] = {};
};

// The user edits work, a copy of the caller's values, which SpinForms::InterH fills before the run
// and copies back after OK. The checking method serves both ways: direction 1 shows work in the
// edits, 0 reads the edits into it.
class TSInterHDia : public TSailDia {
public:
  TSInterHDia() : TSailDia("horizontal") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    EditLuff = LayoutEditRow(this, grid, 0, "EditLuff", "luff");
    EditSeam = LayoutEditRow(this, grid, 1, "EditSeam", "seam");
    AddUnitsOkCancel(all);
    // The units change first, then the edits are shown again from work in the new unit, and the
    // focus returns to the edit last used.
    connect(Units, &QPushButton::clicked, this, [this] {
      ToggleUnits();
      CheckSinterHEdits(1);
      FocusEdit(this, lastEdit);
    });
    // OK closes the dialog only when the check finds the edits untouched. A check that takes up a
    // change sets changed and leaves the dialog open.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckSinterHEdits(0)) SetModalResult(mrOk);
    });
    WatchEdits({EditLuff, EditSeam}, [this](QLineEdit*) { CheckSinterHEdits(0); });
  }

  bool CheckSinterHEdits(int direction) {
    const bool show = direction == 1;
    bool untouched = true, valid = true;
    // The limits are fractions turned into percentages, the maximum first: a lowerLimit of 0.42
    // makes 42 the least the edit accepts.
    SyncFractionEdit(this, EditLuff, show, untouched, valid, work.luffPosition, Spinnaker.Luff,
                     SinterHMaxPosition * 100, lowerLimit * 100);
    SyncLengthEdit(this, EditSeam, show, untouched, valid, work.seamWidth, 0, SinterHMaxSeam, 0);
    if (!untouched) changed = true;
    return untouched;
  }

  QLineEdit *EditLuff, *EditSeam;
  SinterHValues work;
  // InterH sets this before each run, so the default holds only until the first opening.
  double lowerLimit = 0.1;
  bool changed = false;
};

// "Cross-cut" with the fabric and seam widths.
class TsCrossDia : public TSailDia {
public:
  TsCrossDia() : TSailDia("Cross-cut") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    EditFabric = LayoutEditRow(this, grid, 0, "EditFabric", "Fabric Width");
    EditSeam = LayoutEditRow(this, grid, 1, "EditSeam", "Seam Width");
    AddUnitsOkCancel(all);
    connect(Units, &QPushButton::clicked, this, [this] {
      ToggleUnits();
      CheckSpinFabricEdits(1);
      FocusEdit(this, lastEdit);
    });
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckSpinFabricEdits(0)) SetModalResult(mrOk);
    });
    WatchEdits({EditFabric, EditSeam}, [this](QLineEdit*) { CheckSpinFabricEdits(0); });
  }

  // Same two directions as in the "horizontal" dialog: 1 shows work, 0 reads the edits. The result
  // is true when no edit was touched, and that is what OK waits for.
  bool CheckSpinFabricEdits(int direction) {
    const bool show = direction == 1;
    bool untouched = true, valid = true;
    SyncLengthEdit(this, EditFabric, show, untouched, valid, work.fabricWidth, 0, SpinFabricMax,
                   SpinFabricMin);
    SyncLengthEdit(this, EditSeam, show, untouched, valid, work.seamWidth, 0, SinterHMaxSeam, 0);
    if (!untouched) changed = true;
    return untouched;
  }

  QLineEdit *EditFabric, *EditSeam;
  // The whole group record is copied in and out, so the fields this dialog does not show return to
  // the caller as they came.
  PanelGroupRec work;
  bool changed = false;
};

// "Cross-cut" with the seam, the number of panels and their ratio.
class TSCrossPDia : public TSailDia {
public:
  TSCrossPDia() : TSailDia("Cross-cut") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    EditSeam = LayoutEditRow(this, grid, 0, "EditSeam", "seam");
    EditNumber = LayoutEditRow(this, grid, 1, "EditNumber", "Number");
    EditRatio = LayoutEditRow(this, grid, 2, "EditRatio", "ratio");
    EdgeFirst = NewControl<QLabel>("EdgeFirst", "first =", grid, 3, 0);
    FirstValue = NewControl<QLabel>("FirstValue", {}, grid, 3, 1);
    EdgeLast = NewControl<QLabel>("EdgeLast", "last =", grid, 4, 0);
    LastValue = NewControl<QLabel>("LastValue", {}, grid, 4, 1);
    AddUnitsOkCancel(all);
    connect(Units, &QPushButton::clicked, this, [this] {
      ToggleUnits();
      CheckSpinCrossEdits(1);
      FocusEdit(this, lastEdit);
    });
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckSpinCrossEdits(0)) SetModalResult(mrOk);
    });
    WatchEdits({EditSeam, EditNumber, EditRatio}, [this](QLineEdit*) { CheckSpinCrossEdits(0); });
  }

  bool CheckSpinCrossEdits(int direction) {
    const bool show = direction == 1;
    bool untouched = true, valid = true;
    SyncLengthEdit(this, EditSeam, show, untouched, valid, work.seamWidth, 0, SpinCrossSeamMax, 0);
    // The record keeps the number as a double while the edit works on an integer, so 7.9 is shown
    // as 7. It is written back only when reading, so merely showing the dialog leaves the record's
    // 7.9 alone.
    int32_t number = static_cast<int32_t>(std::trunc(work.number));
    SyncIntegerEdit(this, EditNumber, show, untouched, valid, number, SpinCrossNumberMax, 1);
    if (!show) work.number = number;
    SyncFractionEdit(this, EditRatio, show, untouched, valid, work.ratioA, 0,
                     SpinCrossRatioMax * 100, SpinCrossRatioMin * 100);
    if (!untouched) changed = true;
    // The first and last widths follow from the ratio, number and length, so they are worked out
    // again on showing and after a change, and skipped when nothing moved.
    if (show || !untouched) ShowWidths();
    return untouched;
  }

  // The number is truncated here as well, so the widths match the whole number in the edit even
  // before it is written back. They are for display and are not stored in work.
  void ShowWidths() {
    double first = 0, last = 0;
    ComputeGradedEdges(work.ratioA, std::trunc(work.number), length, first, last);
    FirstValue->setText(QString::fromStdString(LengthToText(first, 0)));
    LastValue->setText(QString::fromStdString(LengthToText(last, 0)));
  }

  QLineEdit *EditSeam, *EditNumber, *EditRatio;
  QLabel *EdgeFirst, *EdgeLast, *FirstValue, *LastValue;
  PanelGroupRec work;
  // The length the panels share out, set by Graded before the edits are first shown, since
  // ShowWidths needs it.
  double length = 0;
  bool changed = false;
};

// Each form type gets its own static, built at its first opening. As the form outlives each run,
// its fields still hold the previous values, and every opening must set them anew.
template <class F> F& LayoutFormOnce() {
  static F* form = new F; // created once and kept for the run
  return *form;
}

// Run this before the first showing of the edits: it clears changed, left from the last run, and
// gives the Units button an edit to return the focus to. F must have changed and lastEdit, so the
// chooser does not use it.
template <class F> void LayoutFormOpened(F& f, QLineEdit* first) {
  f.changed = false;
  f.lastEdit = first;
  f.ShowUnitSuffix();
}

// Every dialog of values here follows one pattern: copy the caller's record into the form, show
// it, run, and copy back only on OK. On Cancel the caller's record and its changed flag are left
// as they were.
class SpinForms final : public SpinLayoutDialogs {
public:
  bool Chooser(int& button) override {
    // On entry button is the index to show pressed, on OK the index chosen, or -1 if none is down.
    TPanelSelDia& f = LayoutFormOnce<TPanelSelDia>();
    f.Press(button);
    f.Ok->setFocus();
    if (f.RunModal() != mrOk) return false;
    button = f.Down();
    return true;
  }
  bool InterH(SinterHValues& copy, double lowerLimit, bool& changed) override {
    TSInterHDia& f = LayoutFormOnce<TSInterHDia>();
    f.work = copy;
    // The limit must be in place before the edits are shown, as CheckSinterHEdits passes it on as
    // the lower bound.
    f.lowerLimit = lowerLimit;
    LayoutFormOpened(f, f.EditLuff);
    f.CheckSinterHEdits(1);
    FocusEdit(&f, f.EditLuff);
    if (f.RunModal() != mrOk) return false;
    copy = f.work;
    changed = f.changed;
    return true;
  }
  bool Fabric(PanelGroupRec& copy, bool& changed) override {
    TsCrossDia& f = LayoutFormOnce<TsCrossDia>();
    f.work = copy;
    LayoutFormOpened(f, f.EditFabric);
    f.CheckSpinFabricEdits(1);
    FocusEdit(&f, f.EditFabric);
    if (f.RunModal() != mrOk) return false;
    copy = f.work;
    changed = f.changed;
    return true;
  }
  bool Graded(PanelGroupRec& copy, double length, bool& changed) override {
    TSCrossPDia& f = LayoutFormOnce<TSCrossPDia>();
    f.work = copy;
    // Set before CheckSpinCrossEdits(1), which works out the first and last widths from it.
    f.length = length;
    LayoutFormOpened(f, f.EditSeam);
    f.CheckSpinCrossEdits(1);
    FocusEdit(&f, f.EditSeam);
    if (f.RunModal() != mrOk) return false;
    copy = f.work;
    changed = f.changed;
    return true;
  }
  bool Turnovers(TurnoverSettings& copy, bool& changed) override {
    return RunTurnoverForm(copy, changed, TurnoverLabels{"butt", "head", false, true});
  }
};

} // namespace

SpinLayoutDialogs& SpinLayoutForms() {
  // Built at the first call; the forms themselves wait until a dialog is first opened.
  static SpinForms forms;
  return forms;
}

void InstallSpinLayoutForms() {
  InstallSpinLayoutDialogs(&SpinLayoutForms());
  SetLayoutFileMaxGroupSeam(SpinCrossSeamMax);
}

void SpinShowPanelOffsetValues() {
  // The label function is handed over rather than its result, so labels can be found for the panel
  // being shown.
  PanelOffsetForm().ShowPanel(SpinPanelOffsetLabels);
}
