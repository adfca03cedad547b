/*
 * Declares three forms that each live as one instance, reached through the accessors at the end.
 * Their widgets are public because the run routines outside the classes fill them, show the form
 * and read them back. The offsets window also carries state for its current run, set before it is
 * shown.
 */
#pragma once
// The "Panel Offsets" window, the offsets preferences and the panel preferences.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "core/View.h"
#include "layout/InterfaceForms.h"
#include "layout/PanelOffsets.h"
#include "platform/ui/Form.h"

class TOffsetPref : public platform::Form {
public:
  TOffsetPref();
  QComboBox* Num;
  QRadioButton* x1;
  QRadioButton* x2;
  QRadioButton* y1;
  QRadioButton* y2;
  QRadioButton* y3;
  QRadioButton* y4;
  QLabel* LabelNum;
  QLabel* LabelX;
  QGroupBox* Group2; // "Head offsets"
  QComboBox* NumHead;
  QRadioButton* x1head;
  QRadioButton* x2head;
  QRadioButton* y1head;
  QRadioButton* y2head;
  QRadioButton* y3head;
  QLabel* LabelNumHead;
  QLabel* LabelXHead;
  QPushButton* OK;
  QPushButton* Cancel;
  // Call before each ShowModal: the widgets keep their state from the last run, a cancelled one
  // too, and Read returns just that state.
  void Show(const OffsetPrefs& prefs, bool enable);
  OffsetPrefs Read() const;
};

class TPanelPrefDia : public platform::Form {
public:
  TPanelPrefDia();
  QCheckBox* PanelColours;
  QCheckBox* ClipRadial;
  QCheckBox* removeInfl;
  QCheckBox* InternalMarks;
  QCheckBox* seamsBothSides;
  QCheckBox* innerSeamsEqual;
  QPushButton* OK;
  QPushButton* Cancel;
};

class TPanelOffsetDia : public platform::Form {
public:
  TPanelOffsetDia();
  QScrollBar* vScroll;
  QScrollBar* scaleScroll;
  InterfacePicture* Shape1;
  QLabel* top[5];
  QLabel* bot[5];
  QPushButton* Pref;
  QPushButton* OK;
  bool enablePrefs = false;
  // The panel count taken when the window opens; it is the scroll bar's maximum and turns the
  // bar's value into steps from the list's head.
  int count = 0;
  // The labels of the panel at the scroll position as `labels` gives them.
  void ShowPanel(PanelOffsetLabels (*labels)(Panel3D*) = GetPanelOffsetLabels);
  void Draw(platform::Canvas& canvas, int w, int h);
  void Step(int by);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

TOffsetPref& OffsetPrefForm();
TPanelPrefDia& PanelPrefForm();
TPanelOffsetDia& PanelOffsetForm();
