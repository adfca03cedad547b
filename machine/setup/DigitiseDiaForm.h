#pragma once
// The "Digitise" window, its calibration instruction window, and the digitiser's preferences
// and help dialogs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "platform/ui/Form.h"

class QAction;
class QMenu;

// The drawing area: shows the window's canvas and passes the mouse on.
class TDigitiseShape : public QWidget {
public:
  explicit TDigitiseShape(QWidget* parent);

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
};

// The "Digitise" window: panels traced from a drawing with the digitiser.
class TEncoder : public platform::Form {
public:
  TEncoder();

  QMenuBar* MainMenu1;
  QAction* makeorigin1;
  QAction* preferences1;
  QMenu* Edit2;
  QAction* undo;
  QAction* closelastpoint1;
  QAction* x1;
  QAction* y1;
  QAction* info1;
  QAction* Help1;
  QToolButton* ImageAdd;
  QToolButton* ImageInsert;
  QToolButton* Image4; // toggle corner/spline
  QToolButton* Image5; // remove point
  QToolButton* Image8; // points to circles
  QToolButton* Image6; // bold lines
  QToolButton* Image7; // thin lines
  TDigitiseShape* Shape1;
  QScrollBar* ScrollBar1;
  QLineEdit* Edit1;
  QPushButton* Store;
  QLabel* StatusX;
  QLabel* StatusY;
  QLabel* StatusL;

  void FormShow();
  void FormResize();
  void Shape1MouseDown(int x, int y);
  void Shape1MouseMove(int x, int y);
  void ToolMouseDown(int mode);
  void Image6Click();
  void ScrollBar1Scroll(int position);
  void Edit1Change();
  void StoreClick();
  void makeorigin1Click();
  void preferences1Click();
  void Edit2Click();
  void undoClick();
  void closelastpoint1Click();
  void x1Click();
  void y1Click();
  void info1Click();
  void Help1Click();
  // The tool buttons' enabling and pressed look.
  void UpdateDigitiseTools();
  // The drawing rectangle from Shape1.
  void TakeDrawingRect();
  void ShowStatus();

protected:
  void showEvent(QShowEvent* e) override;
};

// The digitiser's calibration instruction window.
class TmessageDigitise : public QDialog {
public:
  TmessageDigitise();
  QLabel* Label1;
  QProgressBar* ProgressBar1;
  void FormShow();
  bool closed = false;

protected:
  void closeEvent(QCloseEvent* e) override;
};

TEncoder& Encoder();
TmessageDigitise& MessageDigitise();
// Creates the digitiser's forms, as a program that offers the window does at start.
void CreateDigitiserForms();
