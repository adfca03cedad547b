/*
 * Binds the Qt widgets of the colour dialog to the logic that works on the shared ColourDia state.
 * Mouse events on the drawing widget go up to the form, which calls the matching ColourDia
 * function and then asks the widget to show its canvas again. The logic draws into that canvas,
 * and painting merely copies the bitmap to the screen. Button states are read back from ColourDia
 * after an edit, so the undo stack stays the one source for them. A run goes through
 * StartColourDia, the modal loop and EndColourDia, in that order.
 */
#include "design/ColourDiaForm.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/DisplayPrefs.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "design/ColourDia.h"
#include "platform/ui/CanvasImage.h"
#include "sail/ProgramVariants.h"

namespace {

// Null when the shape's top-level window is not a TColourDia, which is why the event handlers test
// the result before using it.
TColourDia* Owner(QWidget* shape) {
  return dynamic_cast<TColourDia*>(shape->window());
}

// The casts drop the fraction, so a position of 12.7, 30.2 becomes the pixel 12, 30.
IntPoint At(const QPointF& p) {
  return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

} // namespace

// ---- Shape1

TColourShape::TColourShape(QWidget* parent) : QWidget(parent) {
  setCursor(Qt::CrossCursor);
  // Without tracking, Qt sends move events only while a button is held, and the cross could not
  // follow the pointer before a press.
  setMouseTracking(true);
}

void TColourShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TColourShape::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (TColourDia* f = Owner(this)) f->Shape1MouseDown(At(e->position()));
}

void TColourShape::mouseMoveEvent(QMouseEvent* e) {
  if (TColourDia* f = Owner(this)) f->Shape1MouseMove(At(e->position()));
}

void TColourShape::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  if (TColourDia* f = Owner(this)) f->Shape1MouseUp();
}

void TColourShape::resizeEvent(QResizeEvent*) {
  if (TColourDia* f = Owner(this)) f->FormResize();
}

// ---- TColourDia

TColourDia::TColourDia() {
  setObjectName("ColourDia");
  setWindowTitle("panel colours");
  setMinimumSize(400, 200);
  resize(441, 501);
  move(platform::WorkArea().left + 50, std::max(platform::WorkArea().top, y()));
  auto* layout = new QVBoxLayout(this);
  Shape1 = new TColourShape(this);
  Shape1->setObjectName("Shape1");
  layout->addWidget(Shape1, 1);
  auto* row = new QHBoxLayout;
  ColourButton = new ColourPanel("New Colour", this);
  ColourButton->setObjectName("ColourButton");
  ColourButton->onClick = [this] { ColourButtonClick(); };
  makeAll = new ColourPanel("make all", this);
  makeAll->setObjectName("makeAll");
  makeAll->onClick = [this] { makeAllClick(); };
  Copy = new QPushButton("Copy Colour", this);
  Copy->setObjectName("Copy");
  // Leaves Enter to OK: in a Qt dialog an auto-default button takes over the Enter key while it
  // has the focus.
  Copy->setAutoDefault(false);
  connect(Copy, &QPushButton::clicked, this, [this] { CopyClick(); });
  Undo = new QPushButton("Undo", this);
  Undo->setObjectName("Undo");
  Undo->setAutoDefault(false);
  Undo->setEnabled(false);
  connect(Undo, &QPushButton::clicked, this, [this] { UndoClick(); });
  for (QWidget* w : std::initializer_list<QWidget*>{ColourButton, makeAll, Copy, Undo})
    row->addWidget(w);
  row->addStretch();
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Ok = AddButton("OK", platform::mrOk);
  Ok->setObjectName("Ok");
  Ok->setDefault(true);
  Cancel = AddButton("Cancel", platform::mrCancel);
  Cancel->setObjectName("Cancel");
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  layout->addLayout(buttons);
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->setObjectName("ColorDialog1");
}

void TColourDia::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  FormShow();
}

// The flag is cleared first, so a resize that arrives while the form is hidden is ignored by
// FormResize.
void TColourDia::hideEvent(QHideEvent* event) {
  ColourDia.visible = false;
  platform::Form::hideEvent(event);
}

