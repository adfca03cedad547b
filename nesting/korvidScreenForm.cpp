/*
 * Builds the main window as Qt widgets around the global Korvid state and keeps the two in step.
 * Mouse, key, menu and button events go out through KorvidEventHandlers or functions such as
 * KorvidKeyDown and KorvidMenuClick; results come back when SyncControls copies the state onto the
 * widgets. Drawing takes two steps: Invalidate marks a region as pending, and the next paint event
 * calls KorvidFormPaint for it before copying KorvidCanvas to the screen. The flag syncing_ keeps
 * SyncControls from re-entering itself and postpones resizes that arrive meanwhile. A QApplication
 * must exist before korvidForm is first called.
 */
#include "nesting/korvidScreenForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "core/MessagesForms.h"
#include "machine/boards/CarrDrive.h"
#include "machine/boards/PicHome.h"
#include "nesting/CalibrateMenu.h"
#include "nesting/DeveloperMenu.h"
#include "nesting/DigitiseMenu.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestMouse.h"
#include "nesting/PanelCommands.h"
#include "nesting/SetupMenu.h"
#include "nesting/TestHardwareMenu.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"

namespace {

Tkorvid* theForm = nullptr;

// IntRect's Right and Bottom lie one past the last pixel, while a QRect built from two corners
// includes both of them. Left 0 and Right 10 thus become columns 0 to 9, a width of 10.
QRect ToQRect(const IntRect& r) {
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

IntRect ToIntRect(const QRect& r) {
  return {r.left(), r.top(), r.right(), r.bottom()};
}

// Red sits in the lowest byte, then green, then blue, so 0x0000FF is pure red and 0xFF0000 pure
// blue. The top byte is dropped.
QColor ToQColor(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

// Packs modifiers and held buttons into one set of bits: left and right held together add 8 | 16 =
// 24. Qt leaves the button just released out of its held buttons, so release handlers learn of it
// from their button argument instead.
int ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = {}) {
  int shift = 0;
  if (m & Qt::ShiftModifier) shift |= KorvidShift;
  if (m & Qt::AltModifier) shift |= KorvidAlt;
  if (m & Qt::ControlModifier) shift |= KorvidCtrl;
  if (buttons & Qt::LeftButton) shift |= 8;
  if (buttons & Qt::RightButton) shift |= 16;
  if (buttons & Qt::MiddleButton) shift |= 32;
  return shift;
}

// Whatever is neither right nor middle counts as left, including the extra side buttons of some
// mice.
int ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton    ? KorvidRightButton
         : b == Qt::MiddleButton ? KorvidMiddleButton
                                 : KorvidLeftButton;
}

void SetGeometry(QWidget* w, const KorvidControl& c) {
  w->setGeometry(c.Left, c.Top, c.Width, c.Height);
  w->setVisible(c.Visible);
  w->setEnabled(c.Enabled);
}

// The pictures of the tool panels.
const char* const ToolHints[KorvidToolPanelCount + 1] = {
    "",
    "compact all panels horizontally to the left in the order of their left most point",
    "flip selected panels vertically",
    "zoom view of panels",
    "squash view of panels so they all fit on the screen",
    "flip selected panels horizontally",
    "Rotate selected panels 90",
    "Rotate selected panels 180 (shortcut: double right click on panels)",
    "rotate selected panels using keyboard",
    "rotate selected panel with the mouse",
    "make top side of selected panels horizontal",
    "make bottom side of selected panels horizontal",
    "xy position of the bottom left corner of selected panel rectangle",
    "fabric start edge",
    "duplicate selected panels",
    "remove selected panels",
    "automatic nesting",
    "select all panels of this colour",
    "save the selected panels to another file and remove from the nesting window",
    "number selected panels",
    "label selected panels"};

// The index is that of the tool panel. BuildControls also takes pictures 3 and 4 for the buttons
// scale and SpeedButton2, so a change to those cases shows in two places.
QPixmap ToolPicture(int panel) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  switch (panel) {
  case 1: // compact to the left
    p.drawLine(6, 6, 6, 26);
    p.drawLine(26, 16, 10, 16);
    p.drawLine(10, 16, 15, 11);
    p.drawLine(10, 16, 15, 21);
    break;
  case 2: // flip vertically
    p.drawLine(16, 4, 16, 28);
    p.drawLine(16, 4, 11, 9);
    p.drawLine(16, 4, 21, 9);
    p.drawLine(16, 28, 11, 23);
    p.drawLine(16, 28, 21, 23);
    break;
  case 3: // zoom
    p.drawEllipse(6, 6, 14, 14);
    p.drawLine(18, 18, 27, 27);
    break;
  case 4: // squash
    p.drawLine(3, 16, 12, 16);
    p.drawLine(12, 16, 8, 12);
    p.drawLine(12, 16, 8, 20);
    p.drawLine(29, 16, 20, 16);
    p.drawLine(20, 16, 24, 12);
    p.drawLine(20, 16, 24, 20);
    break;
  case 5: // flip horizontally
    p.drawLine(4, 16, 28, 16);
    p.drawLine(4, 16, 9, 11);
    p.drawLine(4, 16, 9, 21);
    p.drawLine(28, 16, 23, 11);
    p.drawLine(28, 16, 23, 21);
    break;
  case 9: // rotate with the mouse
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arc
    // starts at 30 degrees and sweeps 270, which leaves a quarter open at the lower right; the
    // short line after it marks the starting end.
    p.drawArc(6, 6, 20, 20, 30 * 16, 270 * 16);
    p.drawLine(24, 10, 26, 4);
    break;
  case 13: // fabric start
    p.drawPolygon(QPolygon({QPoint(4, 28), QPoint(4, 6), QPoint(20, 28)}));
    break;
  case 14: // duplicate
    p.drawRect(5, 5, 14, 14);
    p.drawRect(13, 13, 14, 14);
    break;
  case 15: // remove
    p.drawLine(7, 7, 25, 25);
    p.drawLine(25, 7, 7, 25);
    break;
  case 18: // to another file
    p.drawRect(5, 12, 22, 15);
    p.drawLine(16, 3, 16, 18);
    p.drawLine(16, 18, 12, 14);
    p.drawLine(16, 18, 20, 14);
    break;
  default: {
    const char* text = panel == 6    ? "90"
                       : panel == 7  ? "180"
                       : panel == 8  ? "ang"
                       : panel == 10 ? "top"
                       : panel == 11 ? "bot"
                       : panel == 12 ? "xy"
                       : panel == 16 ? "auto"
                       : panel == 19 ? "#"
                       : panel == 20 ? "Ab"
                                     : "";
    QFont f("Calibri");
    f.setPixelSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QString::fromLatin1(text));
  }
  }
  return pixmap;
}

