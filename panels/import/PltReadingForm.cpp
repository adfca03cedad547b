#include "panels/import/PltReadingForm.h"

#include <QApplication>
#include <QShowEvent>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "panels/import/PltReading.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Text.h"

TpltReading::TpltReading() {
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  setModal(false);
  // It tells how far a read has come; it must not take the focus from the window that
  // started the read.
  setAttribute(Qt::WA_ShowWithoutActivating);
  Label1 = new QLabel("Reading Panel :", this);
  Label1->setGeometry(16, 16, 120, 20);
  panelNo = new QLabel("0", this);
  panelNo->setGeometry(140, 16, 80, 20);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setGeometry(16, 48, 260, 20);
  ProgressBar->setTextVisible(false);
  resize(292, 84);
}

void TpltReading::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  // The window is shown for every read: the dialog font is set again only when it changed
  // since it was set last (making the font and handing it to each label costs more than the
  // rest of a small read's progress).
  const platform::FontSpec& font = DialogFont;
  if (fontSet_ && font == setFont_) return;
  SetDialogFont(this);
  setFont_ = font;
  fontSet_ = true;
}

TpltReading* pltReading() {
  static const bool windowed = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!windowed) return nullptr;
  static TpltReading* form = new TpltReading;
  return form;
}

namespace {

// A read does not let the message loop run, so the window is repainted by hand; a few
// times a second is enough to show the progress and keeps a read of thousands of panels
// from spending its time painting.
constexpr int64_t RepaintInterval = 10; // hundredths

struct Progress {
  int position = 0;
  std::string number;
  int64_t shownAt = 0;
  int updates = 0; // the clock is looked at every 32 updates only
};
Progress progress;

void Apply(TpltReading* f) {
  f->ProgressBar->setValue(progress.position);
  f->panelNo->setText(platform::ToQString(progress.number));
  f->repaint();
  progress.shownAt = platform::ClockHundredths();
}

void ApplyWhenDue(TpltReading* f) {
  if (++progress.updates % 32 != 0) return;
  if (platform::ClockHundredths() - progress.shownAt >= RepaintInterval) Apply(f);
}

} // namespace

void ShowPanelFileProgress(const std::string& caption, const std::string& label, int maximum) {
  TpltReading* f = pltReading();
  if (!f) return;
  f->setWindowTitle(platform::ToQString(caption));
  f->Label1->setText(platform::ToQString(label));
  f->ProgressBar->setRange(0, maximum);
  progress = Progress{};
  f->show();
  Apply(f);
}

void SetPanelFileProgress(int position) {
  TpltReading* f = pltReading();
  if (!f) return;
  progress.position = position;
  ApplyWhenDue(f);
}

void SetPanelFileNumber(const std::string& text) {
  TpltReading* f = pltReading();
  if (!f) return;
  progress.number = text;
  ApplyWhenDue(f);
}

void ClosePanelFileProgress() {
  TpltReading* f = pltReading();
  if (!f) return;
  // What the window shows at the end is the whole count, even between repaints.
  f->ProgressBar->setValue(progress.position);
  f->panelNo->setText(platform::ToQString(progress.number));
  // Hidden, not closed: closing gives the window's system window back, which the next read
  // would make anew (a batch import shows the window once a file).
  f->hide();
}
