// The options dialog of automatic nesting and the progress window of a run.
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefNesting.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "nesting/AutoNestForms.h"
#include "nesting/AutoNestStart.h"
#include "nesting/autonest/AutoCompact.h"
#include "nesting/autonest/AutoNestTrace.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Form.h"
#include "platform/ui/MainThreadWait.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

// A pointer instead of a direct call, so another listener can take the end of a run; FormClose
// calls through it once the worker and the search are gone.
void (*AutoNestMessageTarget)(int stopped) = AutoNestFinished;

TAutoCompactFront::TAutoCompactFront() {
  setWindowTitle(" auto nesting");
  auto* all = new QVBoxLayout(this);
  cPairPanels = new QCheckBox("pair panels", this);
  cPairPanels->setObjectName("cPairPanels");
  c180 = new QCheckBox("allow 180", this);
  c180->setObjectName("c180");
  auto* frame = new QHBoxLayout;
  cFrameTol = new QCheckBox("max frame overlap", this);
  cFrameTol->setObjectName("cFrameTol");
  frameTolEdit = new QLineEdit(this);
  frameTolEdit->setObjectName("frameTolEdit");
  frame->addWidget(cFrameTol);
  frame->addWidget(frameTolEdit);
  groupGap = new QGroupBox("gap between panels", this);
  groupGap->setObjectName("groupGap");
  auto* g = new QVBoxLayout(groupGap);
  PlotOptionsGap = new QRadioButton(groupGap);
  PlotOptionsGap->setObjectName("PlotOptionsGap");
  // With automatic exclusion off, Qt neither unchecks the other button nor stops a click from
  // unchecking this one, so both click handlers set both buttons explicitly.
  PlotOptionsGap->setAutoExclusive(false);
  auto* other = new QHBoxLayout;
  OtherGap = new QRadioButton("other", groupGap);
  OtherGap->setObjectName("OtherGap");
  OtherGap->setAutoExclusive(false);
  Edit1 = new QLineEdit(groupGap);
  Edit1->setObjectName("Edit1");
  other->addWidget(OtherGap);
  other->addWidget(Edit1);
  g->addWidget(PlotOptionsGap);
  g->addLayout(other);
  all->addWidget(cPairPanels);
  all->addWidget(c180);
  all->addLayout(frame);
  all->addWidget(groupGap);
  auto* buttons = new QHBoxLayout;
  // OK carries mrNone and leaves the result to OkClick, which sets mrOk only after the edits are
  // valid and the small-gap question is settled.
  Ok = AddButton("OK", mrNone);
  Ok->setObjectName("Ok");
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setObjectName("Cancel");
  HelpButton = AddButton("Help", mrNone);
  HelpButton->setObjectName("HelpButton");
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  buttons->addWidget(HelpButton);
  all->addLayout(buttons);
  QObject::connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  QObject::connect(OtherGap, &QRadioButton::clicked, this, [this] { OtherGapClick(); });
  QObject::connect(PlotOptionsGap, &QRadioButton::clicked, this, [this] { PlotOptionsGapClick(); });
  QObject::connect(cFrameTol, &QCheckBox::clicked, this, [this] { cFrameTolClick(); });
  // Qt emits editingFinished on Return as well as on loss of focus. Both edits share one handler
  // because SyncEdits deals with the two together.
  QObject::connect(Edit1, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
  QObject::connect(frameTolEdit, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
}

// Writes the two length fields into their edits when `show` is true and reads the edits back into
// the fields when it is false. The overlap edit is not looked at once the gap has been refused, so
// one bad value is dealt with at a time.
bool TAutoCompactFront::SyncEdits(bool show) {
  bool untouched = true, valid = true;
  SyncLengthEdit(this, Edit1, show, untouched, valid, otherGap, 0, 100, 0);
  if (!valid) return false;
  SyncLengthEdit(this, frameTolEdit, show, untouched, valid, maxFrameOverlap, 0, 2000, 0);
  return valid;
}

// Reloads the controls from the preferences before each showing, because the form object outlives
// a run and would otherwise still hold what was typed before a Cancel. Pairing is not read from a
// preference and goes back to checked each time.
void TAutoCompactFront::FormShow() {
  SetDialogFont(this);
  otherGap = AutoOtherGap.get();
  maxFrameOverlap = AutoMaxFrameOverlap.get();
  cFrameTol->setChecked(AutoFrameTolerance.get() != 0);
  cFrameTol->setVisible(true);
  cPairPanels->setChecked(true);
  c180->setChecked(AutoAllow180.get() != 0);
  PlotOptionsGap->setText(
      QString::fromLatin1(("from Plot Options : " + LengthToText(PanelGap.get(), 0)).c_str()));
  bool other = AutoUseOtherGap.get() != 0;
  PlotOptionsGap->setChecked(!other);
  OtherGap->setChecked(other);
  Edit1->setVisible(other);
  frameTolEdit->setVisible(cFrameTol->isChecked());
  SyncEdits(true);
  if (other) Edit1->selectAll();
}

// The result is ignored here: OkClick repeats the check, and that is the one that keeps the dialog
// open.
void TAutoCompactFront::Edit1Exit() {
  SyncEdits(false);
}

// OkClick calls this too, so it checks its own button instead of relying on a click having done
// so.
void TAutoCompactFront::OtherGapClick() {
  Edit1->setVisible(true);
  OtherGap->setChecked(true);
  PlotOptionsGap->setChecked(false);
  Edit1->setFocus();
  Edit1->selectAll();
}

// Only the display changes. otherGap keeps its number, so going back to the other gap brings it up
// again.
void TAutoCompactFront::PlotOptionsGapClick() {
  Edit1->setVisible(false);
  PlotOptionsGap->setChecked(true);
  OtherGap->setChecked(false);
}

void TAutoCompactFront::cFrameTolClick() {
  frameTolEdit->setVisible(cFrameTol->isChecked());
  frameTolEdit->selectAll();
}

// Validates, asks about a small gap and only then writes the preferences. Both early returns leave
// the dialog open with no preference written.
void TAutoCompactFront::OkClick() {
  if (!SyncEdits(false)) return;
  double g = OtherGap->isChecked() ? otherGap : PanelGap.get();
  // The limit sits just under 1 mm so that rounding in a unit conversion does not trigger the
  // question: 0.9995 passes, 0.5 is asked about.
  if (g < 0.999) {
    int unit = CurrentUnit();
    platform::ScreenPoint m = platform::MousePos();
    int a = MessageBoxAt(AutoNestSmallGapQuestion(unit), true, true, 0, m.y, m.x);
    if (a == platform::mrCancel) return;
    // Yes switches to the other gap even when the small one came from the plot options, since
    // PanelGap is not changed here. The replacement is stored below without a second OK. No falls
    // through and keeps the small gap.
    if (a == platform::mrYes) {
      OtherGapClick();
      otherGap = AutoNestSmallGapValue(unit);
      SyncEdits(true);
    }
  }
  // An unused other gap is not stored, so the preference keeps the last one that was really
  // chosen. The overlap further down is stored even when its box is unchecked.
  if (OtherGap->isChecked()) AutoOtherGap.set(otherGap);
  AutoUseOtherGap.set(OtherGap->isChecked() ? 1 : 0);
  AutoAllow180.set(c180->isChecked() ? 1 : 0);
  AutoFrameTolerance.set(cFrameTol->isChecked() ? 1 : 0);
  AutoMaxFrameOverlap.set(maxFrameOverlap);
  SetModalResult(mrOk);
}

// Built on first use and never deleted, so no widget destructor runs at exit after the
// QApplication has gone.
TAutoCompactFront& AutoCompactFront() {
  static TAutoCompactFront* form = new TAutoCompactFront;
  return *form;
}

// `pairPanels` is written on Cancel as well, so the return value decides whether it means
// anything.
bool RunAutoCompactFront(bool& pairPanels) {
  TAutoCompactFront& f = AutoCompactFront();
  f.placed = 0;
  platform::ScreenPoint m = platform::MousePos();
  PlaceDialog(f, m.x, m.y, 6);
  f.FormShow();
  bool ok = f.ShowModal() == mrOk;
  pairPanels = f.cPairPanels->isChecked();
  return ok;
}

// ---- The progress window.

class AutoNestDrawing : public QWidget {
public:
  explicit AutoNestDrawing(TAutoCompactDia* owner) : QWidget(owner), owner_(owner) {}

protected:
  // The dialog holds the picture and does the drawing. It opens its QPainter on this widget, which
  // Qt allows only while the widget's own paintEvent is running.
  void paintEvent(QPaintEvent*) override { owner_->FormPaint(); }

private:
  TAutoCompactDia* owner_;
};

TAutoCompactDia::TAutoCompactDia() {
  setWindowTitle("auto nesting");
  setModal(false);
  auto* all = new QVBoxLayout(this);
  Shape1 = new AutoNestDrawing(this);
  Shape1->setObjectName("Shape1");
  Shape1->setMinimumHeight(120);
  all->addWidget(Shape1, 1);
  auto* row = new QHBoxLayout;
  auto label = [&](const char* name, const char* text) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    row->addWidget(l);
    return l;
  };
  Label1 = label("Label1", "0");
  Label2 = label("Label2", "100%");
  QFont big = Label1->font();
  big.setPointSize(big.pointSize() * 2);
  Label1->setFont(big);
  Label2->setFont(big);
  Label3 = label("Label3", "gap");
  Label3->setEnabled(false);
  Labeltime = label("Labeltime", "");
  LabelTime2 = label("LabelTime2", "");
  Labeltime3 = label("Labeltime3", "");
  Label4 = label("Label4", "");
  Label5 = label("Label5", "");
  Label6 = label("Label6", "");
  pairRadials = new QCheckBox("pair radials", this);
  pairRadials->setObjectName("pairRadials");
  pairRadials->setEnabled(false);
  row->addWidget(pairRadials);
  pauseButton = AddButton("pause", mrNone);
  pauseButton->setObjectName("pauseButton");
  Stop = AddButton("Stop", mrNone);
  Stop->setObjectName("Stop");
  row->addWidget(pauseButton);
  row->addWidget(Stop);
  all->addLayout(row);
  QObject::connect(Stop, &QPushButton::clicked, this, [this] { StopClick(); });
  QObject::connect(pauseButton, &QPushButton::clicked, this, [this] { pauseButtonClick(); });
  FormCreate();
}

TAutoCompactDia::~TAutoCompactDia() = default;

// Places the window along the bottom of the screen at full width and 40 percent of the height,
// with 45 pixels left below. On a screen 1080 high, h is 432 and the top is at 603. Without a
// primary screen, 1280 by 1024 is assumed.
void TAutoCompactDia::FormCreate() {
  QScreen* s = QGuiApplication::primaryScreen();
  QRect r = s ? s->geometry() : QRect(0, 0, 1280, 1024);
  int h = static_cast<int>(std::lround(r.height() * 0.4));
  setGeometry(1, r.height() - h - 45, r.width(), h);
  runCount = 0;
}

// Starts a run on AutoNestList: makes a new search, clears what the previous run left in the
// window, hooks up the callbacks and starts the thread.
void TAutoCompactDia::FormShow(bool pairPanels) {
  ++runCount;
  search = std::make_unique<AutoNestSearch>();
  search->panels = AutoNestList;
  Stop->setVisible(true);
  pairRadials->setChecked(pairPanels);
  search->pairPanels = pairRadials->isChecked();
  for (QLabel* l : {Label1, Label2, Labeltime, LabelTime2, Labeltime3, Label4, Label5, Label6})
    l->clear();
  pauseButton->setVisible(DebugOn());
  pauseButton->setText("pause");
  Label3->setText(QString::fromLatin1(AutoNestGapText().c_str()));
  picture = AutoNestPicture{};
  trace.clear();
  stopped = 0;
  ResetAutoNestRun();
  worker = std::make_unique<TautoNestThread>(*search);
  // The count brackets the call so that closeEvent can tell when the worker is still waiting for
  // this thread to return.
  worker->onBest = [this] {
    ++inWorkerCall;
    BestUpdate();
    --inWorkerCall;
  };
  worker->onTime = [this] {
    ++inWorkerCall;
    TimeUpdate();
    --inWorkerCall;
  };
  // Posted to the event loop instead of closing here, so that FormClose does not wait for the
  // worker from inside the worker's own call.
  worker->onClose = [this] { QTimer::singleShot(0, this, [this] { close(); }); };
  worker->onMessage = [this](const std::string& text) {
    ++inWorkerCall;
    ShowMsg(text);
    --inWorkerCall;
  };
  worker->onTrace = [this](const std::string& text) {
    ++inWorkerCall;
    // The stop's shapes over the best nest while its values are shown.
    trace = AutoTraceShapes();
    // Copied together with the shapes, so FormPaint can scale the trace even while `picture` is
    // still empty.
    traceStripWidth = static_cast<double>(AutoRun.stripWidth);
    traceSpacing = static_cast<double>(AutoRun.spacing);
    Shape1->update();
    DebugWarn(text);
    trace.clear();
    Shape1->update();
    --inWorkerCall;
  };
  // Started last: the callbacks and the cleared fields must be in place before the thread can call
  // back.
  worker->Start();
}

void TAutoCompactDia::BestUpdate() {
  // Once a stop is requested the window is closing and late results are not shown. The pointer is
  // tested first because FormClose resets it.
  if (!worker || worker->stop) return;
  worker->painting = true;
  // Taken while the worker waits for this call: the painter never reads its state.
  picture = MakeAutoNestPicture(*search);
  Label1->setText(
      QString::fromLatin1(AutoNestLengthText(picture.bestLength, LengthUnit.get()).c_str()));
  if (picture.bestLength > 0)
    Label2->setText(QString::fromLatin1(
        AutoNestUseText(picture.totalArea, picture.bestLength, picture.stripWidth).c_str()));
  if (DebugOn()) {
    Label5->setText(QString::number(picture.overlapCount));
    Label4->setText(QString::fromLatin1((RealToText(1, picture.droppedShare) + "%").c_str()));
  }
  Shape1->update();
  worker->painting = false;
}

void TAutoCompactDia::TimeUpdate() {
  if (!worker || worker->stop) return;
  worker->painting = true;
  int64_t now = platform::ClockHundredths();
  Labeltime->setText(QString::fromLatin1(AutoNestTimeText(now - search->startTime).c_str()));
  // A negative improvementTime leaves the label blank, as FormShow cleared it.
  if (search->improvementTime >= 0)
    LabelTime2->setText(
        QString::fromLatin1(AutoNestTimeText(search->improvementTime - search->startTime).c_str()));
  Labeltime3->setText(QString::number(static_cast<qlonglong>(AutoRun.evaluations)));
  worker->painting = false;
}

// Draws the whole image on an off-screen canvas and copies it over in one step. It reads `picture`
// and `trace`, which this thread fills, and not the search.
void TAutoCompactDia::FormPaint() {
  if (!isVisible()) return;
  QPainter p(Shape1);
  platform::Canvas canvas(Shape1->width(), Shape1->height());
  if (worker) worker->painting = true;
  platform::ScreenRect frame{0, 0, Shape1->width(), Shape1->height()};
  DrawAutoNestPicture(canvas, picture, frame);
  // With no history yet, 0 is passed as the first length, which makes AutoNestDrawTransform use
  // the vertical scale in both directions.
  if (!trace.empty())
    DrawAutoTraceShapes(canvas, trace, frame,
                        AutoNestDrawTransform(frame, traceStripWidth, traceSpacing,
                                              picture.history.empty() ? 0 : picture.history[0]));
  if (worker) worker->painting = false;
  p.drawImage(0, 0, platform::CanvasImage(canvas));
}

// `stopped` is set before the close because FormClose passes it on: 1 makes AutoNestFinished keep
// the nest, while 0 makes it ask whether to discard the result.
void TAutoCompactDia::StopClick() {
  if (!isVisible()) return;
  Stop->setVisible(false);
  stopped = 1;
  close();
}

void TAutoCompactDia::pauseButtonClick() {
  if (!isVisible() || !worker) return;
  worker->paused = !worker->paused;
  pauseButton->setText(worker->paused ? "resume" : "pause");
}

void TAutoCompactDia::closeEvent(QCloseEvent* event) {
  if (inWorkerCall > 0) {
    // Closed from inside one of the worker's calls (a message box): the worker cannot end
    // before that call returns, so the close waits until it has.
    if (worker) worker->stop = true;
    // The close is retried through the event loop until inWorkerCall is back to 0, which gives the
    // open call its chance to finish.
    event->ignore();
    QTimer::singleShot(0, this, [this] { close(); });
    return;
  }
  FormClose();
  event->accept();
}

// Ends the run in a fixed order: request the stop, wait, join, take the results out of the search,
// free it, and report last.
void TAutoCompactDia::FormClose() {
  if (worker) {
    worker->stop = true;
    // The worker may be inside a call into this thread or a message box: keep serving
    // them until it has finished.
    platform::WaitServingMainThread([&] { return worker->finished.load(); });
    worker->Join();
    // The worker was built on *search, so it goes first. After Join nothing else is changing the
    // search while its results are read.
    worker.reset();
    if (search->stopped) stopped = 1;
    // Kept in globals because the search ends here, while CaptureOverlap needs both values
    // afterwards.
    AutoNestFirstOverlapEvaluation = AutoRun.firstOverlapEvaluation;
    AutoNestRunGap = static_cast<double>(AutoRun.gap);
    ApplyBestNest(*search);
    FreeAutoNestSearch(*search);
    search.reset();
  }
  AutoNestMessageTarget(stopped);
}

TAutoCompactDia& AutoCompactDia() {
  static TAutoCompactDia* form = new TAutoCompactDia;
  return *form;
}

void ShowAutoCompactDia(const std::string& caption, bool pairPanels) {
  TAutoCompactDia& d = AutoCompactDia();
  d.setWindowTitle(QString::fromLatin1(caption.c_str()));
  // Shown before FormShow starts the worker, since FormPaint and StopClick do nothing while the
  // window is hidden.
  d.show();
  d.FormShow(pairPanels);
}

// Asking creates the window if there is none yet; it stays hidden until it is shown for a run.
bool AutoCompactDiaVisible() {
  return AutoCompactDia().isVisible();
}

void AutoCompactDiaToFront() {
  AutoCompactDia().raise();
  AutoCompactDia().activateWindow();
}
