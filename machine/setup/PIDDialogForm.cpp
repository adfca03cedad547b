/*
 * Runs a drive tuning test from a form of edits and plots what came back. A test button gathers
 * the edits through Input(), PIDStepTest fills `response`, and drawDutyClick turns that into the
 * view's display list. ResetClick then fits the list to the plot and FormPaint draws it on the
 * canvas in Shape1, which paintEvent copies to the screen. Paging and zooming work on the existing
 * list, so they need no new test. The form is one kept instance, so the last response outlives a
 * closed dialog.
 */
#include "machine/setup/PIDDialogForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "machine/link/ComThread.h"
#include "machine/link/LegacyUart.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"

TPIDPlot::TPIDPlot(TPIDDia* owner) : QWidget(owner), owner_(owner) {
  setMinimumSize(600, 300);
  canvas.SetSize(600, 300);
}

void TPIDPlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

// The canvas is resized before the owner is told, because ViewRect takes its size from the canvas
// and the refit would otherwise use the old one.
void TPIDPlot::resizeEvent(QResizeEvent*) {
  canvas.SetSize(width(), height());
  owner_->FormResize();
}

void TPIDPlot::mousePressEvent(QMouseEvent* e) {
  owner_->Shape1MouseDown(int(e->position().x()), int(e->position().y()));
}

void TPIDPlot::mouseMoveEvent(QMouseEvent* e) {
  owner_->Shape1MouseMove(int(e->position().x()), int(e->position().y()));
}

void TPIDPlot::mouseReleaseEvent(QMouseEvent* e) {
  owner_->Shape1MouseUp(int(e->position().x()), int(e->position().y()));
}

TPIDDia::TPIDDia() {
  setWindowTitle("PID");
  auto* layout = new QVBoxLayout(this);
  Shape1 = new TPIDPlot(this);
  layout->addWidget(Shape1, 1);
  auto* grid = new QGridLayout;
  int at = 0;
  auto edit = [&](const char* label) {
    auto* e = new QLineEdit(this);
    grid->addWidget(new QLabel(label, this), at / 6, (at % 6) * 2);
    grid->addWidget(e, at / 6, (at % 6) * 2 + 1);
    ++at;
    return e;
  };
  Speed = edit("speed");
  Gain = edit("gain");
  Diff = edit("diff");
  Anti = edit("anti");
  pwmPeriod = edit("PWM");
  Duration = edit("duration");
  midbandscale = edit("mid-band scale");
  lowGainScale = edit("low gain scale");
  highGainTime = edit("hi gain time");
  maxCurrent = edit("max current");
  iterStart = edit("iter start");
  iterEnd = edit("iter end");
  layout->addLayout(grid);
  auto* checks = new QHBoxLayout;
  auto check = [&](const char* caption) {
    auto* c = new QCheckBox(caption, this);
    checks->addWidget(c);
    return c;
  };
  clipDuty = check("clip duty");
  drawDuty = check("drawDuty");
  encoder = check("encoder");
  B = check("B");
  linear = check("linear");
  morph = check("morph");
  midbandencoder = check("mid-band encoder");
  EncoderCompensate = check("EncoderCompensate");
  layout->addLayout(checks);
  auto* steps = new QHBoxLayout;
  StepSize = new QButtonGroup(this);
  const char* sizes[] = {"1/8", "1/4", "1/2", "full"};
  for (int i = 0; i < 4; ++i) {
    stepSizes[size_t(i)] = new QRadioButton(sizes[i], this);
    StepSize->addButton(stepSizes[size_t(i)], i);
    steps->addWidget(stepSizes[size_t(i)]);
  }
  layout->addLayout(steps);
  auto* tests = new QHBoxLayout;
  const char* captions[] = {"PID x+", "PID x-", "PID y+", "PID y-",
                            "PID z+", "PID z-", "PID B+", "PID B-"};
  // Axis codes in step with the captions, x being 2 and y 1. Even positions are the plus buttons,
  // so i = 3 is "PID y-" with axis 1 and direction 0.
  const int axes[] = {2, 2, 1, 1, 3, 3, 5, 5};
  for (int i = 0; i < 8; ++i) {
    QPushButton* b = AddButton(captions[i], platform::mrNone);
    tests->addWidget(b);
    tests_[size_t(i)] = b;
    const int axis = axes[i], direction = i % 2 == 0 ? 1 : 0;
    connect(b, &QPushButton::clicked, this,
            [this, b, axis, direction] { TestClick(b, axis, direction); });
  }
  PIDxpos = tests_[0], PIDxneg = tests_[1], PIDypos = tests_[2], PIDyneg = tests_[3];
  PIDzpos = tests_[4], PIDzneg = tests_[5], PIDbpos = tests_[6], PIDbneg = tests_[7];
  layout->addLayout(tests);
  auto* labels = new QHBoxLayout;
  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  Label8 = new QLabel(this);
  Label9 = new QLabel(this);
  for (QLabel* l : {Label1, Label2, Label8, Label9})
    labels->addWidget(l);
  layout->addLayout(labels);
  auto* buttons = new QHBoxLayout;
  More = AddButton("<", platform::mrNone);
  More->setToolTip("toggle");
  Less = AddButton(">", platform::mrNone);
  Zoom = AddButton("Zoom", platform::mrNone);
  Reset = AddButton("Reset", platform::mrNone);
  Ok = AddButton("Ok", platform::mrOk);
  Cancel = AddButton("Cancel", platform::mrCancel);
  for (QPushButton* b : {More, Less, Zoom, Reset, Ok, Cancel})
    buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(More, &QPushButton::clicked, this, [this] { MoreClick(); });
  connect(Less, &QPushButton::clicked, this, [this] { LessClick(); });
  connect(Zoom, &QPushButton::clicked, this, [this] { ZoomClick(); });
  connect(Reset, &QPushButton::clicked, this, [this] { ResetClick(); });
  connect(drawDuty, &QCheckBox::clicked, this, [this] { drawDutyClick(); });
  connect(clipDuty, &QCheckBox::clicked, this, [this] { clipDutyClick(); });
  // FormCreate: an empty display list bound to the plot's canvas.
  InitView(&Shape1->canvas, view);
  // Has to exist before the first resize or show, since both end in FormPaint, which draws it.
  NewDisplayList(&view, 16, true);
}

