/*
 * Builds the small dialogs of the shaping window and runs them modally. Each form is made once, on
 * the first call of its accessor function, and then reused, so its fields are filled anew for each
 * run. The dialogs with typed fields work on local copies and write to the curve or to the
 * caller's variables only after OK. Their handlers refer to locals of the running function, so
 * they are disconnected as soon as ShowModal returns. One setting does not wait for OK: the
 * rotation origin is stored when it is clicked.
 */
#include "shape_editor/FitDialogForms.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefShapeEditor.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Ui.h"
#include "shape_editor/FitAdd.h"
#include "shape_editor/FitDialogs.h"
#include "shape_editor/FitShap2.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

QLineEdit* Edit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  return e;
}

// Auto-exclusive buttons under one parent act as a set: pressing one releases the others. Without
// auto-default, Enter does not press them in place of a dialog button.
QPushButton* Speed(const char* caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setCheckable(true);
  b->setAutoExclusive(true);
  b->setAutoDefault(false);
  return b;
}

void AtMouse(platform::Form& f) {
  platform::ScreenPoint m = platform::MousePos();
  f.placed = 0;
  PlaceDialog(f, m.x, m.y, 7);
}

// OK reads its fields first: a value typed and not yet read is taken (or refused) and the
// dialog stays open; with nothing pending it closes.
void OkReadsFirst(platform::Form* f, QPushButton* ok, std::function<bool(bool& pending)> read) {
  // The form must have made OK with mrNone, or the button would close the dialog whatever the read
  // says. With an edited field the first press only takes the value and the second closes; a
  // refused value keeps the dialog open. The handler holds a copy of `read`, but the functions
  // passed in refer to their caller's locals, so the caller has to disconnect OK before it
  // returns.
  QObject::connect(ok, &QPushButton::clicked, f, [f, read] {
    bool pending = false;
    if (read(pending) && !pending) f->SetModalResult(mrOk);
  });
}

} // namespace

// ---- Curve type

TtypeDia::TtypeDia() {
  setWindowTitle("curve type");
  auto* g = new QGridLayout(this);
  SpeedButton1 = Speed("line", "SpeedButton1", this);
  SpeedButton2 = Speed("spline", "SpeedButton2", this);
  SpeedButton3 = Speed("b-spline", "SpeedButton3", this);
  Label1 = new QLabel("Number of points", this);
  Edit1 = Edit("Edit1", this);
  changeCount = new QCheckBox("Change # of pts", this);
  changeCount->setVisible(false);
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(SpeedButton1, 0, 0);
  g->addWidget(SpeedButton2, 0, 1);
  g->addWidget(SpeedButton3, 0, 2);
  g->addWidget(Label1, 1, 0);
  g->addWidget(Edit1, 1, 1);
  g->addWidget(OK, 2, 0);
  g->addWidget(Cancel, 2, 1);
}

TtypeDia& typeDia() {
  // A static pointer, not a static object: the form is made on first use and never destroyed, so
  // no widget destructor runs at exit after the application object is gone.
  static TtypeDia* f = new TtypeDia;
  return *f;
}

// Asks for the curve's type and its number of inner points. Returns false, with type and newCount
// untouched, when the curve has no point array or the dialog is cancelled.
bool AskCurveType(Curve* curve, uint8_t& type, int32_t& newCount) {
  if (!curve || !HasPointArray(curve)) return false;
  TtypeDia& d = typeDia();
  // Qt ignores a call that would uncheck the checked button of an exclusive set. The button that
  // receives true releases the others, so the order of these lines does not matter.
  d.SpeedButton1->setChecked(curve->curveType == LineCurveType);
  d.SpeedButton2->setChecked(curve->curveType == SplineCurveType);
  d.SpeedButton3->setChecked(curve->curveType == BSplineCurveType);
  // The two end points are not counted: a curve of 7 points shows 5, one of 2 points shows 0. The
  // clamp comes before the narrowing to 16 bits, where a negative number would turn into a large
  // one.
  const uint16_t opened = static_cast<uint16_t>(std::clamp(CurvePoints(curve)->count - 2, 0, 100));
  uint16_t field = opened;
  bool untouched = true, valid = true;
  SyncWordEdit(&d, d.Edit1, true, untouched, valid, field, 100, 0);
  OkReadsFirst(&d, d.OK, [&](bool& pending) {
    bool u = true, v = true;
    SyncWordEdit(&d, d.Edit1, false, u, v, field, 100, 0);
    pending = !u;
    return v;
  });
  AtMouse(d);
  SetDialogFont(&d);
  int r = d.ShowModal();
  // The handler refers to `field`, a local of this call; left connected on the reused form, it
  // would fire again at the next run's OK and write to a dead variable.
  QObject::disconnect(d.OK, nullptr, &d, nullptr);
  if (r != mrOk) return false;
  type = d.SpeedButton2->isChecked()   ? SplineCurveType
         : d.SpeedButton3->isChecked() ? BSplineCurveType
                                       : LineCurveType;
  newCount = CurveTypeNewCount(opened, field);
  return true;
}