// The four fill patterns of the "Style" items: solid and the three hatchings.
QIcon StyleIcon(int item) {
  // The item number indexes this table unchecked and must be 0 to 3. BuildMenus takes it from the
  // last character of the menu item's name.
  static const Qt::BrushStyle styles[4] = {Qt::SolidPattern, Qt::BDiagPattern, Qt::DiagCrossPattern,
                                           Qt::CrossPattern};
  QPixmap pixmap(48, 16);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(Qt::black);
  p.setBrush(QBrush(Qt::black, styles[item]));
  p.drawRect(0, 0, 47, 15);
  return QIcon(pixmap);
}

} // namespace

// ---- KorvidClient

KorvidClient::KorvidClient(Tkorvid* form) : QWidget(form), form_(form) {
  // Without tracking, Qt reports moves only while a button is held, and the move handlers would
  // miss plain hovering.
  setMouseTracking(true);
  // paintEvent covers its whole region from the canvas image, so Qt need not erase the background
  // first, which would flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
}

void KorvidClient::paintEvent(QPaintEvent* event) {
  // Only the part that is both marked and exposed is drawn anew; what is merely exposed is copied
  // from the canvas. While the form is not showing, the marks are kept for a later paint.
  QRegion todo = pending.intersected(event->region());
  if (!todo.isEmpty() && form_->Showing()) {
    // Taken off before the drawing starts, so that an area invalidated by KorvidFormPaint itself
    // stays marked for the next paint event.
    pending -= todo;
    for (const QRect& r : todo)
      KorvidFormPaint(ToIntRect(r));
  }
  // Runs after the pending parts have been drawn, so the copy shows them. Source and target
  // rectangle are the same: canvas pixels and client pixels match one to one.
  QPainter painter(this);
  const QImage& image = platform::CanvasImage(KorvidCanvas);
  for (const QRect& r : event->region())
    painter.drawImage(r, image, r);
}

void KorvidClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_->ClientResized();
}

// Shape1 is tested first and wins where it overlaps the ruler. Right and bottom edges are
// exclusive: with Left 10 and Right 20, x = 19 hits and x = 20 misses.
KorvidClient::Target KorvidClient::TargetAt(const QPoint& p) const {
  IntPoint q{p.x(), p.y()};
  IntRect shape = Korvid.Shape1.Bounds();
  IntRect ruler = Korvid.ruler.Bounds();
  if (q.x >= shape.Left && q.x < shape.Right && q.y >= shape.Top && q.y < shape.Bottom)
    return Target::Shape1;
  if (q.x >= ruler.Left && q.x < ruler.Right && q.y >= ruler.Top && q.y < ruler.Bottom)
    return Target::Ruler;
  return Target::Form;
}

