// The redo-plotting dialog.
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <functional>

#include "core/FabricData.h"
#include "core/MessagesForms.h"
#include "core/UnitEdits.h"
#include "platform/ui/Form.h"
#include "plotting/PlotList.h"
#include "plotting/RedoPlot.h"
#include "plotting/SpeedDialog.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

class RedoExitFilter : public QObject {
public:
  RedoExitFilter(QObject* parent, std::function<void()> onExit)
      : QObject(parent), onExit_(std::move(onExit)) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      auto* edit = qobject_cast<QLineEdit*>(watched);
      if (edit && edit->window()->isVisible() && reason != Qt::ActiveWindowFocusReason &&
          reason != Qt::PopupFocusReason)
        onExit_();
    }
    return false;
  }

private:
  std::function<void()> onExit_;
};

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
    auto* exits = new RedoExitFilter(this, [this] { Sync(false); });
    PenSpeed->installEventFilter(exits);
    KnifeSpeed->installEventFilter(exits);
  }

  bool Run(RedoState& s) {
    state = &s;
    PenSpeed->setModified(false);
    KnifeSpeed->setModified(false);
    Sync(true);
    Back->setEnabled(CanStepBack(s));
    Forward->setEnabled(false);
    SetDialogFont(this);
    DrawStrip();
    return ShowModal() == mrOk;
  }

  bool Sync(bool show) {
    bool untouched = true;
    bool valid = true;
    uint16_t lo = 0, hi = 0;
    GetSpeedLimits(lo, hi);
    SyncWordEdit(this, PenSpeed, show, untouched, valid, state->penSpeed, hi, lo);
    SyncWordEdit(this, KnifeSpeed, show, untouched, valid, state->knifeSpeed, hi, lo);
    return valid;
  }

  void Step(bool back) {
    if (back)
      StepBack(*state);
    else
      StepForward(*state);
    Back->setEnabled(CanStepBack(*state));
    Forward->setEnabled(CanStepForward(*state));
    DrawStrip();
  }

  void ContinueClick() {
    if (Sync(false)) SetModalResult(mrOk);
  }

  void ZoomClick() {
    hide();
    if (Zoom->text() != "unzoom") {
      resize(width(), 300);
      Zoom->setText("unzoom");
    } else {
      resize(width(), minimumHeight());
      Zoom->setText("zoom");
    }
    show();
  }

  // The runs sent so far, the current one in green.
  void DrawStrip() {
    QPixmap strip(std::max(Shape1->width(), 400), std::max(Shape1->height(), 40));
    strip.fill(palette().color(QPalette::Button));
    QPainter p(&strip);
    double w = FabricWidth.get();
    double scale = w > 0 ? (strip.height() - 4) / w : 1;
    double left = 1e300;
    for (const PlotQueueNode* n = PlotQueueHead; n; n = n->next)
      for (const PlotItem* i = n->list; i; i = i->next)
        left = std::min(left, i->target.x);
    if (left > 1e299) left = 0;
    for (const PlotQueueNode* n = PlotQueueHead; n; n = n->next) {
      int32_t run = 0;
      Point2D at;
      for (const PlotItem* i = n->list; i; i = i->next) {
        if (i->kind == PlotKindMove || i->kind == PlotKindCircle) run = i->moveID;
        if (run > state->highest) break;
        if (i->kind == PlotKindLine || i->kind == PlotKindBlock) {
          p.setPen(run == state->current ? QColor(0, 128, 0) : n->cutFlag ? Qt::red : Qt::blue);
          p.drawLine(QPointF(2 + (at.x - left) * scale, strip.height() - 2 - at.y * scale),
                     QPointF(2 + (i->target.x - left) * scale,
                             strip.height() - 2 - i->target.y * scale));
        }
        at = i->target;
      }
    }
    p.end();
    Shape1->setPixmap(strip);
  }

  QLabel* Shape1;
  QLineEdit *PenSpeed, *KnifeSpeed;
  QPushButton *Back, *Forward, *Continue, *Finish, *Zoom;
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

bool ShowScrollPlot(RedoState& s) {
  static TScrollPlot* form = new TScrollPlot;
  return form->Run(s);
}