TPIDDia::~TPIDDia() {
  // The list goes while Shape1 and its canvas still exist; Qt deletes the child widgets after this
  // body.
  KillDisplayList(&view);
}

IntRect TPIDDia::ViewRect() const {
  return {0, 0, Shape1->canvas.Width(), Shape1->canvas.Height()};
}

// Puts the edits back to their starting values at each opening; the checkboxes and `response` keep
// what they had.
void TPIDDia::FormShow() {
  zooming = banding = false;
  timeScale = 2;
  stepSizes[0]->setChecked(true);
  const std::pair<QLineEdit*, const char*> defaults[] = {
      {Speed, "500"},          {Gain, "20"},      {Diff, "12"},        {Anti, "30"},
      {iterStart, "4000"},     {iterEnd, "7000"}, {pwmPeriod, "2000"}, {lowGainScale, "0.5"},
      {highGainTime, "10000"}, {maxCurrent, "2"}, {Duration, "0"},     {midbandscale, "0"}};
  for (const auto& [e, text] : defaults)
    e->setText(text);
  SetJobStateWord(0);
  ScreenOnlyFlag = 0;
  SetDialogFont(this);
  ResetClick();
}

void TPIDDia::FormResize() {
  ResetClick();
}

void TPIDDia::ResetClick() {
  ZoomToFit(&view, ViewRect());
  FormPaint();
}

// Pages by one full plot width: on a 600 pixel canvas the origin moves by 600. The list is
// transformed before painting so that its points follow the new origin.
void TPIDDia::MoreClick() {
  view.originX += ViewRect().Right - ViewRect().Left;
  TransformDisplayList(&view);
  FormPaint();
}

void TPIDDia::LessClick() {
  view.originX -= ViewRect().Right - ViewRect().Left;
  TransformDisplayList(&view);
  FormPaint();
}

void TPIDDia::ZoomClick() {
  zooming = true;
}

