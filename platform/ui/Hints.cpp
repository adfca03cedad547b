#include "platform/ui/Hints.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>
#include <QWidget>

namespace platform {

namespace {

struct HintSettings {
  bool shown = true;
  int pause = 700; // the toolkit's own until a program sets its pauses
  int hidePause = 10000;
};

HintSettings& Settings() {
  static HintSettings settings;
  return settings;
}

// The toolkit asks its style how long the mouse must rest before a hint.
class HintStyle : public QProxyStyle {
public:
  explicit HintStyle(QStyle* base) : QProxyStyle(base) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return Settings().pause;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

// A hint that is due is swallowed while hints are off, and otherwise shown here so that it
// stays up for the hide pause rather than the toolkit's few seconds.
class HintFilter : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    if (!Settings().shown) return true;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->toolTip().isEmpty()) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), w->toolTip(), w, {}, Settings().hidePause);
    return true;
  }
};

// Installed with the first setting, once an application object exists.
void Install(bool withStyle) {
  static bool filtered = false, styled = false;
  if (!qApp) return;
  if (!filtered) {
    qApp->installEventFilter(new HintFilter);
    filtered = true;
  }
  if (withStyle && !styled) {
    // The proxy takes the current style over; the application then owns the proxy.
    QApplication::setStyle(new HintStyle(QApplication::style()));
    styled = true;
  }
}

} // namespace

void SetHintPauses(int pause, int hidePause) {
  Settings().pause = pause;
  Settings().hidePause = hidePause;
  Install(true);
}

void SetHintsShown(bool shown) {
  Settings().shown = shown;
  Install(false);
}

bool HintsShown() {
  return Settings().shown;
}

int HintPause() {
  return Settings().pause;
}

int HintHidePause() {
  return Settings().hidePause;
}

} // namespace platform
