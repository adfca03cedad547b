#pragma once
// The pattern window "pattern" (TpatternDia): its menus, the tool buttons on the left and the
// drawing area Shape1; a modeless window that the design window shows.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// The drawing area: shows the window's bitmap and passes the left button and the size on.
class TpatternShape : public QWidget {
public:
  explicit TpatternShape(QWidget* parent);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
};

class TpatternDia : public platform::Form {
public:
  TpatternDia();

  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* New1;
  QAction* open1;
  QAction* save;
  QAction* SaveAs;
  QAction* preferences1;
  QAction* Zoom1;
  QAction* Unzoom1;
  QAction* exit1;
  QMenu* Slash1;
  QAction* Open2;
  QAction* seamwidth1;
  QAction* preferences2;
  QMenu* Window1;
  QAction* Colorpanels1;
  QAction* Nesting1;
  QMenu* Print1;
  QAction* PrintScreen1;
  QMenu* About1;
  QAction* Grisveld1;
  QToolButton* patternIcon;
  QToolButton* cutIcon;
  QToolButton* NumberIcon;
  QToolButton* DeleteIcon;
  QToolButton* unzoomIcon;
  TpatternShape* Shape1;

  // The caption, the buttons and the cursor from the window's state.
  void Refresh();
  // The drawing area painted again from the state.
  void Redraw();
  // Print > "Print Screen": the print dialog, or straight into a PDF file when a path is given.
  bool PrintScreen1Click(const std::string& pdfPath = {});
  void File1Click();

protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  // Every way out (Escape, "esc", the title bar) goes through the closing question.
  void done(int r) override;
};

TpatternDia& PatternDiaForm();