// The press fixes the target for the whole drag, so later moves and the release reach the same
// handler even when the pointer has left it. Coordinates are relative to the target and can then
// be negative or larger than its size.
void KorvidClient::Down(QMouseEvent* event, int extraShift) {
  QPoint p = event->position().toPoint();
  captured_ = TargetAt(p);
  int button = ButtonOf(event->button());
  int shift = ShiftOf(event->modifiers(), event->buttons()) | extraShift;
  const KorvidEvents& h = KorvidEventHandlers;
  switch (captured_) {
  case Target::Shape1:
    if (h.Shape1MouseDown)
      h.Shape1MouseDown(button, shift, p.x() - Korvid.Shape1.Left, p.y() - Korvid.Shape1.Top);
    break;
  case Target::Ruler:
    if (h.rulerMouseDown)
      h.rulerMouseDown(button, shift, p.x() - Korvid.ruler.Left, p.y() - Korvid.ruler.Top);
    break;
  default:
    if (h.FormMouseDown) h.FormMouseDown(button, shift, p.x(), p.y());
  }
  update();
}

void KorvidClient::mousePressEvent(QMouseEvent* event) {
  Down(event, 0);
}

// Qt sends this event in place of the second press, so it must go through Down as well: otherwise
// the second press would neither capture a target nor reach a handler.
void KorvidClient::mouseDoubleClickEvent(QMouseEvent* event) {
  Down(event, KorvidDouble);
}

void KorvidClient::mouseMoveEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  // During a drag the captured target gets the moves; with no button held it is whatever lies
  // under the pointer.
  Target t =
      event->buttons() != Qt::NoButton && captured_ != Target::None ? captured_ : TargetAt(p);
  int shift = ShiftOf(event->modifiers(), event->buttons());
  const KorvidEvents& h = KorvidEventHandlers;
  switch (t) {
  case Target::Shape1:
    if (h.Shape1MouseMove)
      h.Shape1MouseMove(shift, p.x() - Korvid.Shape1.Left, p.y() - Korvid.Shape1.Top);
    break;
  case Target::Ruler:
    if (h.rulerMouseMove)
      h.rulerMouseMove(shift, p.x() - Korvid.ruler.Left, p.y() - Korvid.ruler.Top);
    break;
  default:
    if (h.FormMouseMove) h.FormMouseMove(shift, p.x(), p.y());
  }
  update();
}

void KorvidClient::mouseReleaseEvent(QMouseEvent* event) {
  QPoint p = event->position().toPoint();
  Target t = captured_ != Target::None ? captured_ : TargetAt(p);
  // The first release ends the capture even if another button is still down; from then on the
  // target is looked up under the pointer again.
  captured_ = Target::None;
  int button = ButtonOf(event->button());
  int shift = ShiftOf(event->modifiers(), event->buttons());
  const KorvidEvents& h = KorvidEventHandlers;
  switch (t) {
  case Target::Shape1:
    if (h.Shape1MouseUp)
      h.Shape1MouseUp(button, shift, p.x() - Korvid.Shape1.Left, p.y() - Korvid.Shape1.Top);
    break;
  case Target::Ruler:
    if (h.rulerMouseUp)
      h.rulerMouseUp(button, shift, p.x() - Korvid.ruler.Left, p.y() - Korvid.ruler.Top);
    break;
  default:
    if (h.formMouseUp) h.formMouseUp(button, shift, p.x(), p.y());
  }
  update();
}

// ---- Tool panels

KorvidImage::KorvidImage(int panel, QWidget* parent) : QLabel(parent), panel(panel) {
  setPixmap(ToolPicture(panel));
  setToolTip(QString::fromLatin1(ToolHints[panel]));
  resize(32, 32);
}

void KorvidImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && KorvidEventHandlers.ImageMouseDown[panel])
    KorvidEventHandlers.ImageMouseDown[panel]();
  // theForm is set only once the window has built its controls and is cleared by its destructor,
  // hence the test.
  if (theForm) theForm->client->update();
}

// Up comes before Click, and Click only if the pointer is still over the picture, so dragging off
// cancels it. ImageMouseUp runs either way and can finish what ImageMouseDown began.
void KorvidImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (KorvidEventHandlers.ImageMouseUp[panel]) KorvidEventHandlers.ImageMouseUp[panel]();
  if (rect().contains(event->position().toPoint()) && KorvidEventHandlers.ImageClick[panel])
    KorvidEventHandlers.ImageClick[panel]();
  if (theForm) theForm->client->update();
}

// A double click arrives as press, release, double click, release. The handlers therefore run as
// Down, Up, Click, DblClick, Up, Click, without a second Down.
void KorvidImage::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && KorvidEventHandlers.ImageDblClick[panel])
    KorvidEventHandlers.ImageDblClick[panel]();
  if (theForm) theForm->client->update();
}

