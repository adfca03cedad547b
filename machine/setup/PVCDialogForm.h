#pragma once
// The table joins dialog: the joins of the cutting table where the knife lifts, on a sketch of
// the table, with the angle limit and the switch for lifting at every join.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "machine/setup/PVCDialog.h"
#include "platform/ui/Form.h"

// The sketch of the table; its mouse presses come relative to it.
class TPVCShape : public QWidget {
public:
  explicit TPVCShape(QWidget* parent);
  std::function<void(platform::Canvas&, int, int)> draw;
  std::function<void(int, int)> mouseDown;
  platform::Canvas canvas;
  // Draws the sketch into `canvas` at the widget's size.
  void Render();

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
};

// The table joins dialog: where the knife lifts over the joins of the cutting table.
class TPVC : public platform::Form {
public:
  TPVC();

  TPVCShape* Shape1;
  QLabel* PositionLabel;
  QLineEdit* EditPosition;
  QLabel* TolLabel;
  QLineEdit* EditTol;
  QCheckBox* Across;
  QCheckBox* EnableAll;
  QPushButton* AngleLimit;
  QPushButton* Add;
  QPushButton* Delete;
  QPushButton* Ok;
  QPushButton* Cancel;

  PVCWork work;

  bool SyncJoinEdits(bool toControls);
  void ShowSelectedJoin();
  void UpdateJoinControls();
  void ShowAngleLimit();
  void Redraw();

  void OkClick();
  void AngleLimitClick();
  void Shape1MouseDown(int x, int y);
  void AddClick();
  void DeleteClick();
  void EnableAllClick();
  void AcrossClick();
  void EditPositionExit();

  // True while the dialog fills its own controls, so their click events do nothing.
  bool filling = false;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

TPVC& PVCDia();

// Runs the dialog on a copy of the joins; OK makes the copy the program's joins and writes the
// joins file.
void ShowPVCDialog();
