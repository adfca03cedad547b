// The redo-plotting dialog.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <vector>

#include "core/FabricData.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"
#include "plotting/PlotList.h"
#include "plotting/RedoPlot.h"
#include "plotting/SpeedDialog.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// The "redo plotting" window.
class TScrollPlot : public platform::Form {
public:
  TScrollPlot() {
    setWindowTitle("redo plotting");
    setMinimumHeight(130);
    auto* all = new QVBoxLayout(this);
    Shape1 = new QLabel(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(400, 40);
    all->addWidget(Shape1, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("pen speed", this), 0, 0);
    PenSpeed = new QLineEdit(this);
    PenSpeed->setObjectName("PenSpeed");
    grid->addWidget(PenSpeed, 0, 1);
    grid->addWidget(new QLabel("mm/s", this), 0, 2);
    grid->addWidget(new QLabel("knife speed", this), 1, 0);
    KnifeSpeed = new QLineEdit(this);
    KnifeSpeed->setObjectName("KnifeSpeed");
    grid->addWidget(KnifeSpeed, 1, 1);
    grid->addWidget(new QLabel("mm/s", this), 1, 2);
    all->addLayout(grid);
    Back = AddButton("<< back", mrNone);
    Back->setObjectName("Back");
    Forward = AddButton("forward >>", mrNone);
    Forward->setObjectName("Forward");
    Continue = AddButton("Continue", mrNone);
    Continue->setObjectName("Continue");
    Finish = AddButton("Finish", mrNone);
    Finish->setObjectName("Finish");
    Zoom = AddButton("zoom", mrNone);
    Zoom->setObjectName("Zoom");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Back, Forward, Continue, Finish, Zoom})
      buttons->addWidget(b);
    all->addLayout(buttons);
    QObject::connect(Back, &QPushButton::clicked, this, [this] { Step(true); });
    QObject::connect(Forward, &QPushButton::clicked, this, [this] { Step(false); });
    QObject::connect(Continue, &QPushButton::clicked, this, [this] { ContinueClick(); });
    QObject::connect(Finish, &QPushButton::clicked, this, [this] {
      state->current = -1;
      SetModalResult(mrCancel);
    });
    QObject::connect(Zoom, &QPushButton::clicked, this, [this] { ZoomClick(); });
    auto* exits = NewEditExitFilter(this, [this] { Sync(false); });
    PenSpeed->installEventFilter(exits);
    KnifeSpeed->installEventFilter(exits);
  }

  // Borrows the caller's state for this showing and works on it directly, so steps and speed edits
  // are in place when it returns. The form is reused, which is why the list, strip origin and
  // modified flags are set afresh.
  bool Run(RedoState& s) {
    state = &s;
    list = BuildRedoDisplayList(s.highest);
    originX = 0;
    lastScale = 0;
    PenSpeed->setModified(false);
    KnifeSpeed->setModified(false);
    Sync(true);
    Back->setEnabled(CanStepBack(s));
    // ScrollPlotSync sets current and highest to the same ID, so there is nothing ahead until a
    // step back.
    Forward->setEnabled(false);
    SetDialogFont(this);
    // Centred, 50 pixels above the foot of the screen, clear of the nest it points at.
    const platform::ScreenRect area = platform::WorkArea();
    move(area.left + (area.Width() - width()) / 2, area.bottom - 50 - height());
    DrawStrip();
    return ShowModal() == mrOk;
  }

  // Moves both speeds between the state and the edits, with the limits from GetSpeedLimits, and
  // tells whether they were valid. Only ContinueClick uses the answer.
  bool Sync(bool show) {
    bool untouched = true;
    bool valid = true;
    uint16_t lo = 0, hi = 0;
    GetSpeedLimits(lo, hi);
    SyncWordEdit(this, PenSpeed, show, untouched, valid, state->penSpeed, hi, lo);
    SyncWordEdit(this, KnifeSpeed, show, untouched, valid, state->knifeSpeed, hi, lo);
    return valid;
  }

  // Arrow keys come here even while a button is disabled; StepBack and StepForward then leave
  // current alone. The old run must get its own colour back before current changes, or it would
  // stay yellow.
  void Step(bool back) {
    HighlightRun(RunStartID(state->current, true), false);
    if (back)
      StepBack(*state);
    else
      StepForward(*state);
    // The current ID can lie inside a run, at the stop itself for instance, so the run's start is
    // looked up before drawing.
    HighlightRun(RunStartID(state->current, true), true);
    Back->setEnabled(CanStepBack(*state));
    Forward->setEnabled(CanStepForward(*state));
    DrawStrip();
  }

  void ContinueClick() {
    if (Sync(false)) SetModalResult(mrOk);
  }

  void ZoomClick() {
    hide();
    // The button's text doubles as the zoom state.
    if (Zoom->text() != "unzoom") {
      resize(width(), 300);
      Zoom->setText("unzoom");
    } else {
      resize(width(), minimumHeight());
      Zoom->setText("zoom");
    }
    show();
  }

  // The runs sent so far, the current one in green, on a strip whose height is the fabric's
  // width; the strip follows the current run.
  void DrawStrip() {
    // Run draws before the window is shown, when the label may not have its laid-out size yet, so
    // the label's minimum serves as a floor.
    QPixmap strip(std::max(Shape1->width(), 400), std::max(Shape1->height(), 40));
    strip.fill(palette().color(QPalette::Button));
    if (strip.height() <= 20) {
      Shape1->setPixmap(strip);
      return;
    }
    double w = FabricWidth.get();
    // A strip 40 pixels high for a fabric width of 1600 gives 0.025 pixels per unit; without a
    // width the scale is 1, which avoids dividing by zero.
    double scale = w > 0 ? strip.height() / w : 1;
    int32_t run = RunStartID(state->current, true);
    originX = RedoStripOrigin(list, run, originX, scale, strip.width());
    lastScale = scale;
    QPainter p(&strip);
    p.setClipRect(strip.rect().adjusted(2, 2, -2, -2));
    QPointF at;
    for (const RedoEntry& e : list) {
      // Screen y grows downwards, so table y is flipped: at height 40 and scale 0.025, y 400 lands
      // on 30.
      QPointF q(originX + e.point.x * scale, strip.height() - e.point.y * scale);
      if (e.penDown) {
        QColor own(e.colour & 0xFF, (e.colour >> 8) & 0xFF, (e.colour >> 16) & 0xFF);
        p.setPen(e.moveID == run ? QColor(0, 128, 0) : own);
        p.drawLine(at, q);
      }
      // Pen-up entries draw nothing but still move this point, so separate runs are not joined by
      // a line. The list opens with a run start, so the point is set before the first line.
      at = q;
    }
    p.end();
    Shape1->setPixmap(strip);
  }

  std::vector<RedoEntry> list;
  double originX = 0;
  double lastScale = 0;
  QLabel* Shape1;
  QLineEdit *PenSpeed, *KnifeSpeed;
  QPushButton *Back, *Forward, *Continue, *Finish, *Zoom;
  // Points to the caller's RedoState and is set by each Run, which therefore has to come before
  // Sync, Step or DrawStrip.
  RedoState* state = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
      Step(event->key() == Qt::Key_Left);
      event->accept();
      return;
    }
    platform::Form::keyPressEvent(event);
  }
};

} // namespace

// The form is made once and kept, so a window left zoomed opens zoomed the next time.
bool ShowScrollPlot(RedoState& s) {
  static TScrollPlot* form = new TScrollPlot;
  return form->Run(s);
}
