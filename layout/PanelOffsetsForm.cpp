/*
 * Builds the layout's two preference dialogs and its offsets window in code and runs them modally.
 * Each form is a single instance, made at its accessor's first call and kept, so a run routine
 * refills the widgets before it shows them. The preference dialogs load the stored settings and
 * write them back only when ShowModal returns mrOk. In the offsets window the vertical scroll
 * bar's value is the one record of which panel is shown: a change refills the labels and schedules
 * a repaint, and both look the panel up through PanelAtPosition.
 */
#include "layout/PanelOffsetsForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "layout/DesignPanel.h"
#include "platform/ui/Ui.h"
#include "sail/ProgramVariants.h"

using platform::mrCancel;
using platform::mrOk;

namespace {

void OkCancel(platform::Form& f, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  f.AddOkCancelRow(layout, ok, cancel);
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* text) {
  auto* r = new QRadioButton(text, parent);
  r->setObjectName(name);
  return r;
}

// Item 0 is 5 and item 4 is 9. TOffsetPref::Show and Read convert between index and count with the
// same 5, so a change of the range here has to be made there too.
QComboBox* Counts(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  for (int n = 5; n <= 9; ++n)
    c->addItem(QString::number(n));
  return c;
}

} // namespace

// ---- Offsets preferences.

TOffsetPref::TOffsetPref() {
  setWindowTitle("Preferences");
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  LabelNum = new QLabel("#", this);
  Num = Counts(this, "Num");
  grid->addWidget(LabelNum, 0, 0);
  grid->addWidget(Num, 0, 1);
  LabelX = new QLabel("X", this);
  // Each choice gets a parent widget of its own because Qt makes radio buttons exclusive among
  // those with the same parent; put straight on the dialog, checking y1 would clear x1.
  auto* xs = new QWidget(this);
  auto* xl = new QHBoxLayout(xs);
  x1 = Radio(xs, "x1", "list");
  x2 = Radio(xs, "x2", "none");
  xl->addWidget(x1);
  xl->addWidget(x2);
  grid->addWidget(LabelX, 1, 0);
  grid->addWidget(xs, 1, 1);
  auto* ys = new QWidget(this);
  auto* yl = new QHBoxLayout(ys);
  y1 = Radio(ys, "y1", "fabric width");
  y2 = Radio(ys, "y2", "less seam");
  yl->addWidget(y1);
  yl->addWidget(y2);
  grid->addWidget(new QLabel("Y", this), 2, 0);
  grid->addWidget(ys, 2, 1);
  auto* ends = new QWidget(this);
  auto* el = new QHBoxLayout(ends);
  y3 = Radio(ends, "y3", "ends as pairs");
  y4 = Radio(ends, "y4", "from edge");
  el->addWidget(y3);
  el->addWidget(y4);
  grid->addWidget(ends, 3, 1);
  column->addLayout(grid);
  Group2 = new QGroupBox("Head offsets", this);
  Group2->setObjectName("Group2");
  auto* hl = new QGridLayout(Group2);
  LabelNumHead = new QLabel("#", Group2);
  NumHead = Counts(Group2, "NumHead");
  hl->addWidget(LabelNumHead, 0, 0);
  hl->addWidget(NumHead, 0, 1);
  LabelXHead = new QLabel("X", Group2);
  auto* hx = new QWidget(Group2);
  auto* hxl = new QHBoxLayout(hx);
  x1head = Radio(hx, "x1head", "list");
  x2head = Radio(hx, "x2head", "none");
  hxl->addWidget(x1head);
  hxl->addWidget(x2head);
  hl->addWidget(LabelXHead, 1, 0);
  hl->addWidget(hx, 1, 1);
  auto* hy = new QWidget(Group2);
  auto* hyl = new QHBoxLayout(hy);
  y1head = Radio(hy, "y1head", "0");
  y2head = Radio(hy, "y2head", "1");
  y3head = Radio(hy, "y3head", "2");
  hyl->addWidget(y1head);
  hyl->addWidget(y2head);
  hyl->addWidget(y3head);
  hl->addWidget(hy, 2, 1);
  column->addWidget(Group2);
  // Each choice's buttons are a row of their own, without a frame: the dialog keeps the
  // heights it was drawn with.
  for (QHBoxLayout* row : {xl, yl, el, hxl, hyl})
    row->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  grid->setVerticalSpacing(0);
  hl->setVerticalSpacing(0);
  OkCancel(*this, column, OK, Cancel);
}

