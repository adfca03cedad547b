/*
 * Runs the Patches window and its ply-type dialog over the shared PatchWindow and Patches state.
 * Handlers write a control's value straight into the current PatchRec, mark the change and redraw
 * both canvases; Refresh goes the other way and reloads the controls from the record. Several
 * steps leave through global functions and come back through the Sail functions at the end, which
 * forward to one long-lived form. RunPatchWindow sets the state up, shows the form modally and
 * passes the outcome to EndPatchWindow.
 */
#include "design/patches/PatchForms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/UnitsDia.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchWindow.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "sail/DesignModel.h"
#include "sail/ProgramVariants.h"

namespace {

// Slot 0 is filler, so ply k takes caption k. A larger MaxPlies would still compile and leave the
// added captions null.
const char* const PlyCaptions[MaxPlies + 1] = {"", "1st", "2nd", "3rd", "4th", "5th", "6th", "7th"};

// Climbs the parent chain, so the shape may sit at any depth in the window. Gives null when no
// TPatchDia is above it, which the event handlers test for.
TPatchDia* Owner(QWidget* shape) {
  for (QWidget* w = shape->parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TPatchDia*>(w)) return f;
  return nullptr;
}

QLineEdit* NewEdit(QWidget* parent, const QString& name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(90);
  return e;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->addItems(items);
  return c;
}

const char* CornerLabel(uint8_t corner) {
  switch (corner) {
  case ClewCorner:
    return "Clew Patches :";
  case TackCorner:
    return "Tack Patches :";
  case HeadCorner:
    return "Head Patches :";
  default:
    return "Gaff Patches :";
  }
}

// The names of the corner's two edges.
std::pair<const char*, const char*> EdgeNames(uint8_t corner) {
  // The first name labels EditFoot, which holds firstSize, and the second labels EditLeech, which
  // holds secondSize, so the order within each pair matters. The head of a gaff sail, for
  // instance, shows "gaff" and "leech" there.
  switch (corner) {
  case ClewCorner:
    return {"foot", "leech"};
  case TackCorner:
    return {"foot", "luff"};
  case HeadCorner:
    return {IsGaffSail() ? "gaff" : "luff", "leech"};
  default:
    return {"luff", "gaff"};
  }
}

} // namespace

// ---- The drawing areas

TPatchShape::TPatchShape(QWidget* parent, bool isSketch) : QWidget(parent), sketch(isSketch) {
  setMinimumSize(isSketch ? 160 : 300, isSketch ? 200 : 300);
  // Without tracking, Qt sends moves only while a button is held, so every move passed on as kind
  // 1 is part of a drag.
  setMouseTracking(false);
  if (isSketch) setToolTip("click desired corner");
}

// Only copies the finished canvas. A change to the patches stays invisible until TPatchDia::Redraw
// has drawn it there.
void TPatchShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

// Widget coordinates serve as canvas coordinates, because Redraw keeps each canvas at the size of
// its widget. The sketch takes presses alone; the large view also takes moves and releases.
void TPatchShape::mousePressEvent(QMouseEvent* e) {
  TPatchDia* f = Owner(this);
  if (!f) return;
  const QPoint p = e->position().toPoint();
  if (sketch)
    f->Shape2MouseDown(p.x(), p.y());
  else
    f->Shape1Mouse(0, p.x(), p.y());
}

void TPatchShape::mouseMoveEvent(QMouseEvent* e) {
  if (TPatchDia* f = Owner(this); f && !sketch)
    f->Shape1Mouse(1, e->position().toPoint().x(), e->position().toPoint().y());
}

void TPatchShape::mouseReleaseEvent(QMouseEvent* e) {
  if (TPatchDia* f = Owner(this); f && !sketch)
    f->Shape1Mouse(2, e->position().toPoint().x(), e->position().toPoint().y());
}

// A resize of either area measures both again and redraws both.
void TPatchShape::resizeEvent(QResizeEvent*) {
  if (TPatchDia* f = Owner(this)) f->ShapeResized();
}

