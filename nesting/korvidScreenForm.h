#pragma once
// The nesting window's widgets. The state, the drawing and every rule live in
// nesting/korvidScreen.h; this form gives its widgets what is kept there and passes its
// events in.
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QRadioButton>
#include <QRegion>
#include <QScrollBar>
#include <QToolButton>

#include <map>
#include <string>

#include "nesting/korvidScreen.h"

class Tkorvid;

// The client area below the menu bar: it shows the canvas the window draws on and takes the
// mouse for the drawing area, the ruler and the window itself.
class KorvidClient : public QWidget {
public:
  explicit KorvidClient(Tkorvid* form);
  // Parts that must be painted again before they are shown.
  QRegion pending;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  enum class Target { None, Shape1, Ruler, Form };
  Target TargetAt(const QPoint& p) const;
  void Down(QMouseEvent* event, int extraShift);
  Tkorvid* form_;
  Target captured_ = Target::None;
};

// A tool panel's picture.
class KorvidImage : public QLabel {
public:
  KorvidImage(int panel, QWidget* parent);
  int panel;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// Panel17: the panel itself is the button.
class KorvidPanelButton : public QFrame {
public:
  explicit KorvidPanelButton(QWidget* parent);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The nesting window, the cutting program's main window.
class Tkorvid : public QMainWindow, public KorvidHost {
public:
  Tkorvid();
  ~Tkorvid() override;

  KorvidClient* client;
  QFrame* Shape1; // the frames are drawn on the canvas; these only name the areas
  QWidget* StatusBar1;
  QLabel* StatusPanels[KorvidStatusPanelCount];
  QScrollBar* HControl;
  QScrollBar* VControl;
  QToolButton* scale;
  QToolButton* SpeedButton2;
  QToolButton* SpeedButton3;
  QToolButton* selectColor;
  QFrame* Panel[KorvidToolPanelCount + 1];
  KorvidImage* Image[KorvidToolPanelCount + 1];
  QRadioButton* radFile1;
  QRadioButton* radFile2;
  QMenu* PopupMenu1;
  std::map<std::string, QMenu*> menus;
  std::map<std::string, QAction*> items;

  // KorvidHost
  bool Showing() const override;
  void Invalidate(const IntRect& r) override;
  void CanvasChanged() override;
  void ControlsChanged() override;
  platform::ScreenPoint ClientToScreen(const platform::ScreenPoint& p) const override;
  void CloseWindow() override;
  void Popup(const std::string& menu, const platform::ScreenPoint& p) override;

  // Copies the state of the window into the widgets.
  void SyncControls();
  void SyncMenus();
  // The menus' enabling as it stands when each of them opens.
  void RefreshAllMenus();
  void ClientResized();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildMenus();
  void BuildControls();
  void FormShow();
  bool syncing_ = false;
  bool syncPending_ = false;
  bool centred_ = false;
  KorvidSwatch shownSwatch_;
  std::map<std::string, std::string> shownShortcuts_;
};

// The one nesting window, created on first use and kept.
Tkorvid& korvidForm();

// Windows key codes of the keys the window handles.
int KorvidKeyCode(int qtKey, bool keypad);
