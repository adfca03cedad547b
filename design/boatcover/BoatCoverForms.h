#pragma once
// The boat-cover window "Digitise" (TboatCover) and its measurement table "Table"
// (TboatCoverIn).
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>
#include <QToolButton>

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// The picture: shows the window's canvas and passes presses and its size on.
class TboatCoverShape : public QWidget {
public:
  explicit TboatCoverShape(QWidget* parent);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
};

class TboatCover : public platform::Form {
public:
  TboatCover();

  QMenuBar* MainMenu1;
  QAction* New1;
  QAction* Open1;
  QAction* Save1;
  QAction* SaveAs1;
  QAction* Exit1;
  QMenu* Edit1;
  QAction* Add1;
  QAction* Delete1;
  QToolButton* ImageAdd;
  QToolButton* ImageInsert;
  QToolButton* Image1; // the measurement table
  QLineEdit* EditSide;
  QLineEdit* EditDiag;
  QCheckBox* cFan;
  QPushButton* AddToNesting;
  QPushButton* Default; // hidden: Enter reads the edits back
  TboatCoverShape* Shape1;

  // Shows the document's state: caption, edits, menus, tools and the picture.
  void Refresh();
  void Redraw();
  void ModeClick(int mode);
  void EditExit();
  void cFanClick();
  void Shape1MouseDown(int x, int y);
  void Shape1Resize();
  void Image1Click();
  void AddToNestingClick();
  void New1Click();
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void Add1Click();
  void Delete1Click();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool refreshing_ = false;
};

class TboatCoverIn : public platform::Form {
public:
  TboatCoverIn();

  QTableWidget* StringGrid1;
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* Default; // hidden: Escape cancels

  // The grid from the document, the focus on the base's cell.
  void Fill();
};

TboatCover& BoatCoverForm();
TboatCoverIn& BoatCoverInForm();
