#pragma once
// The pattern window's four dialogs: "interface" (one split line), "pattern" (a region's
// fill), "seams" and "Preferences". Created once, shown modally by the run routines of
// design/pattern/PatternDialogs.h.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/View.h"
#include "design/pattern/PatternDialogs.h"
#include "design/pattern/PatternEdit.h"
#include "layout/InterfaceForms.h"

// The pattern dialogs take Enter as OK: the first applies a changed field and stays open.
class PatternEditForm : public InterfaceEditForm {
public:
  virtual void OkPressed();

protected:
  QLineEdit* NewField(const char* name, int x, int y);
  void TakeEnterAsOk(QLineEdit* edit);
  // OK's click goes to OkPressed (after AddOkCancelUnits).
  void WireOk();
};

class TinterDial : public PatternEditForm {
public:
  TinterDial();
  InterfacePicture* Shape1;
  QLabel* Label1;
  QLineEdit* EditPos;
  QLabel* Label2;
  QLineEdit* EditSeam;
  QPushButton* distIcon;
  QPushButton* LineUpIcon;
  InterfacePicture* seam1;

  InterfaceDialogState state;
  ViewRec view;     // Shape1's
  ViewRec pickView; // seam1's
  EndDrag drag;
  bool dragging = false;
  IntPoint dragMouse;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowMode();
  void FitViews();
  void ModeClick(uint8_t lineUp);
  void DrawShape(platform::Canvas& c, int w, int h);
  void DrawPicker(platform::Canvas& c, int w, int h);
  void ShapeMouse(IntPoint p, int what);
  void PickerMouse(IntPoint p, int what);

protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TpatDia : public PatternEditForm {
public:
  TpatDia();
  InterfacePicture* Shape1;
  QPushButton* IconFabric;
  QPushButton* IconEdge;
  QPushButton* IconAngle;
  QLabel* LabelOrientate;
  QPushButton* OrientateTop;
  QPushButton* OrientateMid;
  QPushButton* OrientateBot;
  QLabel* LabelFabric;
  QLineEdit* EditFabric;
  QLabel* LabelNum;
  QLineEdit* EditNum;
  QLabel* LabelRatio;
  QLineEdit* EditRatio;
  QLabel* LabelEdge;
  QLabel* outEdge;
  QLabel* LabelName;
  QLineEdit* EditName;

  RegionDialogState state;
  ViewRec view; // the preview's, with its display list

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowButtons();
  void ShowFields();
  void Preview();
  void FillModeClick(uint8_t mode);
  void OrientationClick(uint8_t orientation);
  void OkPressed() override;

protected:
  void resizeEvent(QResizeEvent* event) override;
};

class TPatternSeamDia : public PatternEditForm {
public:
  TPatternSeamDia();
  QLabel* LabelPanel;
  QLineEdit* panelSeam;
  QLabel* LabelDivide;
  QLineEdit* DivideSeam;

  double panelWidth = 0;
  double divideWidth = 0;

  bool ValidateEdits() override;
  void ShowEdits() override;
};

class TPatternPrefDia : public platform::Form {
public:
  TPatternPrefDia();
  QCheckBox* PanelNumbers;
  QCheckBox* PanelColours;
  QCheckBox* ClipRadial;
  QPushButton* OK;
  QPushButton* Cancel;
};

TinterDial& InterDialForm();
TpatDia& PatDiaForm();
TPatternSeamDia& PatternSeamForm();
TPatternPrefDia& PatternPrefForm();