void TColourDia::ShowCurrentColour() {
  ColourButton->SetPanelColor(ColourDia.currentColour);
  makeAll->SetPanelColor(ColourDia.currentColour);
}

void TColourDia::ShowEditButtons(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{Copy, Undo, makeAll, ColourButton})
    w->setVisible(shown);
}

void TColourDia::FormShow() {
  ShowCurrentColour();
  // A dialog left in copy mode last time must not open with its buttons hidden.
  ShowEditButtons(true);
  ColourDia.copyMode = false;
  Undo->setEnabled(!ColourDia.undo.empty());
  // Has to be set before FormResize, which returns at once while the flag is false and would leave
  // the picture undrawn.
  ColourDia.visible = true;
  FormResize();
}

void TColourDia::FormResize() {
  if (!ColourDia.visible) return;
  // The bitmap is kept at least 1 by 1 even when the widget has no width or height, while the view
  // is fitted to the widget's real size.
  Shape1->canvas.SetSize(std::max(Shape1->width(), 1), std::max(Shape1->height(), 1));
  ColourDiaResize(IntRect{0, 0, Shape1->width(), Shape1->height()});
  ColourDiaPaint();
  Shape1->update();
}

void TColourDia::ColourButtonClick() {
  ColorDialog1->Color = ColourDia.currentColour;
  ColorDialog1->CustomColors = CustomColourEntries(CustomColours1);
  // Cancelling leaves both the current colour and the stored custom colours as they were.
  if (!ColorDialog1->Execute()) return;
  SetCurrentColour(ColorDialog1->Color);
  ShowCurrentColour();
  StoreCustomColourEntries(ColorDialog1->CustomColors, CustomColours1);
}

void TColourDia::makeAllClick() {
  ColourDiaMakeAll();
  Undo->setEnabled(!ColourDia.undo.empty());
  Shape1->update();
}

// The edit buttons stay hidden until the next click on the picture has picked a colour, or until
// the form is shown again.
void TColourDia::CopyClick() {
  ColourDiaCopy();
  ShowEditButtons(false);
}

void TColourDia::UndoClick() {
  ColourDiaUndo();
  Undo->setEnabled(!ColourDia.undo.empty());
  Shape1->update();
}

void TColourDia::Shape1MouseDown(const IntPoint& point) {
  // The mode is tested before the call because ColourDiaMouseDown itself ends copy mode. Picking
  // changes only the current colour, so this branch refreshes the colour panels and not the
  // picture.
  if (ColourDia.copyMode) {
    ColourDiaMouseDown(point);
    ShowEditButtons(true);
    ShowCurrentColour();
    return;
  }
  ColourDiaMouseDown(point);
  Shape1->update();
}

void TColourDia::Shape1MouseMove(const IntPoint& point) {
  ColourDiaShape1MouseMove(point);
  Shape1->update();
}

void TColourDia::Shape1MouseUp() {
  // The release that follows a copy-mode click ends no press, so the result is false and Undo
  // keeps its state.
  if (ColourDiaMouseUp()) Undo->setEnabled(!ColourDia.undo.empty());
  Shape1->update();
}

// Created on the first call, since a QWidget needs the application object to exist, and kept from
// then on for later runs.
TColourDia& ColourDiaForm() {
  static TColourDia* form = new TColourDia;
  return *form;
}

bool RunColourDialog(ViewRec* callerView, bool patternMode) {
  TColourDia& f = ColourDiaForm();
  // Forces the pending layout, so that Shape1 already has its laid-out size when it is measured
  // below, even before the form has first been shown.
  if (f.layout()) f.layout()->activate();
  const IntRect drawRect{0, 0, f.Shape1->width(), f.Shape1->height()};
  f.Shape1->canvas.SetSize(std::max(drawRect.Right, 1), std::max(drawRect.Bottom, 1));
  if (!StartColourDia(callerView, patternMode, &f.Shape1->canvas, drawRect)) return false;
  SetDialogFont(&f);
  const bool ok = f.ShowModal() == platform::mrOk;
  // Runs after Cancel too, because it also releases the polygons, snapshots and display list that
  // StartColourDia set up.
  EndColourDia(ok);
  return ok;
}