// Loads the head widgets too, then hides their group; a caller that wants the group shows it
// afterwards. With enable false only the station counts and the X choices are greyed out, while
// the Y choices stay open.
void TOffsetPref::Show(const OffsetPrefs& o, bool enable) {
  Num->setCurrentIndex(o.number - 5);
  (o.xPositions ? x1 : x2)->setChecked(true);
  (o.yFromFabricWidth ? y1 : y2)->setChecked(true);
  (o.endsAsPairs ? y3 : y4)->setChecked(true);
  NumHead->setCurrentIndex(o.headNumber - 5);
  (o.headXPositions ? x1head : x2head)->setChecked(true);
  (o.headYMode == 0 ? y1head : o.headYMode == 1 ? y2head : y3head)->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{Num, x1, x2, LabelNum, LabelX, NumHead, x1head,
                                                    x2head, LabelNumHead, LabelXHead})
    w->setEnabled(enable);
  Group2->setVisible(false);
  resize(width(), 200);
}

// The inverse of Show: index 4 gives 9 stations. The head values are read even while their group
// is hidden, so OK stores them back as they were loaded.
OffsetPrefs TOffsetPref::Read() const {
  OffsetPrefs o;
  o.number = Num->currentIndex() + 5;
  o.xPositions = x1->isChecked();
  o.yFromFabricWidth = y1->isChecked();
  o.endsAsPairs = y3->isChecked();
  o.headNumber = NumHead->currentIndex() + 5;
  o.headXPositions = x1head->isChecked();
  o.headYMode = y1head->isChecked() ? 0 : y2head->isChecked() ? 1 : 2;
  return o;
}

TOffsetPref& OffsetPrefForm() {
  static TOffsetPref* form = new TOffsetPref;
  return *form;
}

bool SailEditOffsetPrefs(bool enable) {
  return RunOffsetPrefDialog(enable, false);
}

bool RunOffsetPrefDialog(bool enable, bool headOffsets) {
  TOffsetPref& f = OffsetPrefForm();
  f.Show(ReadOffsetPrefs(), enable);
  // Show has just hidden the group and set the low height, also after an earlier run with head
  // offsets, so both are set again here.
  if (headOffsets) {
    f.Group2->setVisible(true);
    f.resize(f.width(), 300);
  }
  SetDialogFont(&f);
  if (f.ShowModal() != mrOk) return false;
  WriteOffsetPrefs(f.Read());
  return true;
}

// ---- Panel preferences.

TPanelPrefDia::TPanelPrefDia() {
  setWindowTitle("Preferences");
  auto* column = new QVBoxLayout(this);
  auto box = [&](const char* name, const char* text) {
    auto* b = new QCheckBox(text, this);
    b->setObjectName(name);
    column->addWidget(b);
    return b;
  };
  PanelColours = box("PanelColours", "Display panel colours");
  // Hidden, yet RunPanelPrefDialog still loads and stores it, so an OK keeps the setting, with any
  // nonzero value becoming 1.
  PanelColours->setVisible(false);
  ClipRadial = box("ClipRadial", "Clip radial seams");
  removeInfl = box("removeInfl", "Remove inflexions");
  InternalMarks = box("InternalMarks", "Internal marks for battens");
  seamsBothSides = box("seamsBothSides", "Seams on both sides for Gennakers");
  innerSeamsEqual = box("innerSeamsEqual", "inner seams change with turnovers");
  OkCancel(*this, column, OK, Cancel);
}

TPanelPrefDia& PanelPrefForm() {
  static TPanelPrefDia* form = new TPanelPrefDia;
  return *form;
}

bool SailRunPanelPrefDia() {
  return RunPanelPrefDialog("Seams on both sides for Gennakers", true);
}