KorvidPanelButton::KorvidPanelButton(QWidget* parent) : QFrame(parent) {}

void KorvidPanelButton::mousePressEvent(QMouseEvent*) {
  setFrameShadow(QFrame::Sunken);
}

// The frame rises again wherever the button is let go, but the command runs only for a release
// inside. It is the same handler that the selectColor button calls.
void KorvidPanelButton::mouseReleaseEvent(QMouseEvent* event) {
  setFrameShadow(QFrame::Raised);
  if (rect().contains(event->position().toPoint()) && KorvidEventHandlers.selectColorClick)
    KorvidEventHandlers.selectColorClick();
  if (theForm) theForm->client->update();
}

// ---- Tkorvid

Tkorvid::Tkorvid() {
  setObjectName("korvid");
  // Comes first, because the sizes used further down are read from Korvid.
  InitKorvidLayout();
  client = new KorvidClient(this);
  client->setObjectName("client");
  setCentralWidget(client);
  BuildMenus();
  BuildControls();
  theForm = this;
  // Registered only after the client and the controls exist, since host calls such as Invalidate
  // and ControlsChanged use them at once.
  SetKorvidHost(this);
  // Installed on the application rather than on this window, so that eventFilter sees keys before
  // whichever child has the focus.
  qApp->installEventFilter(this);
  InstallNestMouse();
  InstallPanelCommands();
  InstallNestDocuments();
  InstallDeveloperMenu();
  InstallPicHoming();
  InitCarrDrive();
  InstallTestHardwareMenu();
  InstallSetupMenu();
  InstallDigitiseMenu();
  InstallCalibrateMenu();
  KorvidFormCreate();
  // The client area is what the window is sized by; the menu bar comes on top of it.
  syncing_ = true;
  // The menu bar's height is only an estimate here; the second resize corrects it by what the
  // layout really gave. If 700 pixels were wanted and the client got 697, the window grows by 3.
  resize(Korvid.ClientWidth, Korvid.ClientHeight + menuBar()->sizeHint().height());
  if (layout()) layout()->activate();
  resize(width() + Korvid.ClientWidth - client->width(),
         height() + Korvid.ClientHeight - client->height());
  if (layout()) layout()->activate();
  syncing_ = false;
  SyncControls();
}

// Each registration is withdrawn only if it still points at this window, so a host set later by
// someone else is left alone.
Tkorvid::~Tkorvid() {
  qApp->removeEventFilter(this);
  if (GetKorvidHost() == this) SetKorvidHost(nullptr);
  if (theForm == this) theForm = nullptr;
}

void Tkorvid::BuildMenus() {
  for (const KorvidMenuItem& item : KorvidMenuItems()) {
    const std::string name = item.name;
    QString caption = QString::fromLatin1(item.caption);
    bool submenu = false;
    // An item is a submenu exactly when some other item names it as its parent; otherwise it
    // becomes a plain command.
    for (const KorvidMenuItem& other : KorvidMenuItems())
      if (other.parent && name == other.parent) submenu = true;
    if (!item.parent) {
      // PopupMenu1 stays out of the menu bar and is opened through Popup.
      QMenu* m = name == "PopupMenu1" ? new QMenu(this) : menuBar()->addMenu(caption);
      m->setObjectName(QString::fromLatin1(item.name));
      m->menuAction()->setObjectName(QString::fromLatin1(item.name));
      menus[name] = m;
      if (name == "PopupMenu1") PopupMenu1 = m;
      connect(m, &QMenu::aboutToShow, this, [this, name] {
        // Popup already calls KorvidMenuOpens before showing this menu, so the signal skips it to
        // avoid running that step twice.
        if (name != "PopupMenu1") KorvidMenuOpens(name);
        SyncMenus();
      });
    } else if (submenu) {
      // The parent is looked up in menus, so the table must list a parent before its children. A
      // missing one would yield a null menu here.
      QMenu* m = menus[item.parent]->addMenu(caption);
      m->setObjectName(QString::fromLatin1(item.name));
      m->menuAction()->setObjectName(QString::fromLatin1(item.name));
      menus[name] = m;
      // A submenu is entered in both maps: menus for adding children and opening it, items for its
      // own visibility and enabling in SyncMenus.
      items[name] = m->menuAction();
      connect(m, &QMenu::aboutToShow, this, [this, name] {
        KorvidMenuOpens(name);
        SyncMenus();
      });
    } else {
      QAction* a = menus[item.parent]->addAction(caption);
      a->setObjectName(QString::fromLatin1(item.name));
      items[name] = a;
      if (name.rfind("subStyle", 0) == 0) a->setIcon(StyleIcon(name.back() - '0'));
      connect(a, &QAction::triggered, this, [this, name] {
        KorvidMenuClick(name);
        SyncControls();
        client->update();
      });
    }
  }
}