// ---- TPatchDia

TPatchDia::TPatchDia() {
  setObjectName("PatchDia");
  setWindowTitle("Patches");
  resize(760, 560);
  auto* layout = new QVBoxLayout(this);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  QMenu* file = MainMenu1->addMenu("File");
  Open1 = file->addAction("Open");
  Save1 = file->addAction("Save");
  SaveAs1 = file->addAction("Save As");
  Units1 = file->addAction("Units");
  Quit1 = file->addAction("Esc");
  const std::pair<QAction*, const char*> names[] = {{Open1, "Open1"},
                                                    {Save1, "Save1"},
                                                    {SaveAs1, "SaveAs1"},
                                                    {Units1, "Units1"},
                                                    {Quit1, "Quit1"}};
  for (auto [action, name] : names) {
    action->setObjectName(name);
    addAction(action);
  }
  connect(file, &QMenu::aboutToShow, this, [this] { FileMenuShown(); });
  connect(Open1, &QAction::triggered, this, [this] {
    PatchOpenCommand();
    Refresh();
  });
  connect(Save1, &QAction::triggered, this, [this] {
    PatchSaveCommand();
    Refresh();
  });
  connect(SaveAs1, &QAction::triggered, this, [this] {
    PatchSaveAsCommand();
    Refresh();
  });
  connect(Units1, &QAction::triggered, this, [this] {
    ShowUnitsDialog();
    Refresh();
  });
  // Ends the run with mrCancel, so RunPatchWindow hands false to EndPatchWindow.
  connect(Quit1, &QAction::triggered, this, [this] { SetModalResult(platform::mrCancel); });

  auto* body = new QHBoxLayout;
  auto* side = new QGridLayout;
  int row = 0;
  LabelPatch = NewLabel(this, "LabelPatch", "Tack Patches :");
  PatchNumber = NewCombo(this, "PatchNumber", {"0", "1", "2", "3", "4", "5", "6", "7"});
  side->addWidget(LabelPatch, row, 0);
  side->addWidget(PatchNumber, row++, 1);
  LabelFoot = NewLabel(this, "LabelFoot", "foot");
  EditFoot = NewEdit(this, "EditFoot");
  side->addWidget(LabelFoot, row, 0);
  side->addWidget(EditFoot, row++, 1);
  LabelLeech = NewLabel(this, "LabelLeech", "leech");
  EditLeech = NewEdit(this, "EditLeech");
  side->addWidget(LabelLeech, row, 0);
  side->addWidget(EditLeech, row++, 1);
  Units = new QPushButton(this);
  Units->setObjectName("Units");
  Units->setAutoDefault(false);
  side->addWidget(Units, row++, 1);
  CheckCurved = new QCheckBox("curved", this);
  CheckCurved->setObjectName("CheckCurved");
  side->addWidget(CheckCurved, row++, 0, 1, 2);
  LabelOrientate = NewLabel(this, "LabelOrientate", "orientation");
  Orientate = NewCombo(this, "Orientate", {"luff", "head-clew", "leech", "other"});
  side->addWidget(LabelOrientate, row, 0);
  side->addWidget(Orientate, row++, 1);
  LabelControl = NewLabel(this, "LabelControl", "control points");
  Control = NewCombo(this, "Control", {"0", "1", "2", "3"});
  side->addWidget(LabelControl, row, 0);
  side->addWidget(Control, row++, 1);
  // The slots with no widget are nulled: ply 1 is the fixed 100% reference and has a label in
  // place of an edit. Loops over Edit must therefore start at 2.
  patch[0] = nullptr;
  Edit[0] = Edit[1] = nullptr;
  for (int k = 1; k <= MaxPlies; ++k) {
    patch[k] = new QPushButton(PlyCaptions[k], this);
    patch[k]->setObjectName(QString("patch%1").arg(k));
    patch[k]->setAutoDefault(false);
    side->addWidget(patch[k], row, 0);
    if (k == 1) {
      Label1 = NewLabel(this, "Label1", "100%");
      side->addWidget(Label1, row++, 1);
    } else {
      Edit[k] = NewEdit(this, QString("Edit%1").arg(k));
      side->addWidget(Edit[k], row++, 1);
    }
    // k is captured by value, so each button keeps its own 1-based ply number after the loop has
    // moved on.
    connect(patch[k], &QPushButton::clicked, this, [this, k] { PatchClick(k); });
  }
  side->setRowStretch(row, 1);
  body->addLayout(side);
  Shape1 = new TPatchShape(this, false);
  Shape1->setObjectName("Shape1");
  body->addWidget(Shape1, 1);
  Shape2 = new TPatchShape(this, true);
  Shape2->setObjectName("Shape2");
  body->addWidget(Shape2);
  layout->addLayout(body, 1);
  // mrNone leaves the closing to OkClick, which may have an edit to take first.
  AddOkCancelRow(layout, Ok, Cancel, platform::mrNone);
  Ok->setObjectName("Ok");
  Cancel->setObjectName("Cancel");
  // Enter is meant to take an edit, not to close the window. OK gives up the default role to the
  // zero-size Default button, whose click runs EditExit.
  Ok->setDefault(false);
  Ok->setAutoDefault(false);
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  Default = AddButton("default", platform::mrNone);
  Default->setObjectName("Default");
  Default->setDefault(true);
  Default->setFixedSize(0, 0);
  Default->move(-200, 0);
  connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
  layout->addWidget(Default);

  // activated and clicked fire for the user's choices and not for setCurrentIndex or setChecked,
  // so filling the controls from a record does not run these handlers.
  connect(PatchNumber, &QComboBox::activated, this, [this] { PatchNumberChange(); });
  connect(CheckCurved, &QCheckBox::clicked, this, [this] { CheckCurvedClick(); });
  connect(Control, &QComboBox::activated, this, [this] { ControlChange(); });
  connect(Orientate, &QComboBox::activated, this, [this] { OrientateChange(); });
  connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
  // The edit is remembered before it is processed, so that later handlers can give the focus back
  // to it.
  QObject* exits = NewEditExitFilter(this, [this](QLineEdit* e) {
    lastEdit_ = e;
    EditExit();
  });
  EditFoot->installEventFilter(exits);
  EditLeech->installEventFilter(exits);
  for (int k = 2; k <= MaxPlies; ++k)
    Edit[k]->installEventFilter(exits);
}

