/*
 * Puts the pattern window on screen and turns its Qt events into calls on the pattern logic, whose
 * state lives in the global PatternWindow. Refresh() copies that state to the caption, buttons and
 * cursor, while Redraw() paints it into the drawing area's canvas, which paintEvent() only copies
 * to the screen. The constructor registers the canvas and three callbacks in PatternWindow, so the
 * logic can ask for the same steps itself. One form is made on first use and shown again on later
 * calls. Escape, the menu and the title bar meet in closeEvent(), where closing can be refused.
 */
#include "design/pattern/PatternWindowForm.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/MessagesForms.h"
#include "design/pattern/PatternWindow.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

// Drops the fraction, so 10.9 becomes 10. Qt keeps sending moves to the widget while a button is
// held, even outside it, so the result can be negative or beyond the drawing area.
IntPoint At(const QPointF& p) {
  return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

// Climbs the whole parent chain, so the drawing area may sit deeper in nested widgets. Gives null
// when no TpatternDia is above, which the callers test before use.
TpatternDia* Owner(QWidget* shape) {
  for (QWidget* w = shape->parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TpatternDia*>(w)) return f;
  return nullptr;
}

QAction* Item(QMenu* menu, const char* caption, const char* name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

QMenu* Menu(QMenuBar* bar, const char* caption, const char* name) {
  QMenu* m = bar->addMenu(caption);
  m->setObjectName(name);
  return m;
}

QToolButton* Tool(QWidget* parent, const char* caption, const char* name, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(caption);
  b->setCheckable(checkable);
  b->setFixedSize(40, 32);
  return b;
}

} // namespace

// ---- Shape1

TpatternShape::TpatternShape(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  // Without tracking, Qt sends moves only while a button is held, and PatternMouseMove() would
  // miss the movement between clicks.
  setMouseTracking(true);
}

void TpatternShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // No pattern is drawn here, so uncovering the window is cheap; new content has to come through
  // Redraw().
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TpatternShape::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  PatternMouseDown(At(e->position()));
  if (TpatternDia* f = Owner(this)) f->Refresh();
}

void TpatternShape::mouseMoveEvent(QMouseEvent* e) {
  PatternMouseMove(At(e->position()));
}

void TpatternShape::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  PatternMouseUp(At(e->position()));
  if (TpatternDia* f = Owner(this)) f->Refresh();
}

void TpatternShape::resizeEvent(QResizeEvent*) {
  // The canvas takes its new size before PatternResize(), which may repaint through the view that
  // points at it. The lower bound of 1 keeps the bitmap from being empty when the widget shrinks
  // to 0.
  canvas.SetSize(std::max(width(), 1), std::max(height(), 1));
  PatternResize(width(), height());
  if (TpatternDia* f = Owner(this)) f->Redraw();
}

// ---- TpatternDia