void Tkorvid::BuildControls() {
  Shape1 = new QFrame(client);
  Shape1->setObjectName("Shape1");
  // Hidden, as the client handles the mouse itself: TargetAt works from the bounds in
  // Korvid.Shape1, not from this frame.
  Shape1->hide();

  HControl = new QScrollBar(Qt::Horizontal, client);
  HControl->setObjectName("HControl");
  VControl = new QScrollBar(Qt::Vertical, client);
  VControl->setObjectName("VControl");
  for (QScrollBar* bar : {HControl, VControl}) {
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setRange(0, 0);
    bar->setSingleStep(1);
    bar->setPageStep(1);
    bool horizontal = bar == HControl;
    // Line and page steps and the thumb's release; dragging the thumb alone does nothing.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar, horizontal](int action) {
      int code = action == QAbstractSlider::SliderSingleStepSub   ? 0
                 : action == QAbstractSlider::SliderSingleStepAdd ? 1
                 : action == QAbstractSlider::SliderPageStepSub   ? 2
                 : action == QAbstractSlider::SliderPageStepAdd   ? 3
                                                                  : -1;
      // Thumb movement and jumps to either end have no code and stop here; the thumb's final place
      // is reported by sliderReleased as code 4.
      if (code < 0) return;
      if (horizontal)
        HControlScroll(code, bar->sliderPosition());
      else
        VControlScroll(code, bar->sliderPosition());
      const KorvidScrollBar& state = horizontal ? Korvid.HControl : Korvid.VControl;
      // Qt emits actionTriggered before the new position becomes the bar's value, so writing the
      // state's position here settles the outcome. If a step from 5 to 6 is refused, the state
      // still says 5 and the bar returns to 5.
      bar->setSliderPosition(state.Position);
      client->update();
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this, bar, horizontal] {
      if (horizontal)
        HControlScroll(4, bar->sliderPosition());
      else
        VControlScroll(4, bar->sliderPosition());
      SyncControls();
      client->update();
    });
  }

  StatusBar1 = new QWidget(client);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setAutoFillBackground(true);
  for (int i = 0; i < KorvidStatusPanelCount; ++i) {
    QLabel* label = new QLabel(StatusBar1);
    label->setObjectName(QString("StatusPanel%1").arg(i));
    QFont f("Calibri");
    f.setPixelSize(16);
    label->setFont(f);
    StatusPanels[i] = label;
  }

  scale = new QToolButton(client);
  scale->setObjectName("scale");
  scale->setIcon(QIcon(ToolPicture(3)));
  scale->setToolTip("zoom view of panels");
  // Qt emits released before clicked, so scaleMouseUp runs ahead of scaleClick. Sliding off the
  // button gives the release alone.
  connect(scale, &QToolButton::released, this, [this] {
    scaleMouseUp();
    SyncControls();
    client->update();
  });
  connect(scale, &QToolButton::clicked, this, [this] {
    scaleClick();
    SyncControls();
    client->update();
  });
  SpeedButton2 = new QToolButton(client);
  SpeedButton2->setObjectName("SpeedButton2");
  SpeedButton2->setIcon(QIcon(ToolPicture(4)));
  SpeedButton2->setToolTip("squash view of panels to fit on screen");
  connect(SpeedButton2, &QToolButton::clicked, this, [this] {
    scaleClick();
    SyncControls();
    client->update();
  });
  SpeedButton3 = new QToolButton(client);
  SpeedButton3->setObjectName("SpeedButton3");
  SpeedButton3->setToolTip("select all panels of this colour and style");
  connect(SpeedButton3, &QToolButton::clicked, this, [this] {
    // Handlers are looked up at the click, not when connecting, because the constructor installs
    // them only after the controls are built.
    if (KorvidEventHandlers.SpeedButton3Click) KorvidEventHandlers.SpeedButton3Click();
    SyncControls();
    client->update();
  });
  selectColor = new QToolButton(client);
  selectColor->setObjectName("selectColor");
  selectColor->setToolTip("select all panels of this colour");
  connect(selectColor, &QToolButton::clicked, this, [this] {
    if (KorvidEventHandlers.selectColorClick) KorvidEventHandlers.selectColorClick();
    SyncControls();
    client->update();
  });

  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    // Panels count from 1, so entry 0 of the arrays stays unused. Number 17 is itself the button
    // and has no picture; its Image entry stays null, which SyncControls has to test for.
    QFrame* panel = i == 17 ? new KorvidPanelButton(client) : new QFrame(client);
    panel->setObjectName(QString("Panel%1").arg(i));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAutoFillBackground(true);
    Panel[i] = panel;
    Image[i] = nullptr;
    if (i == 17) {
      panel->setToolTip(QString::fromLatin1(ToolHints[17]));
      continue;
    }
    Image[i] = new KorvidImage(i, panel);
    Image[i]->setObjectName(QString("Image%1").arg(i));
  }

  radFile1 = new QRadioButton("File 1    ", client);
  radFile1->setObjectName("radFile1");
  radFile2 = new QRadioButton("File 2    ", client);
  radFile2->setObjectName("radFile2");
  for (QRadioButton* b : {radFile1, radFile2}) {
    b->setToolTip("press space bar to toggle");
    // The space bar belongs to the window: it toggles the documents.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QRadioButton::released, this, [this, b] {
      // Qt has already moved the check mark when released fires. Both flags are stored because
      // checking one button unchecks the other.
      Korvid.radFile1Checked = radFile1->isChecked();
      Korvid.radFile2Checked = radFile2->isChecked();
      auto handler =
          b == radFile1 ? KorvidEventHandlers.radFile1MouseUp : KorvidEventHandlers.radFile2MouseUp;
      if (handler) handler();
      SyncControls();
      client->update();
    });
  }
}