// ---- Seam options

TSeamOptions::TSeamOptions() {
  setWindowTitle("Options");
  auto* v = new QVBoxLayout(this);
  // These buttons carry their own modal results, 101 to 103, which AskSeamOption maps to options 1
  // to 3.
  allEqual = AddButton("Make all seams equal to current seam", 101);
  increase = AddButton("Increase panel by outer seam", 102);
  reduce = AddButton("Reduce panel by inner seam", 103);
  Cancel = AddButton("Cancel", mrCancel);
  for (QPushButton* b : {allEqual, increase, reduce, Cancel})
    v->addWidget(b);
}

TSeamOptions& SeamOptions() {
  static TSeamOptions* f = new TSeamOptions;
  return *f;
}

bool AskSeamOption(int& option) {
  TSeamOptions& d = SeamOptions();
  AtMouse(d);
  SetDialogFont(&d);
  int r = d.ShowModal();
  // The result 102 gives option 2, for example. Cancel's result lies outside the range and gives
  // 0, which makes the function return false.
  option = r >= 101 && r <= 103 ? r - 100 : 0;
  return option != 0;
}

// ---- Text

TTextDia::TTextDia() {
  setWindowTitle("Text");
  auto* g = new QGridLayout(this);
  TextEdit = Edit("Text", this);
  TextEdit->setMaxLength(100);
  SizeEdit = Edit("Size", this);
  hEdit = Edit("h", this);
  vEdit = Edit("v", this);
  otherEnd = new QCheckBox("other end", this);
  rotate180 = new QCheckBox("rotate 180", this);
  otherSide = new QCheckBox("other side", this);
  auto* plot = new QGroupBox("plot", this);
  auto* pv = new QVBoxLayout(plot);
  textOnly = new QRadioButton("text only", plot);
  textAndLine = new QRadioButton("text & line", plot);
  pv->addWidget(textOnly);
  pv->addWidget(textAndLine);
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(new QLabel("Text", this), 0, 0);
  g->addWidget(TextEdit, 0, 1, 1, 3);
  g->addWidget(new QLabel("Size", this), 1, 0);
  g->addWidget(SizeEdit, 1, 1);
  g->addWidget(new QLabel("h", this), 2, 0);
  g->addWidget(hEdit, 2, 1);
  g->addWidget(new QLabel("v", this), 3, 0);
  g->addWidget(vEdit, 3, 1);
  g->addWidget(otherEnd, 1, 2);
  g->addWidget(rotate180, 2, 2);
  g->addWidget(otherSide, 3, 2);
  g->addWidget(plot, 1, 3, 3, 1);
  g->addWidget(OK, 4, 1);
  g->addWidget(Cancel, 4, 2);
}

// A single-line edit makes no use of Up and Down, so they reach the form, which passes them to
// ArrowKeyToEdit. Other keys go to the base class and keep their usual effect.
void TTextDia::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    int k = e->key();
    ArrowKeyToEdit(this, this, k);
    return;
  }
  platform::Form::keyPressEvent(e);
}

TTextDia& TextDia() {
  static TTextDia* f = new TTextDia;
  return *f;
}