TpatternDia::TpatternDia() {
  setObjectName("patternDia");
  setWindowTitle("pattern");
  setModal(false);
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  setFont(font);
  // The state's initial drawRect, (1, 1) to (594, 468), is this size inset by 1 pixel. The tool
  // column takes part of the width, so PatternResize() later replaces it with the drawing area's
  // real size.
  resize(595, 469);
  setMinimumSize(350, 200);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName("MainMenu1");
  layout->setMenuBar(MainMenu1);

  File1 = Menu(MainMenu1, "File", "File1");
  New1 = Item(File1, "New", "New1");
  open1 = Item(File1, "Open", "open1");
  open1->setShortcut(QKeySequence("Ctrl+O"));
  save = Item(File1, "save", "save");
  save->setShortcut(QKeySequence("Ctrl+S"));
  SaveAs = Item(File1, "Save As...", "SaveAs");
  preferences1 = Item(File1, "units", "preferences1");
  Zoom1 = Item(File1, "Zoom", "Zoom1");
  Zoom1->setShortcut(QKeySequence(Qt::Key_F4));
  Unzoom1 = Item(File1, "Unzoom", "Unzoom1");
  Unzoom1->setShortcut(QKeySequence(Qt::Key_F5));
  exit1 = Item(File1, "esc", "exit1");
  Slash1 = Menu(MainMenu1, "Slash", "Slash1");
  Open2 = Item(Slash1, "Open", "Open2");
  seamwidth1 = Item(Slash1, "seam width", "seamwidth1");
  preferences2 = Item(Slash1, "preferences", "preferences2");
  Window1 = Menu(MainMenu1, "Window", "Window1");
  Colorpanels1 = Item(Window1, "Color panels", "Colorpanels1");
  Nesting1 = Item(Window1, "Nesting", "Nesting1");
  Print1 = Menu(MainMenu1, "Print", "Print1");
  PrintScreen1 = Item(Print1, "Print Screen", "PrintScreen1");
  About1 = Menu(MainMenu1, "About", "About1");
  Grisveld1 = Item(About1, "Grisveld", "Grisveld1");
  // Opening any menu ends number mode.
  for (QMenu* m : {File1, Slash1, Window1, Print1, About1})
    connect(m, &QMenu::aboutToShow, this, [this] {
      LeaveNumberMode();
      Refresh();
    });
  // Connected after the loop above: Qt runs slots in the order they were connected, so number mode
  // has ended before the save item is set.
  connect(File1, &QMenu::aboutToShow, this, [this] { File1Click(); });

  // Wraps a command so that the form follows the state it leaves behind. The command pointer is
  // captured by value because the slot runs long after this constructor has returned.
  auto then = [this](void (*command)()) {
    return [this, command] {
      command();
      Refresh();
      Redraw();
    };
  };
  connect(New1, &QAction::triggered, this, then(PatternNewCommand));
  connect(open1, &QAction::triggered, this, then(PatternOpenCommand));
  connect(save, &QAction::triggered, this, then(PatternSaveCommand));
  // PatternSaveAs() returns bool and does not fit void (*)(). A lambda without captures converts
  // to that pointer type and drops the result.
  connect(SaveAs, &QAction::triggered, this, then([] { PatternSaveAs(); }));
  connect(preferences1, &QAction::triggered, this, then(PatternUnitsCommand));
  connect(Zoom1, &QAction::triggered, this, then(PatternZoomCommand));
  connect(Unzoom1, &QAction::triggered, this, then(UnzoomIconClick));
  connect(exit1, &QAction::triggered, this, [this] { close(); });
  connect(Open2, &QAction::triggered, this, then(PatternCrossCutOpenCommand));
  connect(seamwidth1, &QAction::triggered, this, then(PatternSeamWidthCommand));
  connect(preferences2, &QAction::triggered, this, then(PatternPreferencesCommand));
  connect(Colorpanels1, &QAction::triggered, this, then(PatternColourPanelsCommand));
  connect(Nesting1, &QAction::triggered, this, then(PatternNestingCommand));
  connect(PrintScreen1, &QAction::triggered, this, [this] { PrintScreen1Click(); });
  connect(Grisveld1, &QAction::triggered, this, then(PatternAboutCommand));

  auto* tools = new QVBoxLayout;
  patternIcon = Tool(this, "corners", "patternIcon", true);
  cutIcon = Tool(this, "split", "cutIcon", true);
  NumberIcon = Tool(this, "number", "NumberIcon", true);
  DeleteIcon = Tool(this, "delete", "DeleteIcon", true);
  unzoomIcon = Tool(this, "unzoom", "unzoomIcon", false);
  for (QToolButton* b : {patternIcon, cutIcon, NumberIcon, DeleteIcon, unzoomIcon})
    tools->addWidget(b);
  tools->addStretch();
  layout->addLayout(tools);
  connect(patternIcon, &QToolButton::clicked, this, then(PatternIconClick));
  connect(cutIcon, &QToolButton::clicked, this, then(CutIconClick));
  connect(NumberIcon, &QToolButton::clicked, this, then(NumberIconClick));
  connect(DeleteIcon, &QToolButton::clicked, this, then(DeleteIconClick));
  connect(unzoomIcon, &QToolButton::clicked, this, then(UnzoomIconClick));

  Shape1 = new TpatternShape(this);
  Shape1->setObjectName("Shape1");
  layout->addWidget(Shape1, 1);

  // PatternWindow now holds a pointer into this form and lambdas that capture it, so the form must
  // outlive their use. PatternDiaForm() ensures this by never deleting it.
  PatternWindow.view.canvas = &Shape1->canvas;
  PatternWindow.link.show = [this] {
    show();
    raise();
  };
  PatternWindow.link.repaint = [this] { Redraw(); };
  PatternWindow.link.refresh = [this] { Refresh(); };
  // Has to come last, as it dereferences the tool buttons and Shape1.
  Refresh();
}

