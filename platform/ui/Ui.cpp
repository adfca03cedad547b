#include "platform/ui/Ui.h"

#include "platform/ui/MainThreadWait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

namespace {
std::optional<ScreenRect> workAreaOverride;
// Wakes a main thread waiting in WaitServingMainThread as soon as a worker posts a call.
std::mutex postedLock;
std::condition_variable postedWake;
uint64_t postedCalls = 0;

void NotePostedCall() {
  {
    std::lock_guard<std::mutex> hold(postedLock);
    ++postedCalls;
  }
  postedWake.notify_all();
}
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

namespace {

// The calls workers post to the main thread. They wait in a queue of our own, under a lock of
// our own: what a worker wrote before posting is then seen by the main thread in the order the
// thread checkers see it, which the toolkit's own queue (its lock is invisible to them) does
// not give. The toolkit only carries the wake-up, an event without data.
std::mutex callsLock;
std::deque<std::function<void()>> postedCallQueue;
const QEvent::Type CallsPosted = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallReceiver : public QObject {
protected:
  bool event(QEvent* e) override {
    // The events a worker posts here are made under the lock (below).
    { std::lock_guard<std::mutex> hold(callsLock); }
    if (e->type() != CallsPosted) return QObject::event(e);
    for (;;) {
      std::function<void()> call;
      {
        std::lock_guard<std::mutex> hold(callsLock);
        if (postedCallQueue.empty()) break;
        call = std::move(postedCallQueue.front());
        postedCallQueue.pop_front();
      }
      call();
    }
    return true;
  }
};

void PostToMainThread(std::function<void()> call) {
  // Made by the first worker that posts, and handed to the main thread, where it lives on.
  static CallReceiver* receiver = [] {
    auto* r = new CallReceiver;
    r->moveToThread(QCoreApplication::instance()->thread());
    return r;
  }();
  QEvent* wake = nullptr;
  {
    std::lock_guard<std::mutex> hold(callsLock);
    postedCallQueue.push_back(std::move(call));
    wake = new QEvent(CallsPosted);
  }
  QCoreApplication::postEvent(receiver, wake);
  NotePostedCall();
}

} // namespace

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
  PostToMainThread([&] {
    call();
    std::lock_guard<std::mutex> hold(lock);
    done = true;
    ended.notify_one();
  });
  std::unique_lock<std::mutex> hold(lock);
  ended.wait(hold, [&] { return done; });
}

bool RunInMainThreadWithin(const std::function<void()>& call, int milliseconds) {
  if (IsMainThread()) {
    call();
    return true;
  }
  struct State {
    std::mutex lock;
    std::condition_variable changed;
    bool started = false;
    bool cancelled = false;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  PostToMainThread([state, call] {
    {
      std::lock_guard<std::mutex> hold(state->lock);
      if (state->cancelled) return;
      state->started = true;
    }
    state->changed.notify_all();
    call();
    std::lock_guard<std::mutex> hold(state->lock);
    state->done = true;
    state->changed.notify_all();
  });
  std::unique_lock<std::mutex> hold(state->lock);
  if (!state->changed.wait_for(hold, std::chrono::milliseconds(milliseconds),
                               [&] { return state->started || state->done; })) {
    state->cancelled = true;
    return false;
  }
  state->changed.wait(hold, [&] { return state->done; });
  return true;
}

void ProcessMainThreadCalls() {
  if (!QCoreApplication::instance() || !IsMainThread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitServingMainThread(const std::function<bool()>& done) {
  // One tick of the clock (a hundredth of a second): how long a finished worker may go
  // unnoticed. A posted call wakes the wait at once.
  constexpr auto Tick = std::chrono::milliseconds(10);
  const bool serving = IsMainThread();
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> hold(postedLock);
      seen = postedCalls;
    }
    if (serving) ProcessMainThreadCalls();
    if (done()) return;
    std::unique_lock<std::mutex> hold(postedLock);
    postedWake.wait_for(hold, Tick, [&] { return serving && postedCalls != seen; });
  }
}

void JoinServingMainThread(std::thread& worker, const std::atomic<bool>& finished) {
  if (!worker.joinable()) return;
  WaitServingMainThread([&] { return finished.load(); });
  worker.join();
}

} // namespace platform
