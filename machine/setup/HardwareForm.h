#pragma once
// The Hardware dialog: machine type, port, pens with their offsets from the blade, the L-mark,
// the axis options and the calibration values of the preference record.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

#include "core/PrefMachine.h"
#include "platform/ui/Form.h"

// The Hardware dialog: machine type, port, pens, axis options and calibration values.
class THardwareDia : public platform::Form {
public:
  THardwareDia();

  QComboBox* Machine;
  QLabel* comLabel;
  QComboBox* comport2;
  QPushButton* Detect;
  QCheckBox* Lmark;
  QLineEdit* EditLMark;
  QCheckBox* negHome;
  QCheckBox* negX;
  QCheckBox* knifeUp;
  QCheckBox* straightBlade;
  QCheckBox* QuintarUSB;
  QCheckBox* pneumatic;
  QCheckBox* fabricToRail;
  QGroupBox* controllerOptions;
  QCheckBox* separateDwell;
  QCheckBox* noBladeRotation;
  QCheckBox* keepKnifeDown;
  QCheckBox* homingMode;
  QCheckBox* altGearing;
  QCheckBox* altCutterGearing;
  QCheckBox* askToContinue;
  QGroupBox* calibration;
  QLabel* XScaleLabel;
  QLineEdit* EditXScale;
  QLabel* YScaleLabel;
  QLineEdit* EditYScale;
  QLabel* SkewLabel;
  QLineEdit* EditSkew;
  QLabel* XDiffLabel;
  QLineEdit* EditXDiff;
  QLabel* ZOffsetLabel;
  QLineEdit* EditZOffset;
  QLabel* SideOffsetLabel;
  QLineEdit* EditSideOffset;
  QPushButton* Change;
  QGroupBox* PenGroup;
  QListWidget* PenList;
  QLineEdit* EditOffsetX;
  QLineEdit* EditOffsetY;
  QPushButton* Add;
  QPushButton* Remove;
  QPushButton* Ok;
  QPushButton* Cancel;

  // The working copies while the dialog is open.
  double lmarkSize = 0, xScale = 0, yScale = 0, skew = 0, xDiff = 0, zOffset = 0, sideOffset = 0;
  struct PenOffsets {
    double x = 0, y = 0;
  };
  std::vector<PenOffsets> pens;
  // The COM number at each position of comport2.
  std::vector<int> ports;

  // Each controller option's box and the byte it is kept in; the question after a stop is kept
  // as its opposite (0 asks), as a file from before the option holds it.
  struct OptionBox {
    QCheckBox* box;
    prefs::ByteField field;
    bool inverted;
  };
  std::vector<OptionBox> ControllerOptionBoxes() const;

  // Hidden controls keep their room (called once the controls exist).
  void KeepPlacesOfHiddenControls();
  // Fills comport2 with the ports to offer and selects the one of this index.
  void ShowPorts(int32_t comPortIndex);
  // The port index of comport2's selection (0 when nothing is listed).
  int32_t SelectedPortIndex() const;

  bool SyncHardwareEdits(bool toControls);
  void UpdateHardwareControls();
  void EnableCalibrationEdits(bool enabled);

  void MachineChange();
  void LmarkClick();
  void EditLMarkExit();
  void PenListChange();
  void AddClick();
  void RemoveClick();
  void ChangeClick();
  void DetectClick();
  void OkClick();

  // True while the dialog fills its own controls, so their change events do nothing.
  bool filling = false;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

THardwareDia& HardwareDia();

// Runs the dialog; true when the user confirmed with OK and the settings were stored.
bool ShowHardwareDialog();