// Edits a copy of the curve's text values; ApplyTextValues writes them back only after OK, so
// Cancel leaves the curve as it was.
bool EditCurveText(Curve* curve) {
  if (!curve) return false;
  TTextDia& d = TextDia();
  TextDialogValues v = OpenTextValues(curve);
  d.TextEdit->setText(QString::fromStdString(v.text));
  d.otherEnd->setChecked(v.style.otherEnd);
  d.rotate180->setChecked(v.style.rotate180);
  d.otherSide->setChecked(v.style.otherSide);
  d.textOnly->setChecked(v.style.textOnly != 0);
  d.textAndLine->setChecked(v.style.textOnly == 0);
  // One routine serves both directions: with `show` it writes the values to the fields, without it
  // it reads them. The loop goes through all three fields even after a refusal, so that `pending`
  // and the result cover each of them. Size is limited to 1..1000, h to 1..100000 and v to
  // -1000..1000.
  auto fields = [&](bool show, bool& pending) {
    bool valid = true;
    struct F {
      QLineEdit* e;
      double* value;
      double max, min;
    } fs[3] = {{d.SizeEdit, &v.style.height, 1000, 1},
               {d.hEdit, &v.style.along, 100000, 1},
               {d.vEdit, &v.style.across, 1000, -1000}};
    for (F& f : fs) {
      bool untouched = true, ok = true;
      SyncLengthEdit(&d, f.e, show, untouched, ok, *f.value, 0, f.max, f.min);
      if (!untouched) pending = true;
      if (!ok) valid = false;
    }
    return valid;
  };
  bool dummy = false;
  fields(true, dummy);
  OkReadsFirst(&d, d.OK, [&](bool& pending) { return fields(false, pending); });
  AtMouse(d);
  SetDialogFont(&d);
  int r = d.ShowModal();
  QObject::disconnect(d.OK, nullptr, &d, nullptr);
  if (r != mrOk) return false;
  v.text = d.TextEdit->text().toStdString();
  v.style.otherEnd = d.otherEnd->isChecked();
  v.style.rotate180 = d.rotate180->isChecked();
  v.style.otherSide = d.otherSide->isChecked();
  v.style.textOnly = d.textOnly->isChecked() ? 1 : 0;
  ApplyTextValues(curve, v);
  return true;
}

// ---- Nicks

TNickDia::TNickDia() {
  setWindowTitle("Nicks");
  auto* g = new QGridLayout(this);
  sizeEdit = Edit("nick size", this);
  angleEdit = Edit("angle per nick", this);
  mixScroll = new QScrollBar(Qt::Vertical, this);
  mixScroll->setObjectName("mixScroll");
  // Five steps of the mix between equal angle and equal width; NickScrollPosition and
  // NickMixOfPosition convert between the step and the balance.
  mixScroll->setRange(0, 4);
  mixScroll->setPageStep(1);
  mixScroll->setTracking(false); // the thumb acts on its release
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(new QLabel("nick size", this), 0, 0);
  g->addWidget(sizeEdit, 0, 1);
  g->addWidget(new QLabel("angle per nick", this), 1, 0);
  g->addWidget(angleEdit, 1, 1);
  g->addWidget(new QLabel("equal angle", this), 0, 2);
  g->addWidget(mixScroll, 1, 2, 2, 1);
  g->addWidget(new QLabel("equal width", this), 3, 2);
  g->addWidget(OK, 4, 0);
  g->addWidget(Cancel, 4, 1);
}

void TNickDia::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
    int k = e->key();
    ArrowKeyToEdit(this, this, k);
    return;
  }
  platform::Form::keyPressEvent(e);
}

TNickDia& NickDia() {
  static TNickDia* f = new TNickDia;
  return *f;
}