// Passing true as the show argument writes the record's values into the edits. refreshing_ is up
// meanwhile, so a TakePendingEdit set off by the filling returns at once instead of reading
// half-filled edits back.
void TPatchDia::FillEdits() {
  PatchRec* rec = PatchWindow.current;
  if (!rec) return;
  refreshing_ = true;
  bool untouched = true, valid = true;
  SyncPatchFootEdit(true, untouched, valid);
  SyncFractionEdit(this, EditLeech, true, untouched, valid, rec->secondSize,
                   PatchWindow.secondLength, PatchWindow.secondLength, 1);
  for (int k = 2; k <= MaxPlies; ++k)
    SyncFractionEdit(this, Edit[k], true, untouched, valid, rec->plyScale[k], 0, 100, 1);
  refreshing_ = false;
}

// Runs the same edits as FillEdits with show false and stops at the first one that clears
// untouched. If Edit[3] is the first changed, ply 2 leaves the flag set, ply 3 clears it, and
// plies 4 and up are not read in this call.
bool TPatchDia::TakePendingEdit() {
  PatchRec* rec = PatchWindow.current;
  if (!rec || refreshing_) return false;
  bool untouched = true, valid = true;
  SyncPatchFootEdit(false, untouched, valid);
  if (untouched)
    SyncFractionEdit(this, EditLeech, false, untouched, valid, rec->secondSize,
                     PatchWindow.secondLength, PatchWindow.secondLength, 1);
  for (int k = 2; k <= MaxPlies && untouched; ++k)
    SyncFractionEdit(this, Edit[k], false, untouched, valid, rec->plyScale[k], 0, 100, 1);
  return !untouched;
}

