#pragma once
// The panel colours dialog's form (TColourDia, caption "panel colours"): the picture of the
// panels or pieces in `Shape1`, the two colour panels "New Colour" and "make all", "Copy
// Colour", "Undo", OK and Cancel, and the colour dialog it opens.
#include <QPushButton>
#include <QWidget>

#include "core/DisplayPrefsForms.h"
#include "core/Globals.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"

// The drawing area: shows the dialog's bitmap and passes the mouse on.
class TColourShape : public QWidget {
public:
  explicit TColourShape(QWidget* parent);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
};

class TColourDia : public platform::Form {
public:
  TColourDia();

  TColourShape* Shape1;
  ColourPanel* ColourButton;
  ColourPanel* makeAll;
  QPushButton* Copy;
  QPushButton* Undo;
  QPushButton* Ok;
  QPushButton* Cancel;
  TColorDialog* ColorDialog1;

  void FormShow();
  void FormResize();
  void ColourButtonClick();
  void makeAllClick();
  void CopyClick();
  void UndoClick();
  void Shape1MouseDown(const IntPoint& point);
  void Shape1MouseMove(const IntPoint& point);
  void Shape1MouseUp();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  // The two colour panels in the current colour; the buttons copy mode hides.
  void ShowCurrentColour();
  void ShowEditButtons(bool shown);
};

TColourDia& ColourDiaForm();