bool RunPanelPrefDialog(const char* seamsCaption, bool battenMarks) {
  TPanelPrefDia& f = PanelPrefForm();
  f.seamsBothSides->setText(seamsCaption);
  f.InternalMarks->setVisible(battenMarks);
  // One table serves both loading and storing, so a box cannot be read from one setting and
  // written to another.
  struct Pair {
    QCheckBox* box;
    prefs::ByteField field;
  } pairs[] = {
      {f.PanelColours, DisplayPanelColours},      {f.ClipRadial, ClipRadialSeams},
      {f.removeInfl, RemoveInflexionsPref},       {f.InternalMarks, BattenInternalMarks},
      {f.seamsBothSides, SeamsOnBothSidesOption}, {f.innerSeamsEqual, InnerSeamsWithTurnovers}};
  for (const Pair& p : pairs)
    p.box->setChecked(p.field.get() != 0);
  SetDialogFont(&f);
  if (f.ShowModal() != mrOk) return false;
  for (const Pair& p : pairs)
    p.field.set(p.box->isChecked() ? 1 : 0);
  return true;
}

// ---- The offsets window.

TPanelOffsetDia::TPanelOffsetDia() {
  setWindowTitle("Panel Offsets");
  auto* column = new QVBoxLayout(this);
  auto* labels = new QGridLayout();
  for (int i = 0; i < 5; ++i) {
    top[i] = new QLabel(this);
    top[i]->setObjectName(QString("top%1").arg(i));
    bot[i] = new QLabel(this);
    bot[i]->setObjectName(QString("bot%1").arg(i));
    labels->addWidget(top[i], 0, i);
    labels->addWidget(bot[i], 1, i);
  }
  column->addLayout(labels);
  auto* row = new QHBoxLayout();
  Shape1 = new InterfacePicture(this);
  Shape1->setMinimumSize(400, 250);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { Draw(c, w, h); };
  row->addWidget(Shape1, 1);
  vScroll = new QScrollBar(Qt::Vertical, this);
  vScroll->setObjectName("vScroll");
  // valueChanged then comes when a dragged slider is let go, not at each position on the way, so a
  // drag refreshes the window once.
  vScroll->setTracking(false);
  row->addWidget(vScroll);
  column->addLayout(row);
  scaleScroll = new QScrollBar(Qt::Horizontal, this);
  scaleScroll->setObjectName("scaleScroll");
  scaleScroll->setRange(1, 50);
  column->addWidget(scaleScroll);
  auto* buttons = new QHBoxLayout();
  Pref = AddButton("Pref.", platform::mrNone);
  Pref->setObjectName("Pref");
  OK = AddButton("OK", mrOk);
  OK->setObjectName("OK");
  buttons->addStretch();
  buttons->addWidget(Pref);
  buttons->addWidget(OK);
  column->addLayout(buttons);
  connect(vScroll, &QScrollBar::valueChanged, this, [] { ShowPanelOffsetValues(); });
  connect(scaleScroll, &QScrollBar::valueChanged, this, [this](int v) {
    SetOffsetsScale(v);
    Shape1->update();
  });
  connect(Pref, &QPushButton::clicked, this, [this] {
    if (EditOffsetPrefs(enablePrefs)) ShowPanelOffsetValues();
  });
}

void TPanelOffsetDia::ShowPanel(PanelOffsetLabels (*labels)(Panel3D*)) {
  Panel3D* p = PanelAtPosition(vScroll->value());
  const PanelOffsetLabels l = labels(p);
  for (int i = 0; i < 5; ++i) {
    top[i]->setText(QString::fromStdString(l.top[i]));
    bot[i]->setText(QString::fromStdString(l.bot[i]));
  }
  Shape1->update();
}

