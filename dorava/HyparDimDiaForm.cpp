// The "Hypar" dialog.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include "core/UnitEditsForms.h"
#include "dorava/HyparDimDia.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "sail/SketchAreaForms.h"

using platform::mrOk;

namespace {

struct RadioDef {
  const char* name;
  const char* caption;
  const char* hint;
};
// The order must follow HyparModes, because entry m stands for mode m + 1 throughout the form.
const RadioDef Radios[] = {
    {"RadioLength", "Length", "3D length between poles"},
    {"RadioHeight", "Height", "height of pole about reference"},
    {"RadioHollow", "Hollow", "hollow on side"},
    {"RadioLink", "Link", "link length from pole"},
    {"RadioXY", "(x, y)", "x, y position for top of pole"},
};

// The form owns the controls, while the values live in HyparDia. The usual round is to read a
// changed edit into the working copy, refit it, ask for a repaint and show the values of the new
// selection. The constructor runs once, so whatever must be fresh for an opening belongs in Open.
class THyparDimDia : public TSailDia {
public:
  THyparDimDia() : TSailDia("Hypar") {
    setMinimumSize(520, 400);
    auto* all = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout;
    all->addLayout(radios);
    for (int m = 0; m < 5; ++m) {
      radio[m] = NewControl<QRadioButton>(Radios[m].name, Radios[m].caption);
      radio[m]->setToolTip(Radios[m].hint);
      radios->addWidget(radio[m]);
      // The mode is copied for the lambda, as m has moved on by the time of a click. The clicked
      // signal comes from the user only, so the setChecked at the end of the constructor does not
      // reach SetHyparMode.
      int mode = m + 1;
      connect(radio[m], &QRadioButton::clicked, this, [this, mode] { SetHyparMode(mode); });
    }
    radios->addStretch(1);
    radio[HyparXY - 1]->hide();

    // The (x, y) edits stand on the row of Edit1, which they replace in that mode.
    auto* edits = new QHBoxLayout;
    all->addLayout(edits);
    Label1 = NewControl<QLabel>("Label1", "Length between top of poles");
    Edit1 = NewControl<QLineEdit>("Edit1");
    LabelX = NewControl<QLabel>("LabelX", "X");
    EditX = NewControl<QLineEdit>("EditX");
    LabelY = NewControl<QLabel>("LabelY", "Y");
    EditY = NewControl<QLineEdit>("EditY");
    LabelNote = NewControl<QLabel>("LabelNote", "changing (x,y) changes Lengths");
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Edit1, LabelX, EditX, LabelY, EditY, LabelNote})
      edits->addWidget(w);
    edits->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{LabelX, EditX, LabelY, EditY, LabelNote})
      w->hide();

    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    AddUnitsOkCancel(all);
    Units->setToolTip("toggle");
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    all->addWidget(StatusBar1);

    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    WatchEdits({Edit1}, [this](QLineEdit*) { EditExit(true); });
    WatchEdits({EditX, EditY}, [this](QLineEdit*) { EditExit(false); });
    Shape1->onPaint = [this] {
      if (isVisible()) PaintHypar();
    };
    Shape1->onResize = [this] {
      if (!isVisible()) return;
      // The stored rectangle is changed before the update, so that the paint to come fills and
      // fits the new size.
      SetHyparClipRegion(Shape1->Rect());
      Shape1->update();
    };
    Shape1->onMouseDown = [this](IntPoint p, int) { Shape1MouseDown(p); };
    radio[HyparLength - 1]->setChecked(true);
  }

  // Starts a run on a fresh copy of Dorava. OpenHyparSketch leaves the copy marked invalid, so the
  // fit has to come before PaintHypar.
  void Open() {
    radio[HyparXY - 1]->show();
    int mode = HyparLength;
    // The radio buttons keep their state between runs, so the dialog opens in the mode last used.
    // With none checked it falls back to Length.
    for (int m = 5; m >= 1; --m)
      if (radio[m - 1]->isChecked()) mode = m;
    OpenHyparSketch(Dorava, mode, &Shape1->canvas, Shape1->Rect());
    ShowUnitSuffix();
    // Text left over from the last run must not count as typed, or it would be read back into the
    // new copy.
    for (QLineEdit* e : {Edit1, EditX, EditY})
      e->setModified(false);
    lastEdit = nullptr;
    SyncHyparEdits(true);
    HyparDia.valid = FitHypar(HyparDia.W, true);
    SetHyparEditLabel();
    ShowModeControls();
    // The sketch's view is fitted before the first paint, so that a click finds the plan.
    PaintHypar();
  }

  // True when no field was read back.
  bool SyncHyparEdits(bool show) {
    bool untouched = true, valid = true;
    auto sync = [&](QLineEdit* e, const HyparField& f) {
      // A selection without a field for this mode has a null value, and the edit is then left
      // alone.
      if (!f.value) return;
      if (f.fraction)
        SyncFractionEdit(this, e, show, untouched, valid, *f.value, f.reference, f.max, f.min);
      else
        SyncLengthEdit(this, e, show, untouched, valid, *f.value, f.reference, f.max, f.min);
    };
    if (HyparDia.HyparMode == HyparXY) {
      // For pole 1 the fields point at this local, which lives until both edits are done. Nothing
      // typed for that pole can reach the working copy.
      Point2D origin;
      HyparPoleFields p = HyparPositionFields(HyparDia, origin);
      sync(EditX, p.x);
      sync(EditY, p.y);
    } else {
      sync(Edit1, HyparEditField(HyparDia));
    }
    return untouched;
  }

  void ShowModeControls() {
    bool xy = HyparDia.HyparMode == HyparXY;
    Label1->setText(QString::fromStdString(HyparEditCaption(HyparDia.HyparMode)));
    Label1->setVisible(!xy);
    Edit1->setVisible(!xy);
    for (QWidget* w : std::initializer_list<QWidget*>{EditX, EditY, LabelX, LabelY, LabelNote})
      w->setVisible(xy);
  }

  QLineEdit* ModeEdit() const { return HyparDia.HyparMode == HyparXY ? EditX : Edit1; }

  void SetHyparMode(int mode) {
    // Nothing is open to act on while the form is hidden; Open takes the mode from the radio
    // buttons itself.
    if (!isVisible()) return;
    HyparDia.HyparMode = mode;
    // The selection is corrected first, so that the edit filled below has a field to show.
    SetHyparEditLabel();
    Shape1->update();
    SyncHyparEdits(true);
    ShowModeControls();
    FocusEdit(this, ModeEdit());
  }

  void Refit() {
    // HyparXY is the last mode: the others fit the plan to the lengths, while (x, y) fits the
    // lengths to the positions.
    HyparDia.valid = FitHypar(HyparDia.W, HyparDia.HyparMode < HyparXY);
    Shape1->update();
  }

  // Edit1 fits the plan to the lengths; EditX and EditY the lengths to the positions.
  void EditExit(bool fromLengths) {
    // When nothing was typed the present fit still holds.
    if (SyncHyparEdits(false)) return;
    HyparDia.valid = FitHypar(HyparDia.W, fromLengths);
    Shape1->update();
  }

  void Shape1MouseDown(IntPoint p) {
    // The typed value belongs to the side or pole still selected, so it is read before the click
    // moves the selection. Afterwards the edit is filled for the new one.
    if (!SyncHyparEdits(false)) Refit();
    HyparMouseSelect(p);
    Shape1->update();
    SyncHyparEdits(true);
    FocusEdit(this, ModeEdit());
  }

  void OkClick() {
    // OK closes the dialog only when no edit had a change to read. Otherwise the value is taken in
    // and refitted with the dialog left open, so the result can be seen, and a further OK closes
    // it.
    if (SyncHyparEdits(false)) {
      SetModalResult(mrOk);
      return;
    }
    Refit();
  }

  void UnitsClick() {
    ToggleUnits();
    if (HyparDia.HyparIndex > 0) SyncHyparEdits(true);
    FocusEdit(this, lastEdit);
  }

  // Left and Right choose the side or pole even while an edit has the focus.
  bool ArrowKey(QKeyEvent* e) {
    if (e->key() != Qt::Key_Left && e->key() != Qt::Key_Right) return false;
    // As with a click, the edit is read while its own side or pole is still selected.
    SyncHyparEdits(false);
    HyparArrowStep(e->key() == Qt::Key_Right);
    Shape1->update();
    SyncHyparEdits(true);
    return true;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event type is tested first, because the cast holds only for key events. Returning true
    // keeps the arrow from also moving the cursor in the edit.
    if (event->type() == QEvent::KeyPress && ArrowKey(static_cast<QKeyEvent*>(event))) return true;
    return TSailDia::eventFilter(watched, event);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (!ArrowKey(e)) TSailDia::keyPressEvent(e);
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    // The layout may give the sketch area its size only when the form is shown, so the clip is
    // taken again and the view fitted anew.
    SetHyparClipRegion(Shape1->Rect());
    PaintHypar();
    FocusEdit(this, ModeEdit());
  }

  QRadioButton* radio[5];
  QLabel *Label1, *LabelX, *LabelY, *LabelNote;
  QLineEdit *Edit1, *EditX, *EditY;
  TSketchArea* Shape1;
  QStatusBar* StatusBar1;
};

} // namespace

bool ShowHyparDimensions() {
  static THyparDimDia* form = new THyparDimDia; // created once and kept for the run
  form->Open();
  bool ok = form->RunModal() == mrOk;
  // With no canvas PaintHypar returns at once, so a late call after closing draws nothing.
  HyparDia.canvas = nullptr;
  if (!ok) return false;
  // The design is replaced only here; on Cancel the working copy is just left behind.
  Dorava = HyparDia.W;
  DoravaStatus.modified = 1;
  return true;
}
