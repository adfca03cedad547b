#pragma once
// The radial group dialog ("head", "clew" or "tack") and the "Vertical middle" dialog: their
// edits, buttons and sketches over the dialogs' records of layout/Radial.h and
// layout/VertMid.h.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "layout/InterfaceForms.h"
#include "layout/VertMid.h"

class TRadDia : public InterfaceEditForm {
public:
  TRadDia();
  QPushButton* SpeedButton1; // seams one fabric width apart
  QPushButton* SpeedButton2; // seams by number and ratio
  QPushButton* SpeedButton3; // last to the edge 0
  QPushButton* SpeedButton4; // last to the edge 1
  QPushButton* FullLeech;
  QPushButton* PartLeech;
  QPushButton* orient[3];
  QLineEdit* EditFabric;
  QLineEdit* EditSeam;
  QLineEdit* EditAngle;
  QLineEdit* EditNumber;
  QLineEdit* EditRatio;
  QLineEdit* EditEnd;
  QLineEdit* EditAlongHead;
  QLineEdit* EditReduce;
  QLineEdit* EditHeadReduce;
  QLabel* LabelEnd;
  QLabel* LabelAlongHead;
  QLabel* WidthLabel1;
  QLabel* WidthLabel2;
  QLabel* WidthValue1;
  QLabel* WidthValue2;
  QLabel* TwoSides;
  QCheckBox* Reduce;
  InterfacePicture* Shape1;
  RadialDialog* d = nullptr;
  ViewRec* view = nullptr;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowControls();
  void ShowWidths();
  void Draw(platform::Canvas& canvas, int w, int h);
  void Shape1Mouse(IntPoint p);
};

class TVertMidDia : public InterfaceEditForm {
public:
  TVertMidDia();
  QPushButton* orient[3];
  QLineEdit* EditFabric;
  QLineEdit* EditSeam;
  QLineEdit* EditAngle;
  QLineEdit* EditUpperNumber;
  QLineEdit* EditUpperRatio;
  QLineEdit* EditLowerNumber;
  QLineEdit* EditLowerRatio;
  QLineEdit* EditReduce;
  QLineEdit* EditLowerReduce;
  QComboBox* spikes;
  QCheckBox* Reduce;
  QLabel* UpperLeech;
  QLabel* UpperLuff;
  QLabel* LowerLeech;
  QLabel* LowerLuff;
  QLabel* TwoSides;
  QLabel* LabelLowerNumber;
  QLabel* LabelLowerRatio;
  QCheckBox* ShapeBoth; // "shape both sides"
  InterfacePicture* Shape1;
  VertMidDialog* d = nullptr;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowControls();
  void Draw(platform::Canvas& canvas, int w, int h);
  void Shape1Mouse(IntPoint p);
};

TRadDia& RadDia();
TVertMidDia& VertMidDia();
bool RunRadialDia(RadialDialog& dialog, bool& changed);
bool RunVertMidDia(VertMidDialog& dialog, bool& changed);