// Edits the nicks with a live preview painted straight on the canvas, using drawCopy in place of
// the curve. Without a canvas or a drawCopy the dialog still works, only without the picture. The
// curve itself is changed only after OK.
bool EditNicks(Curve* curve, Curve* drawCopy, double exaggeration, double outerWidth) {
  if (!curve) return false;
  TNickDia& d = NickDia();
  NickBlock v = OpenNickValues(curve);
  ShapeEditorState& st = ShapeEditor;
  // The preview: the old nicks painted over in the background colour, then the new ones.
  NickBlock drawn = v;
  bool shown = false;
  auto draw = [&](const NickBlock& b, uint32_t colour) {
    if (!st.canvas || !drawCopy) return;
    ViewRec view = st.view;
    view.displayList = nullptr;
    st.canvas->SetPenMode(platform::PenMode::Copy);
    st.canvas->SetPenColor(colour);
    DrawNicks(&view, drawCopy, b.balance, b.anglePerNick, b.size, outerWidth * exaggeration);
    if (ShapeEditorEvents.Repaint) ShapeEditorEvents.Repaint();
  };
  auto preview = [&] {
    if (shown) draw(drawn, ShapeBackgroundColour);
    drawn = v;
    draw(drawn, ShapeEditorLineColour.get());
    shown = true;
  };
  auto fields = [&](bool show, bool& pending) {
    bool valid = true, u = true, ok = true;
    // Reading goes through local copies and a refused value does not reach `v`, so the preview and
    // ApplyNickValues see only accepted values.
    double size = v.size, angle = v.anglePerNick;
    SyncFractionEdit(&d, d.sizeEdit, show, u, ok, size, outerWidth, 100, 0);
    if (!u) pending = true;
    if (ok && !show) v.size = size;
    valid &= ok;
    u = ok = true;
    SyncUnitEdit(&d, d.angleEdit, show, u, ok, angle, 7, 90, 0.1);
    if (!u) pending = true;
    if (ok && !show) v.anglePerNick = angle;
    valid &= ok;
    return valid;
  };
  bool dummy = false;
  fields(true, dummy);
  // Set before the handler is connected below, so that filling the form does not fire a preview of
  // its own.
  d.mixScroll->setValue(NickScrollPosition(v.balance));
  preview();
  for (QLineEdit* e : {d.sizeEdit, d.angleEdit})
    QObject::connect(e, &QLineEdit::editingFinished, &d, [&] {
      // Leaving a field or pressing Enter in it takes the value; the preview is painted again only
      // when the text had been edited.
      bool pending = false;
      fields(false, pending);
      if (pending) preview();
    });
  QObject::connect(d.mixScroll, &QScrollBar::valueChanged, &d, [&](int pos) {
    v.balance = NickMixOfPosition(pos);
    preview();
  });
  OkReadsFirst(&d, d.OK, [&](bool& pending) {
    bool ok = fields(false, pending);
    // While the dialog stays open after a first OK, the preview already shows the values just
    // taken.
    if (pending) preview();
    return ok;
  });
  AtMouse(d);
  SetDialogFont(&d);
  int r = d.ShowModal();
  for (QObject* o : std::initializer_list<QObject*>{d.OK, d.sizeEdit, d.angleEdit, d.mixScroll})
    QObject::disconnect(o, nullptr, &d, nullptr);
  if (shown) draw(drawn, ShapeBackgroundColour);
  if (r != mrOk) return false;
  ApplyNickValues(curve, v);
  return true;
}

// ---- Scale

TscaleFitDia::TscaleFitDia() {
  setWindowTitle("scale");
  auto* g = new QGridLayout(this);
  scaleEdit = Edit("scale", this);
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(new QLabel("scale", this), 0, 0);
  g->addWidget(scaleEdit, 0, 1);
  g->addWidget(OK, 1, 0);
  g->addWidget(Cancel, 1, 1);
}

TscaleFitDia& scaleFitDia() {
  static TscaleFitDia* f = new TscaleFitDia;
  return *f;
}

bool AskScale(double& factor) {
  TscaleFitDia& d = scaleFitDia();
  double value = 1;
  bool u = true, v = true;
  SyncFractionEdit(&d, d.scaleEdit, true, u, v, value, 0, 100000, 1);
  OkReadsFirst(&d, d.OK, [&](bool& pending) {
    bool uu = true, vv = true;
    SyncFractionEdit(&d, d.scaleEdit, false, uu, vv, value, 0, 100000, 1);
    pending = !uu;
    return vv;
  });
  d.placed = 0;
  SetDialogFont(&d);
  int r = d.ShowModal();
  QObject::disconnect(d.OK, nullptr, &d, nullptr);
  if (r != mrOk) return false;
  factor = value;
  return true;
}

// ---- Rotate

