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

// The "curve type" dialog: line, spline or basis-fit line, and the point count.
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

// The seam "Options": all seams equal, or increased by the outer seam, or reduced by the inner.
class TSeamOptions : public platform::Form {
public:
  TSeamOptions();
  QPushButton *allEqual, *increase, *reduce, *Cancel;
};
TSeamOptions& SeamOptions();

// The "Text" dialog: a curve's text and its style.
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

// The "Nicks" dialog of a side.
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

// The shape's "scale" dialog.
class TscaleFitDia : public platform::Form {
public:
  TscaleFitDia();
  QLineEdit* scaleEdit;
  QPushButton *OK, *Cancel;
};
TscaleFitDia& scaleFitDia();

// The rotate dialog: the angle and the point the shape turns about.
class TGetFitRotate : public platform::Form {
public:
  TGetFitRotate();
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton *Help, *horizontal, *vertical, *OK, *Cancel;
  QRadioButton* origin[3]; // "(X,Y) point", "centre of line", "centre of object"
};
TGetFitRotate& GetFitRotate();

// The shaping window's "preferences".
class TShapePref : public platform::Form {
public:
  TShapePref();
  QPushButton *SpeedButton1, *SpeedButton2; // normal and up-side-down global axes
  QCheckBox *snap, *showNet, *useLast, *TolvenrandCntrlAdjust, *duplicateRightAngle;
  ColourPanel *selectedColour, *groupColour;
  QPushButton *OK, *Cancel;
};
TShapePref& ShapePref();