bool Tkorvid::Showing() const {
  return isVisible();
}

// Marks the area for drawing and asks for a paint event. A plain update, as in CanvasChanged,
// would only copy the canvas as it stands.
void Tkorvid::Invalidate(const IntRect& r) {
  QRect q = ToQRect(r);
  client->pending += q;
  client->update(q);
}

void Tkorvid::CanvasChanged() {
  client->update();
}

void Tkorvid::ControlsChanged() {
  // A command changes many things in a row: the widgets follow once it is done.
  if (syncPending_) return;
  syncPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the sync, so that a change made while it runs can queue another one. Ten
        // calls during one command still give a single sync.
        syncPending_ = false;
        SyncControls();
      },
      Qt::QueuedConnection);
}

platform::ScreenPoint Tkorvid::ClientToScreen(const platform::ScreenPoint& p) const {
  QPoint g = client->mapToGlobal(QPoint(p.x, p.y));
  return {g.x(), g.y()};
}

void Tkorvid::CloseWindow() {
  close();
}

// The enabling is brought up to date before the menu appears; p is in screen coordinates, as
// ClientToScreen returns them. An unknown name does nothing.
void Tkorvid::Popup(const std::string& menu, const platform::ScreenPoint& p) {
  auto it = menus.find(menu);
  if (it == menus.end()) return;
  KorvidMenuOpens(menu);
  SyncMenus();
  it->second->popup(QPoint(p.x, p.y));
}