void TpatternDia::Refresh() {
  const PatternWindowState& w = PatternWindow;
  setWindowTitle(platform::ToQString(w.caption));
  // A checkable button flips itself when clicked, so the state is written back each time.
  // setChecked() does not emit clicked(), so no command runs again. DeleteIcon stands for a single
  // action and pops up straight away.
  patternIcon->setChecked(w.patternDown);
  cutIcon->setChecked(w.cutDown);
  NumberIcon->setChecked(w.numberDown);
  DeleteIcon->setChecked(false);
  unzoomIcon->setVisible(w.unzoomVisible);
  const bool zooming = w.state == PatternZoomArmed || w.state == PatternZoomBox;
  Shape1->setCursor(zooming ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TpatternDia::Redraw() {
  // Either flag is enough, so the logic can have the canvas painted once it counts the window as
  // visible, even if Qt does not yet.
  if (!isVisible() && !PatternWindow.visible) return;
  Shape1->canvas.SetSize(std::max(Shape1->width(), 1), std::max(Shape1->height(), 1));
  PaintPatternWindow(Shape1->canvas);
  Shape1->update();
}

void TpatternDia::File1Click() {
  save->setEnabled(PatternWindow.status.modified != 0);
}

// False when the dialog is cancelled or the painter could not start on the printer. A given path
// skips the dialog.
bool TpatternDia::PrintScreen1Click(const std::string& pdfPath) {
  QPrinter printer(QPrinter::ScreenResolution);
  if (!pdfPath.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdfPath));
  } else {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  // The printable area in pixels at the printer's resolution becomes the canvas size: at 96 dots
  // per inch, a printable width of 8 inches gives 768 pixels.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  platform::Canvas canvas(page.width(), page.height());
  struct Text {
    int x, y;
    std::string text;
  };
  std::vector<Text> texts;
  // Texts are collected rather than drawn, because the page image has to go down first; it fills
  // the printable area and would cover them.
  PrintPattern(canvas, page.width(), page.height(), [&](int x, int y, const std::string& text) {
    texts.push_back({x, y, text});
  });
  QPainter painter(&printer);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
  // The file name as text on the page, so that it can be found and copied.
  QFont font = painter.font();
  font.setPointSize(10);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // PrintPattern() gives the top of a text, but drawText() with a point expects the baseline. With
  // an ascent of 12, a name at y = 1 is drawn at y = 13.
  const int ascent = QFontMetrics(font, &printer).ascent();
  for (const Text& t : texts)
    painter.drawText(QPoint(t.x, t.y + ascent), platform::ToQString(t.text));
  return painter.end();
}

void TpatternDia::closeEvent(QCloseEvent* event) {
  if (!PatternFormClose()) {
    event->ignore();
    return;
  }
  event->accept();
}

void TpatternDia::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Control) {
    PatternKeyDown(true);
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  platform::Form::keyPressEvent(event);
}

// Reached by presses beside the drawing area, since TpatternShape handles its own and does not
// pass them up. Such a press ends number mode.
void TpatternDia::mousePressEvent(QMouseEvent* event) {
  LeaveNumberMode();
  Refresh();
  platform::Form::mousePressEvent(event);
}

// The result code is ignored: going through close() makes closeEvent() ask its question before the
// window goes away.
void TpatternDia::done(int) {
  close();
}

// Created on the first call, which therefore needs a running QApplication. Held by pointer and
// never deleted, so no widget is destroyed during static cleanup after the application object has
// gone.
TpatternDia& PatternDiaForm() {
  static TpatternDia* form = new TpatternDia;
  return *form;
}

void RunPatternWindow() {
  TpatternDia& f = PatternDiaForm();
  const platform::ScreenPoint mouse = platform::MousePos();
  f.placed = 0;
  PlaceDialog(f, mouse.x, mouse.y, 7);
  // Qt holds back resize events for a hidden widget, so the canvas and the rectangles are set by
  // hand before ShowPatternDia() needs them.
  f.Shape1->canvas.SetSize(std::max(f.Shape1->width(), 1), std::max(f.Shape1->height(), 1));
  PatternResize(f.Shape1->width(), f.Shape1->height());
  ShowPatternDia();
  f.Refresh();
  f.Redraw();
}
