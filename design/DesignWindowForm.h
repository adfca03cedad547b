#pragma once
// The sail program's main window "viewScreen": the menus, the view icons, the rotation bars,
// the drawing area (a bitmap in 2-D, the OpenGL view in render mode). Its logic is
// design/DesignWindow.h and the view's design/DesignView.h.
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <functional>
#include <map>
#include <memory>
#include <string>

class TGLView;
namespace platform {
class Canvas;
}

class TviewScreen;

// The drawing area with the bars: it shows the view's bitmap and hands on the mouse.
class ViewClient : public QWidget {
public:
  explicit ViewClient(TviewScreen* form);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TviewScreen* form_;
};

class TviewScreen : public QMainWindow {
public:
  TviewScreen();
  ~TviewScreen() override;

  ViewClient* client;
  TGLView* glView; // nil without OpenGL
  QScrollBar* hScroll;
  QScrollBar* vScroll;
  QScrollBar* tScroll;
  QToolButton* o;
  QToolButton* BitBtn1;
  // The icon panels: mould, grid, panels, developed, wire/solid.
  QToolButton* MouldIcon;
  QToolButton* GridIcon;
  QToolButton* PanelIcon;
  QToolButton* DevelIcon;
  QToolButton* WireSolidIcon;
  QMenu* PopupMenu1;
  std::map<std::string, QMenu*> menus;
  std::map<std::string, QAction*> items;
  // The sail the first show opens instead of asking (the program's argument).
  std::string startFile;
  // A paint of the drawing area has been made since the first show.
  bool painted = false;
  std::function<void()> firstPainted;

  // Shows the state of the view and the documents: caption, icons, bars, GL view.
  void SyncControls();
  void CanvasResized();
  // Runs a menu item's handler as its click does.
  void Click(const std::string& item);

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  // The drawing area follows the central widget's size.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildMenus();
  void BuildControls();
  void FormShow();
  void ApplyMenuStates(const std::string& menu);
  // The menus that need OpenGL shown or hidden.
  void ShowGLMenus(bool gl);
  std::unique_ptr<platform::Canvas> canvas_;
  bool shown_ = false;
  bool syncing_ = false;
  std::map<std::string, std::function<void()>> handlers_;
};

TviewScreen& viewScreen();
// Whether the main window exists (the programs that have it create it first).
bool ViewScreenExists();
