#pragma once
// The forms of a layout build: the chooser, the turnovers, the cross-cut, width and
// cross-cut middle dialogs, as the LayoutDialogs the sail program's start-up installs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "layout/InterfaceForms.h"
#include "layout/LayoutBuild.h"

class TPanelSelDia : public platform::Form {
public:
  TPanelSelDia();
  QPushButton* Buttons[LayoutButtonCount] = {};
  QPushButton* OK;
  QPushButton* Cancel;
  int down = -1;
  void Press(int button);

protected:
  // A double click on a layout button is OK.
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TTurnoverD : public InterfaceEditForm {
public:
  TTurnoverD();
  QLabel* LabelLuff;
  QLabel* LabelHead;
  QLineEdit* Out[4]; // leech, luff, foot, head
  QLineEdit* In[4];
  QCheckBox* InnerSeams;
  TurnoverSettings work;
  bool headRow = true;
  bool ValidateEdits() override;
  void ShowEdits() override;
  void ShowInner();
};

// The cross-cut dialog ("cross cut").
class TcrossDia : public InterfaceEditForm {
public:
  TcrossDia();
  QPushButton* CrossButton;
  QPushButton* FanButton;
  QPushButton* WithTwist;
  QPushButton* WithoutTwist;
  QCheckBox* ShelfFoot;
  QLabel* LabelAbove;
  QLabel* TwoSides;
  QLineEdit* EditFabric;
  QLineEdit* EditSeam;
  QLineEdit* EditRotateHead;
  QLineEdit* EditRefSeam;
  QLineEdit* EditRotateFoot;
  PanelGroupRec work;
  bool mitre = false;
  double luffLength = 0, maxFabric = 0;
  bool ValidateEdits() override;
  void ShowEdits() override;
  void ShowButtons();
};

// The fabric and seam widths ("vertical", "horizontal") and, with the count, the cross-cut
// middle group ("cross-cut").
class TvertDia : public InterfaceEditForm {
public:
  explicit TvertDia(bool withCount);
  QLineEdit* fabric;
  QLineEdit* seam;
  QLineEdit* EditNum = nullptr;
  QLabel* TwoSides = nullptr;
  PanelGroupRec work;
  double maxFabric = 5000;
  bool ValidateEdits() override;
  void ShowEdits() override;
};

// The twist seams dialog: the seams of the layout's list drawn in a sketch of the part of the
// sail below the upper limit; the current seam's ends edited as fractions of the usable luff
// and leech lengths.
class TTwistDia : public InterfaceEditForm {
public:
  TTwistDia();
  QLineEdit* EditLuff;
  QLineEdit* EditLeech;
  QPushButton* Orientation[3];
  QPushButton* Add;
  QPushButton* Delete;
  QPushButton* Evenly;
  QPushButton* Battens; // only for the whole-sail twist layouts of a sail with battens
  InterfacePicture* Shape1;
  TwistSeam* current = nullptr;
  TwistDialogInput input;
  bool ValidateEdits() override;
  void ShowEdits() override;
  void Redraw() override;
  virtual void ShowCurrent();
  void Draw(platform::Canvas& canvas, int w, int h);
  void Shape1Mouse(IntPoint p);
  void BattensClick();
};

// The forms as the build's dialogs.
LayoutDialogs& LayoutForms();
// The "Turnovers" form with the rows as `labels` caption them (the head row, its label and
// edits, only with labels.headRow); true on OK with the copy as edited.
bool RunTurnoverForm(TurnoverSettings& copy, bool& changed, const TurnoverLabels& labels);
