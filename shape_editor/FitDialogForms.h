#pragma once
// The forms of the shaping window's small dialogs; their run routines are in FitDialogs.h.
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "core/DisplayPrefsForms.h"
#include "platform/ui/Form.h"

class TtypeDia : public platform::Form {
public:
  TtypeDia();
  QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3; // line, spline, basis-fit line
  QLabel* Label1;
  QLineEdit* Edit1;
  QCheckBox* changeCount; // "Change # of pts", never shown
  QPushButton *OK, *Cancel;
};
TtypeDia& typeDia();

class TSeamOptions : public platform::Form {
public:
  TSeamOptions();
  QPushButton *allEqual, *increase, *reduce, *Cancel;
};
TSeamOptions& SeamOptions();

class TTextDia : public platform::Form {
public:
  TTextDia();
  QLineEdit *TextEdit, *SizeEdit, *hEdit, *vEdit;
  QCheckBox *otherEnd, *rotate180, *otherSide;
  QRadioButton *textOnly, *textAndLine;
  QPushButton *OK, *Cancel;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
TTextDia& TextDia();

class TNickDia : public platform::Form {
public:
  TNickDia();
  QLineEdit *sizeEdit, *angleEdit;
  QScrollBar* mixScroll;
  QPushButton *OK, *Cancel;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
TNickDia& NickDia();

class TscaleFitDia : public platform::Form {
public:
  TscaleFitDia();
  QLineEdit* scaleEdit;
  QPushButton *OK, *Cancel;
};
TscaleFitDia& scaleFitDia();

class TGetFitRotate : public platform::Form {
public:
  TGetFitRotate();
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton *Help, *horizontal, *vertical, *OK, *Cancel;
  QRadioButton* origin[3]; // "(X,Y) point", "centre of line", "centre of object"
};
TGetFitRotate& GetFitRotate();

class TShapePref : public platform::Form {
public:
  TShapePref();
  QPushButton *SpeedButton1, *SpeedButton2; // normal and up-side-down global axes
  QCheckBox *snap, *showNet, *useLast, *TolvenrandCntrlAdjust, *duplicateRightAngle;
  ColourPanel *selectedColour, *groupColour;
  QPushButton *OK, *Cancel;
};
TShapePref& ShapePref();
