#pragma once
// The membrane window "Membrane" (TfibreDia): the membrane list with its sub-membrane rows
// on the left, the drawing of the sail, its panels and the fibre paths on the right.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// The drawing area: shows the window's bitmap and passes the mouse on.
class TfibreShape : public QWidget {
public:
  explicit TfibreShape(QWidget* parent);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;
};

// A row of the list: the sub-membrane's number, direction, on flag, three edits and its menu.
struct TfibreRow {
  QWidget* panel = nullptr; // "Panel<n>"
  QLabel* label = nullptr;  // "Panel<n>L"
  QToolButton* direction = nullptr;
  QCheckBox* on = nullptr;
  QLineEdit* e1 = nullptr;
  QLineEdit* e2 = nullptr;
  QLineEdit* e3 = nullptr;
  QPushButton* menu = nullptr; // "bb<n>"
};

class TfibreDia : public platform::Form {
public:
  TfibreDia();

  QMenuBar* MainMenu1;
  QAction* New1;
  QAction* Open1;
  QAction* Save1;
  QAction* SaveAs1;
  QMenu* Add1;
  QAction* Luff1;
  QAction* Foot1;
  QAction* Leech1;
  QAction* Batten1;
  QAction* Reef1;
  QAction* Other1;
  QAction* Zoom1;
  QScrollArea* ScrollBox1;
  QWidget* list;
  std::vector<QCheckBox*> mems; // "mem<n>", one per membrane the layout can hold
  std::vector<QPushButton*> bs; // "B<n>"
  std::vector<TfibreRow> rows;  // made as the list needs them
  QCheckBox* Q;
  QCheckBox* clip;
  QCheckBox* Multiple;
  QPushButton* Showall;
  QPushButton* HideAll;
  QPushButton* FitSail;
  QPushButton* FitNodes;
  QPushButton* OK;
  QPushButton* Default; // off the form: Enter takes the active edit
  QMenu* MembraneMenu;
  QAction* Renamemembrane1;
  QAction* Duplicate1;
  QAction* Disablemembrane1;
  QAction* Remove1;
  QAction* AddControl1;
  QAction* DeleteControl1;
  QMenu* SubMembraneMenu;
  QAction* Duplicate2;
  QAction* Remove2;
  TfibreShape* Shape1;

  // The list from the layout.
  void RefreshList();
  void Redraw();
  void mem1MouseUp(int membrane);
  void CheckBox1MouseUp(int row);
  void SpeedButton1MouseUp(int row);
  void Edit1Exit(QLineEdit* edit);
  void B1MouseUp(int membrane);
  void Button4MouseUp(int row);
  void Add1Click();
  void OKClick();
  void Shape1Resize();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  TfibreRow& Row(int n);
  bool refreshing_ = false;
};

TfibreDia& FibreDiaForm();