// Reached from FillEdits and TakePendingEdit by way of the global SyncPatchFootEdit. With no
// current record both flags keep their values, so the caller sees no edit.
void TPatchDia::SyncFootEdit(bool show, bool& untouched, bool& valid) {
  if (PatchRec* rec = PatchWindow.current)
    SyncFractionEdit(this, EditFoot, show, untouched, valid, rec->firstSize,
                     PatchWindow.firstLength, PatchWindow.firstLength, 1);
}

void TPatchDia::ShowPatchValues() {
  PatchRec* rec = PatchWindow.current;
  if (!rec) return;
  refreshing_ = true;
  LabelPatch->setText(CornerLabel(rec->corner));
  auto [first, second] = EdgeNames(rec->corner);
  LabelFoot->setText(first);
  LabelLeech->setText(second);
  // The clamp affects the display only: with seven plies as the maximum, a stored count of 9 shows
  // as 7 and the record keeps 9 until the user picks a number.
  PatchNumber->setCurrentIndex(std::clamp(rec->plyCount, 0, MaxPlies));
  CheckCurved->setChecked(rec->curved != 0);
  // The items must be in place before the index is set, since a refill clears the list and its
  // selection with it.
  SetOrientationItems({"luff", "head-clew", "leech", "other"});
  Orientate->setCurrentIndex(std::min<int>(rec->orientation, OrientOther));
  Control->setCurrentIndex(std::clamp(rec->controlCount, 0, MaxControlPoints));
  Units->setText(platform::ToQString(CurrentUnitSuffix()));
  refreshing_ = false;
}

void TPatchDia::SetOrientationItems(const QStringList& items) {
  QStringList now;
  for (int i = 0; i < Orientate->count(); ++i)
    now << Orientate->itemText(i);
  // An unchanged list is left alone, which keeps the current selection.
  if (now == items) return;
  Orientate->clear();
  Orientate->addItems(items);
}

// With no record or no plies, everything but the corner label and the ply-count box is hidden, so
// the count can still be raised from 0. A count of 3 shows buttons 1 to 3, the 100% label and
// edits 2 and 3.
void TPatchDia::ShowPatchControls() {
  PatchRec* rec = PatchWindow.current;
  const int n = rec ? rec->plyCount : 0;
  const bool any = n > 0;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelFoot, EditFoot, LabelLeech, EditLeech,
                                                    Units, CheckCurved, LabelOrientate, Orientate,
                                                    LabelControl, Control, patch[1], Label1})
    w->setVisible(any);
  for (int k = 2; k <= MaxPlies; ++k) {
    patch[k]->setVisible(k <= n);
    Edit[k]->setVisible(k <= n);
  }
}

// The canvases take the widget sizes first, never below 1 by 1, and are then drawn. update only
// queues a paint event, so the copy to the screen happens later.
void TPatchDia::Redraw() {
  Shape1->canvas.SetSize(std::max(Shape1->width(), 1), std::max(Shape1->height(), 1));
  Shape2->canvas.SetSize(std::max(Shape2->width(), 1), std::max(Shape2->height(), 1));
  DrawPatchView(Shape1->canvas);
  DrawPatchSketch(Shape2->canvas);
  Shape1->update();
  Shape2->update();
}

// The :: prefix is needed because the members of the same names would hide the global functions,
// which go through the installed variants. Without a current patch the values are left as they
// were, but the visibility is still brought up to date.
void TPatchDia::Refresh() {
  setWindowTitle(platform::ToQString(PatchWindow.caption));
  if (SetCurrentPatch()) {
    ::ShowPatchValues();
    FillEdits();
  }
  ::ShowPatchControls();
  Redraw();
}

// Leaving an edit that was not changed costs nothing. After a change the views are fitted again
// before drawing, as a new size can alter the extent of the patch.
void TPatchDia::EditExit() {
  if (!TakePendingEdit()) return;
  PatchChanged();
  FitPatchViews();
  Redraw();
}

