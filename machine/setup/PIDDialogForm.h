#pragma once
// The "PID" dialog: the carriage drives' control-loop tuning test and the plot of the drive's
// recorded response.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <array>

#include "core/View.h"
#include "machine/setup/PIDTuning.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

class TPIDDia;

// The plot area: shows the view's canvas and takes the zoom band's mouse.
class TPIDPlot : public QWidget {
public:
  explicit TPIDPlot(TPIDDia* owner);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TPIDDia* owner_;
};

// The "PID" dialog: the carriage drives' control-loop tuning test and the plot of its response.
class TPIDDia : public platform::Form {
public:
  TPIDDia();
  ~TPIDDia() override;

  TPIDPlot* Shape1;
  QLineEdit *Speed, *Gain, *Diff, *Anti, *pwmPeriod, *Duration, *midbandscale, *lowGainScale,
      *highGainTime, *maxCurrent, *iterStart, *iterEnd;
  QCheckBox *clipDuty, *drawDuty, *encoder, *B, *linear, *morph, *midbandencoder,
      *EncoderCompensate;
  QButtonGroup* StepSize;
  std::array<QRadioButton*, 4> stepSizes{};
  QPushButton *Ok, *Cancel, *More, *Less, *Zoom, *Reset;
  QPushButton *PIDxpos, *PIDxneg, *PIDypos, *PIDyneg, *PIDzpos, *PIDzneg, *PIDbpos, *PIDbneg;
  QLabel *Label1, *Label2, *Label8, *Label9;

  ViewRec view;
  PIDResponse response;
  int timeScale = 2;
  bool zooming = false;
  bool banding = false;
  IntPoint bandCorner{};

  void FormShow();
  void FormResize();
  void ResetClick();
  void MoreClick();
  void LessClick();
  void ZoomClick();
  void FormPaint();
  void drawDutyClick();
  void clipDutyClick();
  // A test button: axis code and direction (1 for "+").
  void TestClick(QPushButton* button, int axis, int direction);
  void Shape1MouseDown(int x, int y);
  void Shape1MouseMove(int x, int y);
  void Shape1MouseUp(int x, int y);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  std::array<QPushButton*, 8> tests_{};
  IntRect ViewRect() const;
  PIDTestInput Input() const;
};

TPIDDia& PIDDia();