void Tkorvid::SyncControls() {
  // Setting sizes and values below can lead back here through resize events and signals; a nested
  // call returns at once.
  if (syncing_) return;
  syncing_ = true;
  KorvidWindow& k = Korvid;
  setWindowTitle(platform::ToQString(k.Caption));
  QPalette pal = client->palette();
  pal.setColor(QPalette::Window, ToQColor(k.Colour));
  client->setPalette(pal);

  setMinimumSize(k.MinWidth - 2 * KorvidBorderWidth, std::max(0, k.MinHeight - 38));

  SetGeometry(HControl, k.HControl);
  SetGeometry(VControl, k.VControl);
  for (QScrollBar* bar : {HControl, VControl}) {
    const KorvidScrollBar& state = bar == HControl ? k.HControl : k.VControl;
    // Without the block, these writes could fire actionTriggered and be taken for scrolling by the
    // user. The range goes first because the bar clamps its position to it.
    QSignalBlocker block(bar);
    bar->setRange(0, state.Max);
    bar->setSliderPosition(state.Position);
    bar->setValue(state.Position);
  }

  SetGeometry(StatusBar1, k.StatusBar1);
  int x = 0;
  for (int i = 0; i < KorvidStatusPanelCount; ++i) {
    QLabel* label = StatusPanels[i];
    const KorvidStatusPanel& s = k.Status[i];
    // The last panel stretches to the right end of the bar. With a bar 800 wide and 600 already
    // used, a panel of width 50 becomes max(50, 200) = 200.
    int width =
        i == KorvidStatusPanelCount - 1 ? std::max(s.Width, k.StatusBar1.Width - x) : s.Width;
    label->setGeometry(x, 0, width, k.StatusBar1.Height);
    label->setText(platform::ToQString(s.Text));
    label->setAlignment((s.AlignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    label->setFrameStyle(s.Bevel ? QFrame::Panel | QFrame::Sunken : QFrame::NoFrame);
    QFont f = label->font();
    f.setPixelSize(k.StatusFontHeight);
    label->setFont(f);
    x += width;
  }

  SetGeometry(scale, k.scale);
  SetGeometry(SpeedButton2, k.SpeedButton2);
  SetGeometry(SpeedButton3, k.SpeedButton3);
  SetGeometry(selectColor, k.selectColor);
  // The icon is redrawn only when the swatch differs from the one shown, or when there is none
  // yet.
  if (k.Swatch.Style != shownSwatch_.Style || k.Swatch.Colour != shownSwatch_.Colour ||
      k.Swatch.Background != shownSwatch_.Background || SpeedButton3->icon().isNull()) {
    shownSwatch_ = k.Swatch;
    int w = std::max(1, k.SpeedButton3.Width - 8);
    int h = std::max(1, k.SpeedButton3.Height - 8);
    platform::Canvas glyph(w, h);
    glyph.SetBrushStyle(k.Swatch.Style);
    glyph.SetBrushColor(k.Swatch.Colour);
    // Only hatches have gaps to fill: opaque mode paints them in the background colour, which a
    // solid brush never shows.
    if (k.Swatch.Style != platform::BrushStyle::Solid) {
      glyph.SetBackgroundColor(k.Swatch.Background);
      glyph.SetBackgroundMode(platform::BackgroundMode::Opaque);
    }
    // Reaches beyond the canvas on all sides so that no edge shows. For a 30 pixel button the
    // canvas is 22 wide and the fill runs from -2 to 25.
    glyph.FillRect({-2, -2, k.SpeedButton3.Width - 5, k.SpeedButton3.Height - 5});
    SpeedButton3->setIcon(QIcon(QPixmap::fromImage(platform::CanvasImage(glyph))));
    SpeedButton3->setIconSize(QSize(w, h));
  }

  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    const KorvidToolPanel& p = k.Panel[i];
    SetGeometry(Panel[i], p);
    Panel[i]->setFrameShadow(p.Lowered ? QFrame::Sunken : QFrame::Raised);
    QPalette pp = Panel[i]->palette();
    pp.setColor(QPalette::Window, ToQColor(p.Colour));
    Panel[i]->setPalette(pp);
    if (Image[i]) {
      Image[i]->move(p.ImageX, p.ImageY);
      Image[i]->setEnabled(p.ImageEnabled && ToolPictureBuilt(i));
    }
  }

  SetGeometry(radFile1, k.radFile1);
  SetGeometry(radFile2, k.radFile2);
  // The two buttons exclude each other, and Qt ignores unchecking the one that is checked. Moving
  // from File 1 to File 2 is thus done by the second call. Neither emits released, so the handlers
  // do not run.
  radFile1->setChecked(k.radFile1Checked);
  radFile2->setChecked(k.radFile2Checked);
  SyncMenus();
  syncing_ = false;
}

void Tkorvid::SyncMenus() {
  for (const KorvidMenuItem& item : KorvidMenuItems()) {
    const KorvidMenuState& s = KorvidMenu(item.name);
    QAction* a = nullptr;
    // Submenus stand in both maps and are found here first; the second lookup is for the top-level
    // menus.
    if (auto it = items.find(item.name); it != items.end())
      a = it->second;
    else if (auto m = menus.find(item.name); m != menus.end())
      a = m->second->menuAction();
    if (!a) continue;
    a->setVisible(s.visible);
    // Top-level menus follow the state in visibility only; their enabled flag is not applied.
    if (item.parent) a->setEnabled(s.enabled);
    std::string& shown = shownShortcuts_[item.name];
    // The shortcut is set only when it differs from the last one applied, as this runs on every
    // sync and every ShortcutOverride event.
    if (shown == s.shortcut) continue;
    shown = s.shortcut;
    a->setShortcut(QKeySequence(QString::fromLatin1(s.shortcut.c_str())));
  }
}

void Tkorvid::RefreshAllMenus() {
  // Runs the opening step of the menus without showing them. PopupMenu1 is left out, since Popup
  // does this itself.
  for (const KorvidMenuItem& item : KorvidMenuItems())
    if (!item.parent && std::string(item.name) != "PopupMenu1") KorvidMenuOpens(item.name);
  for (const char* sub : {"Setup1", "Style"})
    KorvidMenuOpens(sub);
  SyncMenus();
}

void Tkorvid::ClientResized() {
  if (syncing_) {
    // The widgets are being changed right now, so the resize is handled from the event loop, where
    // the final size is known.
    QMetaObject::invokeMethod(
        this, [this] { ClientResized(); }, Qt::QueuedConnection);
    return;
  }
  if (client->width() == Korvid.ClientWidth && client->height() == Korvid.ClientHeight &&
      !isVisible())
    return;
  ApplyClientSize(client->width(), client->height());
  KorvidFormResize();
  // A new size can move everything, so the whole client is marked for drawing, not just the strip
  // that was added.
  client->pending = QRegion(client->rect());
  SyncControls();
  client->update();
}

void Tkorvid::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Spontaneous show events come from the window system, for instance on restoring a minimised
  // window, and must not run the show step again.
  if (event->spontaneous()) return;
  if (!centred_) {
    centred_ = true;
    platform::ScreenRect area = platform::WorkArea();
    // Done on the first show only, so a window the user has moved stays put. With a work area 1920
    // wide and a form of 1200, the left edge lies 360 pixels in.
    move(area.left + (area.Width() - KorvidFormWidth()) / 2,
         area.top + (area.Height() - height()) / 2);
  }
  ApplyClientSize(client->width(), client->height());
  KorvidFormResize();
  client->pending = QRegion(client->rect());
  SyncControls();
  // The show step may ask questions and open files: it runs once the window is up.
  QMetaObject::invokeMethod(
      this, [this] { FormShow(); }, Qt::QueuedConnection);
}