TGetFitRotate::TGetFitRotate() {
  setWindowTitle(" ");
  auto* g = new QGridLayout(this);
  Label1 = new QLabel(this);
  Edit1 = Edit("Edit1", this);
  Edit1->setToolTip("anticlockwise angle of rotation");
  Help = AddButton("Help", mrNone);
  horizontal = AddButton("horizontal", mrNone);
  horizontal->setToolTip("make selected curve horizontal");
  vertical = AddButton("vertical", mrNone);
  vertical->setToolTip("make selected curve vertical");
  auto* box = new QGroupBox("origin", this);
  box->setToolTip("point around which the selected object(s) are rotated");
  auto* bv = new QVBoxLayout(box);
  const char* names[3] = {"(X,Y) point", "centre of line", "centre of object"};
  for (int i = 0; i < 3; ++i) {
    origin[i] = new QRadioButton(names[i], box);
    bv->addWidget(origin[i]);
    // Captures i by value, since the loop variable is gone when the click comes. The choice is
    // stored at once and stays even if the dialog is then cancelled.
    connect(origin[i], &QRadioButton::clicked, this, [i] { RotateOriginPref.set(i); });
  }
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  g->addWidget(Label1, 0, 0);
  g->addWidget(Edit1, 0, 1);
  g->addWidget(Help, 0, 2);
  g->addWidget(horizontal, 1, 0);
  g->addWidget(vertical, 1, 1);
  g->addWidget(box, 2, 0, 1, 2);
  g->addWidget(OK, 3, 0);
  g->addWidget(Cancel, 3, 1);
}

TGetFitRotate& GetFitRotate() {
  static TGetFitRotate* f = new TGetFitRotate;
  return *f;
}

// Shows the prompt and the angle, lets the horizontal and vertical buttons fill in the angles
// worked out by the caller, and hands back the accepted angle. `angle` is changed only when the
// result is true.
bool AskRotation(const std::string& prompt, const std::string& help, double& angle,
                 double verticalAngle, double horizontalAngle, double max, double min) {
  TGetFitRotate& d = GetFitRotate();
  d.Label1->setText(QString::fromStdString(prompt));
  // The form is reused: the width before widening is remembered and put back after the run, or a
  // long prompt would raise the starting width of the next call.
  const int base = d.width();
  const int wide =
      RotateFormWidth(base, d.Label1->fontMetrics().horizontalAdvance(d.Label1->text()));
  d.resize(wide, d.height());
  d.Help->setVisible(!help.empty());
  // The stored number indexes the three origin buttons, so a value outside 0..2 is replaced by 0
  // first.
  if (RotateOriginPref.get() > 2 || RotateOriginPref.get() < 0) RotateOriginPref.set(0);
  d.origin[RotateOriginPref.get()]->setChecked(true);
  double value = angle;
  bool u = true, v = true;
  SyncUnitEdit(&d, d.Edit1, true, u, v, value, 7, max, min);
  // Sets the value and shows it in the field; the dialog stays open, so the user can still change
  // the angle before OK.
  auto put = [&](double a) {
    value = a;
    bool uu = true, vv = true;
    SyncUnitEdit(&d, d.Edit1, true, uu, vv, value, 7, max, min);
    d.Edit1->setFocus();
  };
  QObject::connect(d.horizontal, &QPushButton::clicked, &d, [&] { put(horizontalAngle); });
  QObject::connect(d.vertical, &QPushButton::clicked, &d, [&] { put(verticalAngle); });
  QObject::connect(d.Help, &QPushButton::clicked, &d, [&] { InformationBox(help); });
  // Unlike OkReadsFirst, this OK closes at the first press when the value is accepted, even if it
  // was just typed.
  QObject::connect(d.OK, &QPushButton::clicked, &d, [&] {
    bool uu = true, vv = true;
    SyncUnitEdit(&d, d.Edit1, false, uu, vv, value, 7, max, min);
    if (vv) d.SetModalResult(mrOk);
  });
  d.placed = 0;
  SetDialogFont(&d);
  int r = d.ShowModal();
  for (QObject* o : std::initializer_list<QObject*>{d.OK, d.horizontal, d.vertical, d.Help})
    QObject::disconnect(o, nullptr, &d, nullptr);
  d.resize(base, d.height());
  if (r != mrOk) return false;
  angle = value;
  return true;
}

// ---- Preferences

