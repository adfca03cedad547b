#pragma once
// The forms behind panels/PanelDialogs.h: fabric width, rotate, position and new shape.
// Number fields are bound to the values below; a field is read back when it is left and on
// OK, and OK closes only once every pending entry has been read back and shown.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <functional>
#include <map>

#include "platform/ui/EntryForm.h"
#include "platform/ui/Form.h"

using TEntryForm = platform::EntryForm;

class TFabricWidthDia : public TEntryForm {
public:
  TFabricWidthDia();

  QLabel* largestLabel;
  QLabel* nestLabel;
  QLabel* lastLabel;
  QLabel* widthLabel;
  QPushButton* largestBtn;
  QPushButton* NestBtn;
  QPushButton* LastBtn;
  QLineEdit* widthEdit;
  QPushButton* OK;
  QPushButton* Cancel;

  double width = 0;
  double largest = 0;
  double nesting = 0;
  double last = 0;

  void ShowValues();
  void OkClick();
  void WidthExit();
  // Return in the edit: closes with OK once the entry is valid.
  void WidthReturn();
  void UseWidth(double value);
};

class TRotateDia : public TEntryForm {
public:
  TRotateDia();

  QLineEdit* Angle;
  QCheckBox* onlyForNesting; // "Only for nesting"
  QPushButton* OK;
  QPushButton* Cancel;

  double angle = 0;

  void OkClick();
};

// The "position" dialog: a panel's place on the fabric.
class TPanelXY : public TEntryForm {
public:
  TPanelXY();

  QLabel* Label1; // "X"
  QLabel* Label2; // "Y"
  QLineEdit* EditX;
  QLineEdit* EditY;
  QLabel* Label3; // X + panel length
  QLabel* Label4; // Y + panel height
  QPushButton* OK;
  QPushButton* Cancel;

  double x = 0;
  double y = 0;
  double length = 0;
  double height = 0;
  double yLimit = 0;

  void ShowCorner();
  void OkClick();
};

// The new-shape dialog ("New"): a rectangle or circle panel added to the nest.
class TAddToNestingDia : public TEntryForm {
public:
  TAddToNestingDia();

  QTabWidget* PageControl1; // "Rectangle", "Circle"
  QLineEdit* XEdit;
  QLineEdit* YEdit;
  QLineEdit* XDivisionsEdit;
  QLineEdit* YDivisionsEdit;
  QLineEdit* seamRectEdit;
  QLineEdit* radiusEdit;
  QLineEdit* seamCircleEdit;
  QCheckBox* replaceBox; // "replace current panels"
  QPushButton* OK;
  QPushButton* Cancel;

  double x = 0;
  double y = 0;
  double radius = 0;
  double seam = 0;
  int32_t xCount = 1;
  int32_t yCount = 1;

  void ShowValues();
  void OkClick();
};

// The forms, created on first use and kept.
TFabricWidthDia& FabricWidthDia();
TRotateDia& RotateDia();
TPanelXY& PanelXY();
TAddToNestingDia& AddToNestingDia();