// A pending edit is taken and shown instead of closing the window, so the user sees its effect.
// The next OK finds nothing pending and ends with mrOk.
void TPatchDia::OkClick() {
  if (!TakePendingEdit()) {
    SetModalResult(platform::mrOk);
    return;
  }
  PatchChanged();
  FitPatchViews();
  Redraw();
}

void TPatchDia::DefaultClick() {
  EditExit();
}

// The list runs from "0", so the index is the ply count itself. A full Refresh is needed here,
// where other handlers only redraw, because the count decides which ply rows are visible. The
// corner is recorded first, as Refresh chooses the current patch anew.
void TPatchDia::PatchNumberChange() {
  PatchRec* rec = PatchWindow.current;
  if (!rec || refreshing_) return;
  rec->plyCount = PatchNumber->currentIndex();
  Patches.currentCorner = rec->corner;
  PatchChanged();
  Refresh();
  FocusEdit(this, lastEdit_);
}

void TPatchDia::CheckCurvedClick() {
  if (PatchRec* rec = PatchWindow.current; rec && !refreshing_) {
    rec->curved = CheckCurved->isChecked() ? 1 : 0;
    PatchChanged();
    Redraw();
    FocusEdit(this, lastEdit_);
  }
}

void TPatchDia::ControlChange() {
  if (PatchRec* rec = PatchWindow.current; rec && !refreshing_) {
    rec->controlCount = Control->currentIndex();
    PatchChanged();
    Redraw();
    FocusEdit(this, lastEdit_);
  }
}

// Goes out through the global function so that the installed variant decides; the sail's version
// comes back to OrientationChosen.
void TPatchDia::OrientateChange() {
  if (!refreshing_) PatchDiaOrientateChange(Orientate->currentIndex());
}

// The list index is stored directly as the orientation, so the item order must match the Orient
// constants. This path does not call PatchChanged and so sets the modified flag itself.
void TPatchDia::OrientationChosen(int32_t item) {
  if (PatchRec* rec = PatchWindow.current) {
    rec->orientation = static_cast<uint8_t>(item);
    Patches.status.modified = 1;
    Redraw();
    FocusEdit(this, lastEdit_);
  }
}

// Buttons count from 1 and EditPlyType from 0: the "3rd" button passes index 2, which addresses
// rec->ply[3]. A cancelled dialog changes nothing and only returns the focus.
void TPatchDia::PatchClick(int ply) {
  PatchRec* rec = PatchWindow.current;
  if (!rec) return;
  if (EditPlyType(rec, ply - 1)) {
    PatchChanged();
    Redraw();
  }
  FocusEdit(this, lastEdit_);
}

// Flips the percent display, then rewrites the button caption and every edit so that they agree
// with the new setting.
void TPatchDia::UnitsClick() {
  PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
  Units->setText(platform::ToQString(CurrentUnitSuffix()));
  FillEdits();
  FocusEdit(this, lastEdit_);
}

void TPatchDia::Shape1Mouse(int kind, int x, int y) {
  const IntPoint p{x, y};
  if (kind == 0)
    PatchMouseDown(p);
  else if (kind == 1)
    PatchMouseMove(p);
  else
    PatchMouseUp(p);
  // The fit waits for the release. Refitting during a drag would change the scale under the
  // pointer.
  if (kind == 2) FitPatchViews();
  Redraw();
}

// The sail's version of this call picks the corner and comes back through Refresh.
void TPatchDia::Shape2MouseDown(int x, int y) {
  PatchDiaShape2MouseDown(IntPoint{x, y});
}

// Sizes are stored, with a floor of 20, before the fit and the redraw. RunPatchWindow also calls
// this before showing the form, so the first fit does not depend on a resize event.
void TPatchDia::ShapeResized() {
  PatchWindow.patchWidth = std::max(Shape1->width(), 20);
  PatchWindow.patchHeight = std::max(Shape1->height(), 20);
  PatchWindow.sketchWidth = std::max(Shape2->width(), 20);
  PatchWindow.sketchHeight = std::max(Shape2->height(), 20);
  FitPatchViews();
  Redraw();
}