TShapePref::TShapePref() {
  setWindowTitle("preferences");
  auto* g = new QGridLayout(this);
  auto* axes = new QGroupBox("Global Axes", this);
  auto* av = new QHBoxLayout(axes);
  SpeedButton1 = Speed("normal", "SpeedButton1", axes);
  SpeedButton1->setToolTip("normal global coordinate system (recommended)");
  SpeedButton2 = Speed("up side down", "SpeedButton2", axes);
  SpeedButton2->setToolTip("up side down global coordinate system (not recommended)");
  av->addWidget(SpeedButton1);
  av->addWidget(SpeedButton2);
  snap = new QCheckBox("snap to points", this);
  snap->setToolTip("when dragging will make the mouse snap to x and y locations of other points in "
                   "the panel.  Can also be turned on/off using the F9 key on the keyboard");
  showNet = new QCheckBox("show net", this);
  showNet->setToolTip("draw the net associated with any b-spline curves");
  useLast = new QCheckBox("use the last plot/cut/back style when adding", this);
  useLast->setToolTip("when adding or pasting a curve it will make sure the curve is the same "
                      "style(plot or cut) as the previous curve you added or duplicated");
  selectedColour = new ColourPanel("selected line color", this);
  selectedColour->setToolTip("colour of selected line (default is green)");
  groupColour = new ColourPanel("group line color", this);
  groupColour->setToolTip("colour of any other lines which are grouped to the currently selected "
                          "line (default is magenta)");
  TolvenrandCntrlAdjust = new QCheckBox("Ctrl key required to start Adjustment", this);
  TolvenrandCntrlAdjust->setObjectName("TolvenrandCntrlAdjust");
  TolvenrandCntrlAdjust->setToolTip(
      "need to hold down the Ctrl key on the keyboard to be able to drag points with the mouse.  "
      "Recommended because it prevents accidentially adjusting a point by clicking close to it");
  duplicateRightAngle = new QCheckBox("Duplicate offset is right angles to line", this);
  duplicateRightAngle->setToolTip(
      "when duplicating a horizontal or vertical line (Ctrl+D) the duplicated line will be shifted "
      "in a direction 90 degrees to the line");
  OK = AddButton("OK", mrOk);
  Cancel = AddButton("Cancel", mrCancel);
  int row = 0;
  g->addWidget(axes, row++, 0, 1, 2);
  for (QWidget* w :
       std::initializer_list<QWidget*>{snap, showNet, useLast, selectedColour, groupColour,
                                       TolvenrandCntrlAdjust, duplicateRightAngle})
    g->addWidget(w, row++, 0, 1, 2);
  g->addWidget(OK, row, 0);
  g->addWidget(Cancel, row, 1);
  for (ColourPanel* p : {selectedColour, groupColour})
    p->onClick = [p] {
      // Both panels run this same lambda and so share one colour dialog, made at the first click.
      // The chosen colour goes only to the panel here; ShowShapePreferences stores it after OK.
      static TColorDialog* dialog = new TColorDialog;
      dialog->CustomColors = {"ColorA=008C00", "ColorB=DC00DC"};
      dialog->Color = p->Colour();
      if (dialog->Execute()) p->SetPanelColor(dialog->Color);
    };
}

TShapePref& ShapePref() {
  static TShapePref* f = new TShapePref;
  return *f;
}

// Loads the form from the stored preferences and from ShapeEditor, and writes back to both only
// after OK. As the form is reused, loading it each time also wipes the choices left by a cancelled
// run. The result is true when the settings were stored.
bool ShowShapePreferences() {
  TShapePref& d = ShapePref();
  ShapeEditorState& st = ShapeEditor;
  d.SpeedButton1->setChecked(!ShapeUpsideDownAxes.get());
  d.SpeedButton2->setChecked(ShapeUpsideDownAxes.get() != 0);
  d.snap->setChecked(ShapeSnapToPoints.get() != 0);
  d.showNet->setChecked(ShapeShowNet.get() != 0);
  d.useLast->setChecked(st.useLastPenStyle);
  d.selectedColour->SetPanelColor(ShapeEditorLineColour.get());
  d.groupColour->SetPanelColor(ShapeEditorGroupColour.get());
  d.TolvenrandCntrlAdjust->setChecked(st.ctrlRequired);
  d.duplicateRightAngle->setChecked(st.duplicateRightAngle);
  d.placed = 0;
  SetDialogFont(&d);
  if (d.ShowModal() != mrOk) return false;
  ShapeUpsideDownAxes.set(d.SpeedButton2->isChecked() ? 1 : 0);
  ShapeSnapToPoints.set(d.snap->isChecked() ? 1 : 0);
  ShapeShowNet.set(d.showNet->isChecked() ? 1 : 0);
  st.useLastPenStyle = d.useLast->isChecked();
  ShapeEditorLineColour.set(d.selectedColour->Colour());
  ShapeEditorGroupColour.set(d.groupColour->Colour());
  st.ctrlRequired = d.TolvenrandCntrlAdjust->isChecked();
  st.duplicateRightAngle = d.duplicateRightAngle->isChecked();
  return true;
}