void Tkorvid::FormShow() {
  // The menus keep the system's font, as window menus always do.
  SetDialogFont(client);
  QFont f("Calibri");
  f.setPixelSize(Korvid.StatusFontHeight);
  // Set after SetDialogFont so that this font stands. SyncControls later changes only the pixel
  // size and keeps the family chosen here.
  for (QLabel* label : StatusPanels)
    label->setFont(f);
  KorvidFormShow();
  SyncControls();
  client->pending = QRegion(client->rect());
  client->update();
}

void Tkorvid::closeEvent(QCloseEvent* event) {
  myMessD().placed = 0;
  // A false result vetoes the closing and the window stays open. CloseWindow ends up here too,
  // because it goes through close().
  if (KorvidFormClose())
    event->accept();
  else
    event->ignore();
}

bool Tkorvid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate && watched == this &&
      KorvidEventHandlers.FormActivate)
    KorvidEventHandlers.FormActivate();
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
    return QMainWindow::eventFilter(watched, event);
  QWidget* w = qobject_cast<QWidget*>(watched);
  // The filter sees the whole application; keys for dialogs and other windows pass through
  // untouched.
  if (!w || w->window() != this) return QMainWindow::eventFilter(watched, event);
  // A key not taken by the focus widget travels on to its parents: look at it once.
  QWidget* focus = QApplication::focusWidget();
  // If nothing in this window has the focus, the window itself is the one receiver that counts.
  // Without this test KorvidKeyDown would run again for each parent the key passes.
  if (w != (focus && focus->window() == this ? focus : this)) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (event->type() == QEvent::ShortcutOverride) {
    // A shortcut runs its command as the menu's enabling stands when the menu opens.
    RefreshAllMenus();
    return false;
  }
  // Key preview: the window sees every key before the control that has the focus.
  int code = KorvidKeyCode(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
  if (code == 0) return false;
  // A consumed key stops here and never reaches the focus widget. Keys matching an enabled menu
  // shortcut do not come this far, since Qt uses them up before sending a KeyPress.
  bool consumed = KorvidKeyDown(code, ShiftOf(key->modifiers()));
  SyncControls();
  client->update();
  return consumed;
}

Tkorvid& korvidForm() {
  // Built on the first call and not deleted here, so the reference stays good until the program
  // ends.
  static Tkorvid* form = new Tkorvid;
  return *form;
}

// Translates Qt keys into Windows virtual-key codes, with 0 for a key that has none here;
// eventFilter then lets the key pass.
int KorvidKeyCode(int qtKey, bool keypad) {
  // The keypad has its own digit codes: 5 there gives 0x65, in the main row 0x35. With Num Lock
  // off Qt reports Home, arrows and the like, which fail the digit test and go to the switch.
  if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x60 + (qtKey - Qt::Key_0);
  // For digits and capital letters Qt's value already equals the code, and Qt reports letters as
  // capitals whether or not Shift is held.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
  switch (qtKey) {
  case Qt::Key_Backspace:
    return 0x08;
  case Qt::Key_Tab:
    return 0x09;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return 0x0D;
  case Qt::Key_Shift:
    return 0x10;
  case Qt::Key_Control:
    return 0x11;
  case Qt::Key_Alt:
    return 0x12;
  case Qt::Key_Escape:
    return 0x1B;
  case Qt::Key_Space:
    return 0x20;
  case Qt::Key_PageUp:
    return 0x21;
  case Qt::Key_PageDown:
    return 0x22;
  case Qt::Key_End:
    return 0x23;
  case Qt::Key_Home:
    return 0x24;
  case Qt::Key_Left:
    return 0x25;
  case Qt::Key_Up:
    return 0x26;
  case Qt::Key_Right:
    return 0x27;
  case Qt::Key_Down:
    return 0x28;
  case Qt::Key_Insert:
    return 0x2D;
  case Qt::Key_Delete:
    return 0x2E;
  default:
    return 0;
  }
}