// Draws into the off-screen canvas; update() merely queues the paintEvent that shows it. The fill
// comes first to wipe the previous picture, and the clip keeps zoomed curves inside the plot.
void TPIDDia::FormPaint() {
  platform::Canvas& c = Shape1->canvas;
  const IntRect r = ViewRect();
  c.SetBrushColor(WindowColour.get());
  c.FillRect({r.Left, r.Top, r.Right, r.Bottom});
  c.SetClipRect({r.Left, r.Top, r.Right, r.Bottom});
  DrawDisplayList(&view);
  c.ClearClip();
  Shape1->update();
}

// Rebuilds the curves from the kept response, after a new test as well as for a changed box. The
// PWM edit is read afresh and scales the duty curve, while the sample times keep the period used
// in the test. The refit at the end drops any zoom.
void TPIDDia::drawDutyClick() {
  std::string time;
  DrawPIDResponse(view, response, pwmPeriod->text().toInt(), timeScale, drawDuty->isChecked(),
                  clipDuty->isChecked(), time);
  Label8->setText(platform::ToQString(time));
  ResetClick();
}

void TPIDDia::clipDutyClick() {
  drawDutyClick();
}

// Text that does not parse reads as 0: "12.5" in an integer edit gives 0, and so does "0,5" in a
// decimal one, as Qt converts these in the C locale.
PIDTestInput TPIDDia::Input() const {
  PIDTestInput in;
  in.speed = Speed->text().toDouble();
  in.set.gain = Gain->text().toInt();
  in.set.diff = Diff->text().toInt();
  in.set.anti = Anti->text().toInt();
  in.set.lowGainScale = lowGainScale->text().toDouble();
  in.set.highGainTime = highGainTime->text().toInt();
  in.set.maxCurrent = maxCurrent->text().toDouble();
  in.pwmPeriod = pwmPeriod->text().toInt();
  in.iterStart = iterStart->text().toInt();
  in.iterEnd = iterEnd->text().toInt();
  in.bChecked = B->isChecked();
  in.encoderCompensate = EncoderCompensate->isChecked();
  return in;
}

// The larger font marks the test run last. When the link can't be opened the outcome's texts are
// empty, so the three labels go blank while the plot stays.
void TPIDDia::TestClick(QPushButton* button, int axis, int direction) {
  button->setEnabled(false);
  for (QPushButton* b : tests_) {
    QFont f = b->font();
    f.setPointSize(b == button ? 15 : 10);
    b->setFont(f);
  }
  timeScale = PIDTimeScale(axis);
  const PIDTestOutcome out = PIDStepTest(axis, direction, Input(), response);
  Label1->setText(platform::ToQString(out.count));
  Label2->setText(platform::ToQString(out.speed));
  Label9->setText(platform::ToQString(out.samples));
  if (out.drawn) drawDutyClick();
  button->setEnabled(true);
  // Disabling the button cost it the keyboard focus; giving it back lets the same test be repeated
  // from the keyboard.
  button->setFocus();
}

void TPIDDia::Shape1MouseDown(int x, int y) {
  if (!zooming) return;
  banding = true;
  bandCorner = {x, y};
  LastMousePoint = {x, y};
}

void TPIDDia::Shape1MouseMove(int x, int y) {
  if (banding) LastMousePoint = {x, y};
}

// ZoomToBox is passed the pressed corner only, so the release point is put in LastMousePoint
// first. Clearing both flags makes one click on Zoom good for one band.
void TPIDDia::Shape1MouseUp(int x, int y) {
  if (!banding) return;
  LastMousePoint = {x, y};
  ZoomToBox(&view, ViewRect(), bandCorner, true, bandCorner);
  banding = zooming = false;
  TransformDisplayList(&view);
  FormPaint();
}

void TPIDDia::keyPressEvent(QKeyEvent* event) {
  // Control counts only while a band is being drawn and is then kept from the base form. The
  // switched setting stays for later bands.
  if (banding && event->key() == Qt::Key_Control) {
    CentredZoomBox = !CentredZoomBox;
    return;
  }
  platform::Form::keyPressEvent(event);
}

TPIDDia& PIDDia() {
  static TPIDDia* form = new TPIDDia;
  return *form;
}

void ShowPIDDialog() {
  if (!DebugOn()) return;
  TPIDDia& dia = PIDDia();
  dia.FormShow();
  dia.ShowModal();
}
