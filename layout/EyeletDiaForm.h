#pragma once
// The eyelets and marks window ("Eyelets/marks") and its "Add" chooser.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <functional>

#include "core/View.h"
#include "layout/EyeletDia.h"
#include "layout/InterfaceForms.h"

class TeyeDiaAdd : public platform::Form {
public:
  TeyeDiaAdd();
  QPushButton* AddReef;
  QPushButton* AddEyelet;
  QPushButton* Add2Ply;
  // 1 reef, 2 eyelet, 3 two-ply; 0 when the chooser was closed without a choice.
  int chosen = 0;
};

class TEyeDia : public InterfaceEditForm {
public:
  TEyeDia();
  QLabel* labelLuff;
  QLineEdit* EditLuff;
  QLabel* LabelLeech;
  QLineEdit* EditLeech;
  QLabel* LabelNumber;
  QLineEdit* EditNumber;
  QLabel* labelCurve;
  QLineEdit* EditCurve;
  QLabel* labelWidth;
  QLineEdit* EditWidth;
  QLabel* Distance;
  QLabel* distanceOutput;
  QGroupBox* lineRadio;
  QRadioButton* lineItems[4];
  QPushButton* DownLuffIcon;
  QPushButton* DownLeechIcon;
  QPushButton* Add;
  QPushButton* Delete;
  QPushButton* Zoom;
  QPushButton* Default;
  InterfacePicture* Shape1;

  ViewRec view;      // the picture's view over its copy of the design window's list
  int zoomState = 0; // 0 idle, 1 armed, 2 box being dragged
  IntPoint zoomCorner;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void UpdateEyeletControls();
  void RefreshLayerCaptions();
  void AddClick();
  void DeleteClick();
  void ZoomClick();
  void CurrentChanged();
  void FitPicture();
  void Draw(platform::Canvas& canvas, int w, int h);
  void PictureMouse(IntPoint p, int what);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

TEyeDia& EyeDiaForm();
TeyeDiaAdd& EyeDiaAddForm();
