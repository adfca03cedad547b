/*
 * Shows how far the reading or writing of a panel file has come, in a small window that blocks
 * nothing and stays on top. ShowPanelFileProgress resets and opens it, the two setters update it
 * and ClosePanelFileProgress closes it. All share the one form from pltReading.
 */
#include "panels/PltReadingForm.h"

#include <QApplication>
#include <QShowEvent>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "panels/PltReading.h"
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
  SetDialogFont(this);
}

TpltReading* pltReading() {
  // Widgets need a QApplication; under a plain QCoreApplication, or none, the result is null and
  // the progress calls do nothing.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  static TpltReading* form = new TpltReading;
  return form;
}

void ShowPanelFileProgress(const std::string& caption, const std::string& label, int maximum) {
  TpltReading* f = pltReading();
  if (!f) return;
  f->setWindowTitle(platform::ToQString(caption));
  f->Label1->setText(platform::ToQString(label));
  f->panelNo->clear();
  f->ProgressBar->setRange(0, maximum);
  f->ProgressBar->setValue(0);
  f->show();
  // Paints at once, without waiting for the event loop.
  f->repaint();
}

void SetPanelFileProgress(int position) {
  if (TpltReading* f = pltReading()) f->ProgressBar->setValue(position);
}

void SetPanelFileNumber(const std::string& text) {
  if (TpltReading* f = pltReading()) f->panelNo->setText(platform::ToQString(text));
}

// May come twice or with nothing shown, as after a failed read.
void ClosePanelFileProgress() {
  if (TpltReading* f = pltReading()) f->close();
}
