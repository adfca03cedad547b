#pragma once
// The shaping window's form `Tfitshap` and the radius dialog: the widgets, their events passed
// to the logic of fit.h, and the control states copied back from it.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QWidget>

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// The drawing area: shows the editor's canvas and passes the mouse on.
class FitShapeArea : public QWidget {
public:
  explicit FitShapeArea(QWidget* parent);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
};

// The shaping window: the editor of one nest panel's shape.
class Tfitshap : public platform::Form {
public:
  Tfitshap();
  FitShapeArea* Shape1;
  QPushButton *panelIcon, *seamIcon, *curveIcon;
  QWidget *TabControl1, *TabControl2, *TabControl3;
  QLineEdit *EditX, *EditY, *EditR, *EditL, *EditOut, *EditIn, *EditH, *EditV;
  QLabel *LabelR, *Label5, *Label7, *PanelNum, *Label4;
  QCheckBox *L, *inCheck, *ShowAllCheck, *moveallCheck;
  QPushButton *lengthSameDir, *lengthNotSameDir, *PercentButton;
  QComboBox *coordType, *penStyle, *tangentStyle;
  QScrollBar *scaleScroll, *PanelScroll;
  QPushButton *TypeButton, *Group, *Options, *Angle, *TextButton, *nick, *Add, *Cut, *Ok, *Cancel,
      *Vazo;
  QPushButton* Default; // off the form: Enter takes over the typed values through it
  QPlainTextEdit* instructions;
  QWidget* Panel2; // the add toolbar
  // Its nine tools by their codes, and the parameters.
  QPushButton *crossButton, *circleButton, *LineButton, *cornerButton, *bsplineButton,
      *AddTextButton, *AddRectButton, *AddAngleButton, *AddSlotButton;
  QPushButton* ToolButton(int tool) const;
  QLabel *Label8, *Label9, *Label10;
  QLineEdit *EditAdd1, *EditAdd2, *EditAdd3;
  // Reads the add tool's parameters; false when one was refused.
  bool SyncAddParameters(bool show);
  QWidget* Panel1;
  QLabel* StatusPanels[5];
  QMenu *WindowMenu, *ViewMenu, *EditMenu, *GroupingMenu, *PrintMenu;
  QMenu* Yorv1;
  QMenu* PopupMenu2; // right click in panel mode
  QAction *PopupCut, *PopupCopy, *PopupPaste;
  QAction *ScalePanel, *rotatePanel, *flipPanelH, *FlipPanelVert, *Reflectpanel, *ChangeRoundItem,
      *New1, *DevelopPanel, *BluePanel1, *Cut1, *Copy2, *Paste2, *Dupl, *Cutsingle1;
  QAction *units, *zoom2, *unzoom2, *viewplotback, *viewplot, *undoItem, *redoItem, *Add1,
      *PrintItem;

  // The editor draws on this form's canvas and tells it when its controls must follow.
  void BindEditor();
  // Copies the logic's control states into the widgets.
  void ShowControls();
  // The three edit groups: show the values, or read the first changed one (false when it was
  // refused).
  bool SyncPanelEdits(bool show);
  bool SyncSeamEdits(bool show);
  bool SyncCurveEdits(bool show);
  void OkClick();
  void CancelClicked();
  void DefaultClick();
  void PrintItemClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

  // The number edit of the window with that name (nil for None).
  QLineEdit* EditOf(int id) const;

private:
  bool syncing_ = false;
  bool HandleKey(QKeyEvent* event);
};

Tfitshap& fitshap();

class ThpPrintDia;
// The print dialog of the window's Print command.
ThpPrintDia& ShapePrintDialog();

// The "radius corner" dialog.
class TRadiusDia : public platform::Form {
public:
  TRadiusDia();
  QGroupBox* RadioGroup1;        // "chamfer", "arc", "b-spline"
  QButtonGroup* kindGroup;       // its buttons by kind
  QPushButton* SpeedButton[6];   // 1 to 3 the arc's measures, 4 to 6 the chamfer's
  QButtonGroup* measureGroup[2]; // 0 arc and b-spline, 1 chamfer
  QWidget* measurePage[2];
  QStackedLayout* measureStack;
  QLineEdit* size; // Edit1
  QLabel* Label1;  // the largest size of the kind and measure
  QPushButton *OK, *Cancel, *Delete;
  int Kind() const;
  int Measure() const; // of the shown group
  void ShowKind(int kind, int measure);
};
TRadiusDia& RadiusDia();
