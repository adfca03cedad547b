#pragma once
// The forms behind panels/import/ImportPrefs.h: the HP-GL import dialog with its help window, the
// Eastman, Verarov and ASCII import dialogs, the HP-GL reading window and the printer
// choice of the help window. Each is created on first use and kept.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/ui/EntryForm.h"
#include "platform/ui/Form.h"

using TImportEntryForm = platform::EntryForm;

// Qt's print dialog inside a form of our own, so that every show goes through the modal
// hook. The dialog is made afresh for each show from `printer`, so what is set on the
// printer beforehand is what the dialog offers.
class ThpPrintDia : public platform::Form {
public:
  ThpPrintDia();
  QPrinter printer;
  QPrintDialog* Dialog = nullptr;
  QPushButton* OK;
  QPushButton* Cancel;
  // True when the user confirmed a printer.
  bool Execute();
};

// The HP-GL import's help window.
class ThpHelpDia : public platform::Form {
public:
  ThpHelpDia();
  QPlainTextEdit* Memo1;
  QPushButton* OK;
  QPushButton* Print;
  void PrintClick();
};

// The "HPGL importing" dialog: the HP-GL reader's settings, before a file is read.
class THPPrefDialog : public TImportEntryForm {
public:
  THPPrefDialog();

  QLabel* hpLabel; // "HPGL"
  QComboBox* hplist;
  QLabel* unitLabel; // "Units :"
  QComboBox* unitList;
  QLineEdit* EditHpScale;
  QCheckBox* useSavedScale;
  QCheckBox* oneColour;
  QLabel* smoothLabel; // "max. smooth angle"
  QLineEdit* EditMaxSmooth;
  QLabel* seamLabel; // "seam width"
  QLineEdit* EditSeamWidth;
  QFrame* cutLineFrame;
  QCheckBox* cutPenID;
  QLabel* cutPenLabel; // "color"
  QLineEdit* EditCutPen;
  QLabel* swatch;
  QPushButton* lookColors;
  QLabel* cutLabel; // "cut pen ID"
  QLineEdit* EditCut;
  QFrame* separationFrame;
  QCheckBox* separate;
  QLabel* maxGapLabel; // "max. Gap"
  QLineEdit* maxGapEdit;
  QLabel* clipSeamLabel; // "clip seam"
  QLineEdit* clipSeamEdit;
  QCheckBox* MultiColorClosed;
  QCheckBox* PanelEqualFileName;
  QGroupBox* RadioGroupVersion;
  QRadioButton* version1;
  QRadioButton* version2;
  QCheckBox* ignoreFrame;
  QPushButton* HelpButton;
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* OktoAll;
  QPushButton* CancelToAll;

  // The values of the six number fields while the dialog is open.
  double unitsPerMm = 1;
  double smoothAngle = 10;
  double seamWidth = 0;
  int32_t cutPen = 1;
  double maxGap = 0.1;
  double clipSeam = 0;

  void FormShow();
  void OkClick();
  void CancelClick();
  void lookColorsClick();
  void HelpButtonClick();
  void FormClose();
  bool SyncHPPrefEdits(bool show);
  void UpdateHPPrefControls();
  // The units-per-mm field follows the unit list; `focus` moves the focus into it.
  void UpdateUnitsField(bool focus);
  // The swatch shows the colour of the pen typed in the cut pen field.
  void UpdateSwatch();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int r) override;

private:
  bool StoreSettings();
  QLineEdit* CutPenEdit() const;
  std::vector<uint8_t> saved_; // the preference record at show, put back by Cancel
  bool showing_ = false;
};

// The Eastman, Verarov and ASCII dialogs share their controls: a unit list (none for
// ASCII), "separate closed shapes" with its gap and clip-seam fields, and for Eastman the
// notch shift.
class TSeparateImportDialog : public TImportEntryForm {
public:
  TSeparateImportDialog(const char* caption, std::vector<const char*> units, bool shiftNotches,
                        double clipSeamLimit);

  QLabel* unitLabel = nullptr;
  QComboBox* unitList = nullptr;
  QCheckBox* cseparate;
  QLabel* maxGapLabel; // "max. Gap"
  QLineEdit* EditMaxGap;
  QLabel* clipSeamLabel; // "clip seam"
  QLineEdit* EditClipSeam;
  QLabel* shiftLabel = nullptr; // "Shift Notches"
  QLineEdit* EditShiftNicks = nullptr;
  QPushButton* OK;
  QPushButton* Cancel;

  int units = 0;
  bool separateShapes = false;
  double maxGap = 0;
  double clipSeam = 0;
  double shiftNotches = 0;

  void FormShow();
  void OkClick();
  void cseparateClick();
  void EditMaxGapExit();
  bool SyncEdits(bool show);

private:
  double clipSeamLimit_;
};

class TEastmanDialog : public TSeparateImportDialog {
public:
  TEastmanDialog();
};

class TVerarovDialog : public TSeparateImportDialog {
public:
  TVerarovDialog();
};

class TASCIIDialog : public TSeparateImportDialog {
public:
  TASCIIDialog();
};

// The "reading HP file" window, shown while an HP-GL file is read.
class Thpdisplay : public platform::Form {
public:
  Thpdisplay();
  QLabel* pointsLabel; // "points :"
  QLabel* points;
  QLabel* curvesLabel; // "curves : "
  QLabel* curves;
  void FormShow();
};

ThpPrintDia& HelpPrintDialog();
ThpHelpDia& hpHelpDia();
THPPrefDialog& HPPrefDialogForm();
TEastmanDialog& EastmanDialogForm();
TVerarovDialog& VerarovDialogForm();
TASCIIDialog& ASCIIDialogForm();
Thpdisplay& hpdisplay();
