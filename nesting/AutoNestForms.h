#pragma once
// The forms of automatic nesting, for the form file and the tests that drive them.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

#include "nesting/autonest/AutoCompact.h"
#include "nesting/autonest/AutoNestTrace.h"
#include "platform/ui/Form.h"

// The automatic nesting settings, asked before a run.
class TAutoCompactFront : public platform::Form {
public:
  TAutoCompactFront();
  QCheckBox* cPairPanels;
  QCheckBox* c180;
  QCheckBox* cFrameTol;
  QLineEdit* frameTolEdit;
  QGroupBox* groupGap;
  QRadioButton* PlotOptionsGap;
  QRadioButton* OtherGap;
  QLineEdit* Edit1;
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* HelpButton;
  double otherGap = 2;
  double maxFrameOverlap = 500;
  void FormShow();
  void OkClick();
  void Edit1Exit();
  void OtherGapClick();
  void PlotOptionsGapClick();
  void cFrameTolClick();

private:
  bool SyncEdits(bool show);
};
TAutoCompactFront& AutoCompactFront();

// The window of a running automatic nesting: its progress, times and pause button.
class TAutoCompactDia : public platform::Form {
public:
  TAutoCompactDia();
  ~TAutoCompactDia() override;
  QWidget* Shape1;
  QLabel *Label1, *Label2, *Label3, *Labeltime, *LabelTime2, *Labeltime3, *Label4, *Label5, *Label6;
  QCheckBox* pairRadials;
  QPushButton* pauseButton;
  QPushButton* Stop;
  int runCount = 0;
  uint8_t stopped = 0;
  int inWorkerCall = 0; // main thread: inside a call the worker waits on
  AutoNestPicture picture;
  // The shapes of the trace stop being shown, drawn over the best nest (also before the
  // first result, at the start scale of the strip).
  std::vector<AutoTraceOutline> trace;
  double traceStripWidth = 0, traceSpacing = 0;
  std::unique_ptr<AutoNestSearch> search;
  std::unique_ptr<TautoNestThread> worker;
  void FormCreate();
  void FormShow(bool pairPanels);
  void FormClose();
  void FormPaint();
  void StopClick();
  void pauseButtonClick();
  void BestUpdate();
  void TimeUpdate();

protected:
  void closeEvent(QCloseEvent* event) override;
};
TAutoCompactDia& AutoCompactDia();
// Where the window tells the nesting window that the run is over (tests listen here).
extern void (*AutoNestMessageTarget)(int stopped);
