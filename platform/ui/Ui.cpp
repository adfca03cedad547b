#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace platform {

namespace {
std::optional<ScreenRect> workAreaOverride;
std::optional<ScreenPoint> mouseOverride;
IdleHandler idleHandler;
QTimer* idleTimer = nullptr;

// The message loop's idle step: a zero timer fires once the queue is empty. A handler that
// asks to be called again keeps the timer running; otherwise it rests for a moment.
void EnsureIdleTimer() {
  if (idleTimer || !QCoreApplication::instance()) return;
  idleTimer = new QTimer(QCoreApplication::instance());
  QObject::connect(idleTimer, &QTimer::timeout, [] {
    bool done = true;
    if (!RunIdleHandler(done)) {
      idleTimer->stop();
      return;
    }
    idleTimer->setInterval(done ? 20 : 0);
  });
}
} // namespace

ScreenRect WorkArea() {
  if (workAreaOverride) return *workAreaOverride;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* s = app->primaryScreen()) {
      QRect g = s->availableGeometry();
      return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }
  }
  return {0, 0, 1024, 768};
}

ScreenPoint MousePos() {
  if (mouseOverride) return *mouseOverride;
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void SetWorkAreaForTest(const ScreenRect& r) {
  workAreaOverride = r;
}
void SetMousePosForTest(const ScreenPoint& p) {
  mouseOverride = p;
}
void ClearScreenOverridesForTest() {
  workAreaOverride.reset();
  mouseOverride.reset();
}

IdleHandler SetIdleHandler(IdleHandler handler) {
  IdleHandler old = std::move(idleHandler);
  idleHandler = std::move(handler);
  EnsureIdleTimer();
  if (idleTimer) {
    if (idleHandler) {
      idleTimer->start(0);
    } else {
      idleTimer->stop();
    }
  }
  return old;
}

bool RunIdleHandler(bool& done) {
  if (!idleHandler) return false;
  IdleHandler h = idleHandler; // the handler may replace itself
  h(done);
  return true;
}

bool IsMainThread() {
  auto* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void RunInMainThread(const std::function<void()>& call) {
  if (IsMainThread()) {
    call();
    return;
  }
  // The worker waits on a lock of its own rather than inside the toolkit, so that what the
  // call wrote is seen by the worker in the same order the thread checkers see it.
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        call();
        std::lock_guard<std::mutex> hold(lock);
        done = true;
        ended.notify_one();
      },
      Qt::QueuedConnection);
  std::unique_lock<std::mutex> hold(lock);
  ended.wait(hold, [&] { return done; });
}

} // namespace platform
