#pragma once
// The four interface dialogs: horizontal interface ("horizontal"), vertical interface
// ("vertical"), the base of the head panels and the mitre. Each is created once and shown
// modally by its run routine (layout/Interfaces.h) on a copy of its settings.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <functional>

#include "core/Globals.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EntryForm.h"
#include "sail/LayoutState.h"

class QCheckBox;
class QKeyEvent;
class QShowEvent;
class QMouseEvent;
class QWheelEvent;
struct EdgeDivisionTable;
struct Panel3D;

// A dialog's picture: drawn through a canvas on every paint; presses and moves with the left
// button held go to `mouse`.
class InterfacePicture : public QWidget {
public:
  explicit InterfacePicture(QWidget* parent);
  std::function<void(platform::Canvas&, int, int)> draw;
  std::function<void(IntPoint)> mouse;
  // For a picture that tells them apart: 0 press, 1 move with the button held, 2 release;
  // and the wheel's notches, up positive.
  std::function<void(IntPoint, int)> button;
  std::function<void(IntPoint, int)> wheel;
  const platform::Canvas& canvas() const { return canvas_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  platform::Canvas canvas_;
};

// What the three number dialogs share: the edits read back in order, the Units button, the
// arrow keys between the edits and Enter as apply.
class InterfaceEditForm : public platform::EntryForm {
public:
  QPushButton* Units = nullptr;
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;
  bool changed = false;

  // Reads the edits back in order and stops at the first that held a change; true when none
  // did.
  virtual bool ValidateEdits() = 0;
  virtual void ShowEdits() = 0;
  virtual void Redraw() {}
  void OKClick();
  void UnitsClick();
  // The edit that takes the focus when the dialog opens.
  QLineEdit* firstEdit = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  QLineEdit* NewEdit(const char* name, int x, int y);
  QLabel* NewLabel(const char* name, const char* text, int x, int y);
  QPushButton* NewButton(const char* name, const char* text, int x, int y, int w = 30);
  void AddOkCancelUnits(int y);
  void keyPressEvent(QKeyEvent* event) override;
  // Reads one edit back: a change marks the dialog changed and redraws; false then.
  bool ReadBack(QLineEdit* edit, const std::function<void()>& sync);
  QLineEdit* lastEdit_ = nullptr;
};

class THorizInter : public InterfaceEditForm {
public:
  THorizInter();
  QLabel* LabelLuff;
  QLabel* LabelLeech;
  QLabel* LabelSeam;
  QLineEdit* EditLuff;
  QLineEdit* EditLeech;
  QLineEdit* EditSeam;
  QPushButton* SpeedButton1; // both ends by position
  QPushButton* SpeedButton2; // leech end square from the luff
  QPushButton* SpeedButton3; // luff end square from the leech
  QPushButton* SpeedButton4; // seam to the panels above
  QPushButton* SpeedButton5; // seam to the panels below
  InterfacePicture* Shape1;

  InterfaceSettings work;
  double luffLength = 0;
  double leechLength = 0;
  const InterfaceCurve* older = nullptr;
  const InterfaceCurve* lower = nullptr;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowControls();
};

class TvertInter : public InterfaceEditForm {
public:
  TvertInter();
  QLabel* LabelUpper;
  QLabel* LabelLower;
  QLabel* LabelSeam;
  QLineEdit* EditUpper;
  QLineEdit* EditLower;
  QLineEdit* EditSeam;
  QPushButton* SpeedButton1; // upper end by position
  QPushButton* SpeedButton2; // upper end at a seam point
  QPushButton* SpeedButton3; // seam to the tack side
  QPushButton* SpeedButton4; // seam to the clew side
  QCheckBox* CheckTack;
  InterfacePicture* Shape1;

  InterfaceSettings work;
  InterfaceCurve* upper = nullptr;
  const EdgeDivisionTable* table = nullptr;
  double upperLength = 0;
  double footLength = 0;

  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  void ShowControls();
  void Shape1Mouse(IntPoint p);
};

class TMitre : public InterfaceEditForm {
public:
  TMitre();
  QLineEdit* EditUpMitre;
  QLineEdit* EditSeam;
  QPushButton* topSeam;
  QPushButton* botSeam;

  MitreSettings work;
  double luffLength = 0;

  bool ValidateEdits() override;
  void ShowEdits() override;
};

class ThorizCrossDia : public platform::Form {
public:
  ThorizCrossDia();
  QLabel* LabelLuff;
  InterfacePicture* Shape1;
  QPushButton* OK;
  QPushButton* Cancel;

  Panel3D* selected = nullptr;
  double fraction = 0;

  void ShowFraction();
  void Shape1Mouse(IntPoint p);
};

// Dialogs of the layout are opened from the design window: at the mouse, in the user's
// dialog font.
int ShowAtMouse(platform::Form& form);

THorizInter& HorizInter();
TvertInter& VertInter();
TMitre& Mitre();
ThorizCrossDia& HorizCrossDia();