// Makes the outline's display list anew at each repaint. The background is filled first, so with
// no panel or no list the picture is left blank.
void TPanelOffsetDia::Draw(platform::Canvas& c, int w, int h) {
  c.SetSize(w, h);
  c.SetBrushColor(WindowColour.get());
  c.FillRect({0, 0, w, h});
  const Panel3D* p = PanelAtPosition(vScroll->value());
  if (!p) return;
  ViewRec view;
  InitView(&c, view);
  if (!NewDisplayList(&view, 100, true)) return;
  c.SetPenColor(LineColour.get());
  DrawPanelOffsetOutline(&view, p, OffsetsScale(), DebugOn());
  // The fit has to come before the WorldToScreen calls, which place the caption and the marks in
  // the fitted view.
  ZoomToFit(&view, {0, 0, w, h});
  DrawDisplayList(&view);
  // The middle stations of the two seams by integer division: stations 2 and 9 give 5. The caption
  // is centred halfway between them.
  const int mb = (p->bottomFirst + p->bottomLast) / 2, mt = (p->topFirst + p->topLast) / 2;
  const Point2D mid = Interpolate2D(BottomPt(p, mb).flat, TopPt(p, mt).flat, 0.5);
  IntPoint s;
  WorldToScreen(&view, mid, s);
  const std::string caption = PanelOffsetCaption(p);
  c.SetFontColor(LineColour.get());
  c.TextOut(s.x - c.TextWidth(caption) / 2, s.y - c.TextHeight(caption) / 2, caption);
  c.SetPenColor(0x000000);
  // A kind 1 mark only moves the pen and a kind 3 mark draws to itself, so the sequence 1, 3, 3
  // becomes one line of two segments. The order in the list matters: a kind 0 mark between them
  // would leave the pen at the foot of its cross.
  for (const PanelMark* m = p->marks; m; m = m->next) {
    WorldToScreen(&view, m->flat, s);
    if (m->kind == 0) {
      c.MoveTo(s.x - 5, s.y);
      c.LineTo(s.x + 6, s.y);
      c.MoveTo(s.x, s.y - 5);
      c.LineTo(s.x, s.y + 6);
    } else if (m->kind == 1) {
      c.MoveTo(s.x, s.y);
    } else if (m->kind == 3) {
      c.LineTo(s.x, s.y);
    }
  }
  KillDisplayList(&view);
}

// Setting the bar is enough, as its valueChanged signal refreshes the window; at either end
// nothing happens. The bar counts down along the panel list: with 5 panels, value 5 is the head
// panel and Step(-1) moves to the second.
void TPanelOffsetDia::Step(int by) {
  const int next = std::clamp(vScroll->value() + by, vScroll->minimum(), vScroll->maximum());
  if (next != vScroll->value()) vScroll->setValue(next);
}

void TPanelOffsetDia::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_PageUp:
    Step(-1);
    return;
  case Qt::Key_PageDown:
    Step(1);
    return;
  default:
    platform::Form::keyPressEvent(event);
  }
}

// Qt reports 120 for one wheel notch: +120 gives Step(-1), the same as Page Up, and -240 gives
// Step(2).
void TPanelOffsetDia::wheelEvent(QWheelEvent* event) {
  Step(-event->angleDelta().y() / 120);
}

TPanelOffsetDia& PanelOffsetForm() {
  static TPanelOffsetDia* form = new TPanelOffsetDia;
  return *form;
}

void SailShowPanelOffsetValues() {
  PanelOffsetForm().ShowPanel();
}

void ShowPanelOffsets(bool enablePrefs) {
  if (!PanelLayout.panels) return;
  TPanelOffsetDia& f = PanelOffsetForm();
  f.enablePrefs = enablePrefs;
  f.count = CountDesignPanels();
  {
    // Without the block, setRange or setValue could refresh the window before the bar is fully
    // set. The labels are filled once, by the explicit call further down.
    const QSignalBlocker block(f.vScroll);
    f.vScroll->setRange(1, f.count);
    f.vScroll->setValue(f.count);
  }
  {
    // Blocked so that loading the bar does not write back: a scale outside 1 to 50 is clamped for
    // display, and the signal would store the clamped value.
    const QSignalBlocker block(f.scaleScroll);
    f.scaleScroll->setValue(OffsetsScale());
  }
  ShowPanelOffsetValues();
  SetDialogFont(&f);
  f.ShowModal();
  // The steps from the list's head to the panel last shown, reckoned as in PanelAtPosition: 5
  // panels and value 3 give 2.
  PanelLayout.offsetsPanel = f.count - f.vScroll->value();
}