// Worked out each time the menu opens, so no other handler has to keep the two actions current.
void TPatchDia::FileMenuShown() {
  Save1->setEnabled(Patches.status.modified != 0);
  SaveAs1->setEnabled(Patches.Exists());
}

// Arrow keys that move the focus end here. Enter is accepted after taking the edit and is not
// passed to the base form, so it cannot be acted on twice.
void TPatchDia::keyPressEvent(QKeyEvent* event) {
  if (MoveFocusByArrowKey(this, nullptr, event)) return;
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    DefaultClick();
    event->accept();
    return;
  }
  platform::Form::keyPressEvent(event);
}

// ---- TpatchTypeDia

TpatchTypeDia::TpatchTypeDia() {
  setObjectName("patchTypeDia");
  setWindowTitle("patchTypeDia");
  auto* layout = new QVBoxLayout(this);
  // A button's position is the value kept in PlyRec::kind, so this order must stay in step with
  // PlainPly, FanPly and the remaining kind.
  const char* kinds[3] = {"plain", "fan", "radial"};
  for (int i = 0; i < 3; ++i) {
    TheType[i] = new QRadioButton(kinds[i], this);
    TheType[i]->setObjectName(QString("TheType%1").arg(i));
    layout->addWidget(TheType[i]);
    connect(TheType[i], &QRadioButton::clicked, this, [this] { TheTypeClick(); });
  }
  auto* grid = new QGridLayout;
  LabelNumber = NewLabel(this, "LabelNumber", "number");
  EditNumber = NewEdit(this, "EditNumber");
  LabelOverlap = NewLabel(this, "LabelOverlap", "overlap");
  EditOverlap = NewEdit(this, "EditOverlap");
  LabelRadius = NewLabel(this, "LabelRadius", "eyelet radius");
  EditRadius = NewEdit(this, "EditRadius");
  LabelTaper = NewLabel(this, "LabelTaper", "taper");
  EditTaper = NewEdit(this, "EditTaper");
  const std::pair<QLabel*, QLineEdit*> rows[] = {{LabelNumber, EditNumber},
                                                 {LabelOverlap, EditOverlap},
                                                 {LabelRadius, EditRadius},
                                                 {LabelTaper, EditTaper}};
  int r = 0;
  for (auto [label, edit] : rows) {
    grid->addWidget(label, r, 0);
    grid->addWidget(edit, r++, 1);
  }
  layout->addLayout(grid);
  AddOkCancelRow(layout, OK, CancelButton, platform::mrNone);
  // The dialog closes only when ReadBack finds the fields valid; otherwise it stays open for
  // correction.
  connect(OK, &QPushButton::clicked, this, [this] {
    if (ReadBack()) SetModalResult(platform::mrOk);
  });
  QObject* exits = NewEditExitFilter(this, [this] { ReadBack(); });
  for (QLineEdit* e : {EditNumber, EditOverlap, EditRadius, EditTaper})
    e->installEventFilter(exits);
}

uint8_t TpatchTypeDia::Kind() const {
  for (uint8_t i = 0; i < 3; ++i)
    if (TheType[i]->isChecked()) return i;
  return PlainPly;
}

// The four fields apply to fan plies alone. Hiding them leaves their values in working, so
// switching back to fan shows them again.
void TpatchTypeDia::TheTypeClick() {
  const bool fan = Kind() == FanPly;
  for (QWidget* w :
       std::initializer_list<QWidget*>{LabelNumber, EditNumber, LabelOverlap, EditOverlap,
                                       LabelRadius, EditRadius, LabelTaper, EditTaper})
    w->setVisible(fan);
}

void TpatchTypeDia::Fill() {
  bool untouched = true, valid = true;
  SyncUnitEdit(this, EditNumber, true, untouched, valid, working.number, 8, 100, 2);
  SyncLengthEdit(this, EditOverlap, true, untouched, valid, working.overlap, 0, 2000, 0);
  SyncLengthEdit(this, EditRadius, true, untouched, valid, working.eyeletRadius, 0, 2000, -1000);
  SyncFractionEdit(this, EditTaper, true, untouched, valid, working.taper, 0, 100, -100);
}

