#pragma once
// The Patches window (TPatchDia) and the patch-type dialog (TpatchTypeDia).
#include <functional>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "design/patches/Patches.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// A drawing area: shows its canvas and passes the mouse and its size on.
class TPatchShape : public QWidget {
public:
  TPatchShape(QWidget* parent, bool sketch);
  platform::Canvas canvas;
  bool sketch;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
};

class TPatchDia : public platform::Form {
public:
  TPatchDia();

  QMenuBar* MainMenu1;
  QAction* Open1;
  QAction* Save1;
  QAction* SaveAs1;
  QAction* Units1;
  QAction* Quit1;
  QLabel* LabelPatch;
  QComboBox* PatchNumber;
  QLabel* LabelFoot;
  QLineEdit* EditFoot;
  QLabel* LabelLeech;
  QLineEdit* EditLeech;
  QPushButton* Units;
  QCheckBox* CheckCurved;
  QLabel* LabelOrientate;
  QComboBox* Orientate;
  QLabel* LabelControl;
  QComboBox* Control;
  QPushButton* patch[MaxPlies + 1]; // 1-based: "1st".."7th"
  QLabel* Label1;
  QLineEdit* Edit[MaxPlies + 1]; // 2..7
  TPatchShape* Shape1;
  TPatchShape* Shape2;
  QPushButton* Ok;
  QPushButton* Cancel;
  QPushButton* Default;

  // The controls from the current record.
  // The sail's versions behind the variants table's ShowPatchValues, ShowPatchControls,
  // SyncPatchFootEdit and PatchDiaOrientateChange, which the handlers call.
  void ShowPatchValues();
  void ShowPatchControls();
  void SyncFootEdit(bool show, bool& untouched, bool& valid);
  void OrientationChosen(int32_t item);
  // The orientation list holds these items (refilled only when it holds others).
  void SetOrientationItems(const QStringList& items);
  void FillEdits();
  // The first modified edit read back; false when none was.
  bool TakePendingEdit();
  void Redraw();
  void EditExit();
  void OkClick();
  void DefaultClick();
  void PatchNumberChange();
  void CheckCurvedClick();
  void ControlChange();
  void OrientateChange();
  void PatchClick(int ply);
  void UnitsClick();
  void Shape1Mouse(int kind, int x, int y); // 0 down, 1 move, 2 up
  void Shape2MouseDown(int x, int y);
  void ShapeResized();
  void FileMenuShown();
  void Refresh();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  bool refreshing_ = false;
  QWidget* lastEdit_ = nullptr;
};

class TpatchTypeDia : public platform::Form {
public:
  TpatchTypeDia();

  QRadioButton* TheType[3]; // "plain", "fan", "radial"
  QLabel* LabelNumber;
  QLineEdit* EditNumber;
  QLabel* LabelOverlap;
  QLineEdit* EditOverlap;
  QLabel* LabelRadius;
  QLineEdit* EditRadius;
  QLabel* LabelTaper;
  QLineEdit* EditTaper;
  QPushButton* OK;
  QPushButton* CancelButton;

  PlyRec working;
  void Fill();
  bool ReadBack();
  void TheTypeClick();
  uint8_t Kind() const;
};

TPatchDia& PatchDiaForm();
TpatchTypeDia& PatchTypeDiaForm();

// The run of the window, modal, true on OK: `chosen` (when given) runs once the current
// record is chosen and set up, before the window shows; not shown, false, when the edges
// are unusable.
bool RunPatchWindow(const std::function<void()>& chosen);

// The patch-type dialog on ply `index` (0..6) of the record; true on OK.
bool EditPlyType(PatchRec* rec, int index);