// Writes into working, never into the record, so Cancel discards whatever was read on leaving a
// field. The limits repeat those in Fill and must be changed together with them.
bool TpatchTypeDia::ReadBack() {
  bool untouched = true, valid = true;
  SyncUnitEdit(this, EditNumber, false, untouched, valid, working.number, 8, 100, 2);
  SyncLengthEdit(this, EditOverlap, false, untouched, valid, working.overlap, 0, 2000, 0);
  SyncLengthEdit(this, EditRadius, false, untouched, valid, working.eyeletRadius, 0, 2000, -1000);
  SyncFractionEdit(this, EditTaper, false, untouched, valid, working.taper, 0, 100, -100);
  return valid;
}

// Built on first use, so the QApplication must exist by then, and never deleted. All callers share
// the one form and whatever state it still holds.
TPatchDia& PatchDiaForm() {
  static TPatchDia* form = new TPatchDia;
  return *form;
}

TpatchTypeDia& PatchTypeDiaForm() {
  static TpatchTypeDia* form = new TpatchTypeDia;
  return *form;
}

// Edits a copy of the ply and stores it only on OK. A null record or an index outside 0 to
// MaxPlies - 1 is refused before the form is touched; index 0 is the first ply, rec->ply[1].
bool EditPlyType(PatchRec* rec, int index) {
  if (!rec || index < 0 || index >= MaxPlies) return false;
  TpatchTypeDia& d = PatchTypeDiaForm();
  d.working = rec->ply[index + 1];
  for (int i = 0; i < 3; ++i)
    d.TheType[i]->setChecked(i == d.working.kind);
  // setChecked does not emit clicked, so the visibility of the fan fields has to be set by hand.
  // The form is shared and may still show the layout of the last ply edited.
  d.TheTypeClick();
  d.Fill();
  SetDialogFont(&d);
  FocusEdit(&d, d.EditNumber);
  if (d.ShowModal() != platform::mrOk) return false;
  // Clicking a type does not touch working.kind, so the choice is collected here, once OK is
  // certain.
  d.working.kind = d.Kind();
  rec->ply[index + 1] = d.working;
  return true;
}

// This and the following Sail functions have the plain signatures the variants table needs; each
// forwards to the shared form and creates it if it does not exist yet.
void SailShowPatchValues() {
  PatchDiaForm().ShowPatchValues();
}

void SailShowPatchControls() {
  PatchDiaForm().ShowPatchControls();
}

void SailSyncPatchFootEdit(bool show, bool& untouched, bool& valid) {
  PatchDiaForm().SyncFootEdit(show, untouched, valid);
}

void SailPatchDiaOrientateChange(int32_t item) {
  PatchDiaForm().OrientationChosen(item);
}

// Refreshes only when the click picked a corner; elsewhere the window stays as it is.
void SailPatchDiaShape2MouseDown(IntPoint point) {
  if (PickCornerAt(point)) PatchDiaForm().Refresh();
}

bool RunPatchWindow(const std::function<void()>& chosen) {
  TPatchDia& f = PatchDiaForm();
  // EndPatchWindow is called even when the start fails, so each BeginPatchWindow has its matching
  // end.
  if (!BeginPatchWindow()) {
    EndPatchWindow(false);
    return false;
  }
  // Runs after the record is set up and before the controls are loaded, so changes it makes to the
  // record appear in the window at once.
  if (chosen) chosen();
  SetDialogFont(&f);
  f.ShapeResized();
  f.Refresh();
  const bool ok = f.ShowModal() == platform::mrOk;
  EndPatchWindow(ok);
  return ok;
}

bool SailRunPatchDia() {
  // Cleared before the run, since PatchWindow is shared and could keep the setting of an earlier
  // one.
  PatchWindow.bothHalves = false;
  return RunPatchWindow(nullptr);
}
