/*
 * Hosts the sail views in one Qt main window and carries input and state between its widgets and
 * the shared DesignView and View3D. The constructor builds the controls and menus, then puts
 * lambdas into DesignView, DesignWindowHost, ExportLink and ReportLink so that the logic can call
 * back into the window; the destructor takes them out again. The first show sizes the canvas,
 * tries OpenGL and hands over to DesignFormShow. From then on an event runs a handler that changes
 * the state, SyncControls copies that state into the widgets, and client->update() asks for a
 * paint.
 */
#include "design/DesignWindowForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/DisplayPrefsForms.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "design/DesignView.h"
#include "design/DesignViewForm.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/GL.h"
#include "design/GLViewForm.h"
#include "design/PointExports.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/SailModel.h"
#include "sail/SailPicturesForm.h"

namespace {

// The one window. The constructor sets it, the destructor clears it, and viewScreen() makes a
// window only while it is null.
TviewScreen* instance = nullptr;
// The view icons' column at the left of the window; the drawing area takes the rest.
constexpr int IconColumn = 51;

// The result counts from the drawing area's own top left corner, so over the icon column x is
// negative.
IntPoint ClientMouse(const TviewScreen& form) {
  const platform::ScreenPoint m = platform::MousePos();
  const QPoint p = form.client->mapFromGlobal(QPoint(m.x, m.y));
  return IntPoint{p.x(), p.y()};
}

// Right and Bottom lie one past the last pixel: Left 10 and Right 60 give a width of 50, for which
// Qt's own right() would say 59.
QRect ToQRect(const IntRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// The bar's state into the widget and back.
void ShowBar(QScrollBar* bar, const ScrollBarState& s, const ControlPlace& place) {
  // Max counts the page, while Qt wants the largest value the bar can take: Min 0, Max 100 and
  // PageSize 11 give the range 0 to 90. BarFraction in GL.cpp uses the same span.
  bar->setRange(s.Min, s.Max - s.PageSize + 1);
  bar->setPageStep(s.PageSize);
  // The value goes in after the range, because Qt cuts it to whatever range the bar has at that
  // moment.
  bar->setValue(s.Position);
  bar->setGeometry(ToQRect(place.bounds));
  bar->setVisible(place.visible);
}

// Screen coordinates let widgets with different parents be compared with the light window, which
// stands outside this one.
QRect GlobalRect(const QWidget* w) {
  return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The 3-D light window where it hides none of the window's menus, view buttons and bars: its
// stored place when that is clear of them, else the top right corner of the drawing area,
// else beside the window.
void PlaceLightWindowClear(TviewScreen& w) {
  TViewPrefDia& light = ViewPrefDia();
  // The menu bar counts in any case; the others count only while visible, so the old place of a
  // hidden bar does not push the light window away.
  std::vector<QRect> keep = {GlobalRect(w.menuBar())};
  for (const QWidget* c : std::initializer_list<const QWidget*>{
           w.MouldIcon, w.GridIcon, w.PanelIcon, w.DevelIcon, w.WireSolidIcon, w.o, w.BitBtn1,
           w.hScroll, w.vScroll, w.tScroll})
    if (c->isVisible()) keep.push_back(GlobalRect(c));
  const QSize size = light.frameGeometry().size();
  const auto clear = [&keep](const QRect& r) {
    for (const QRect& k : keep)
      if (r.intersects(k)) return false;
    return true;
  };
  // A place that covers nothing is kept, so the light window stays where it was stored or last
  // put.
  if (clear(light.frameGeometry())) return;
  const QRect area = GlobalRect(w.client);
  // The corner keeps 4 pixels clear of the vertical bar when that shows: with the bar at 900 and a
  // light window 200 wide, its left edge comes to 696.
  const int right = w.vScroll->isVisible() ? GlobalRect(w.vScroll).left() : area.right();
  const QRect corner(QPoint(right - size.width() - 4, area.top() + 4), size);
  const platform::ScreenRect work = platform::WorkArea();
  const QRect beside(QPoint(w.frameGeometry().right() + 4, w.frameGeometry().top()), size);
  QRect to = corner;
  // Beside the window is taken only when the corner is covered and the work area has room to the
  // right. With neither free, the corner is used although it covers something.
  if (!clear(corner) && beside.right() <= work.right) to = beside;
  // The frame goes where the rectangle says; the window's own position excludes the frame.
  light.move(light.pos() + to.topLeft() - light.frameGeometry().topLeft());
}

} // namespace

// ---- ViewClient

ViewClient::ViewClient(TviewScreen* form) : QWidget(form), form_(form) {
  // Without tracking, Qt reports moves only while a button is held, and Shape1MouseMove would not
  // hear of the mouse passing over.
  setMouseTracking(true);
  // Qt then leaves out erasing the background first, which is possible because paintEvent covers
  // the whole rectangle from the canvas.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// FormPaint runs before the bitmap is copied to the widget, so what it changes on the canvas shows
// in this same paint.
void ViewClient::paintEvent(QPaintEvent* event) {
  const QRect r = event->rect();
  // A QRect's right and bottom are the last pixels inside it, so one is added: 0 to 99 becomes
  // Right 100.
  FormPaint(IntRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  QPainter painter(this);
  if (DesignView.windowCanvas)
    painter.drawImage(r, platform::CanvasImage(*DesignView.windowCanvas), r);
  // The flag is set before the callback runs, so a paint started from inside it cannot call it a
  // second time. Paints made before FormShow sets DesignView.visible do not count.
  if (!form_->painted && DesignView.visible) {
    form_->painted = true;
    if (form_->firstPainted) form_->firstPainted();
  }
}

void ViewClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_->CanvasResized();
}

// The logic sees a right press before the menu opens. popup() returns at once, unlike exec(), so
// SyncControls runs while the menu is still up.
void ViewClient::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Shape1MouseDown(p.x(), p.y(), event->button() == Qt::RightButton);
  if (event->button() == Qt::RightButton) {
    form_->PopupMenu1->popup(event->globalPosition().toPoint());
  }
  form_->SyncControls();
}

void ViewClient::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Shape1MouseMove(p.x(), p.y());
  // A move only asks for a paint here; the widgets are brought up to date on press and release.
  update();
}

void ViewClient::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  Shape1MouseUp(p.x(), p.y(), event->button() == Qt::RightButton);
  form_->SyncControls();
}

// ---- TviewScreen

TviewScreen::TviewScreen() {
  instance = this;
  setObjectName("viewScreen");
  // InitDesignView wants a canvas before the window has a size; CanvasResized gives this one its
  // real measure.
  canvas_ = std::make_unique<platform::Canvas>(1, 1);
  // The widgets come first because SyncControls and the menu handlers use them without testing for
  // null.
  BuildControls();
  BuildMenus();
  InitDesignView(canvas_.get());
  DesignViewState& d = DesignView;
  d.repaint = [this] {
    SyncControls();
    client->update();
  };
  DesignWindowHost.setCaption = [this](const std::string& c) {
    setWindowTitle(platform::ToQString(c));
  };
  DesignWindowHost.repaint = d.repaint;
  DesignWindowHost.place = [this](int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
  };
  // Gives up the OpenGL view. A second call does nothing, since hasContext is off by then.
  DesignWindowHost.releaseView = [this] {
    if (!View3D.hasContext || !glView) return;
    const platform::ScreenRect area = platform::WorkArea();
    TViewPrefDia& light = ViewPrefDia();
    // The place is kept as a share of the room the light window has to move in, so it carries over
    // to another screen size: x 400 with a work area of 1000 and a width of 200 gives 0.5. The
    // lower limit of 1 avoids a division by zero when the window fills the area.
    ViewPrefLeft.set(light.x() / std::max(1.0, double(area.Width() - light.width())));
    ViewPrefTop.set(light.y() / std::max(1.0, double(area.Height() - light.height())));
    glView->hide();
    DesignView.gl = nullptr;
    DesignView.render = nullptr;
    // With this off, SyncControls hides the 3-D icon and the OpenGL menus and leaves glView alone.
    View3D.hasContext = false;
  };
  BuildStatusBar();
  DesignWindowHost.clientMouse = [this] { return ClientMouse(*this); };
  DesignWindowHost.close = [this] { close(); };
  DesignWindowHost.printScreen = [this] { Screen1Click(DesignView.renderMode ? glView : nullptr); };
  d.showLightWindow = [this](bool show) {
    if (show) {
      PlaceLightWindowClear(*this);
      ViewPrefDia().show();
    } else {
      ViewPrefDia().hide();
    }
  };
  // Its close box puts the light window away until the toolbox item is chosen again.
  ViewPrefDia().installEventFilter(this);
  ExportLink.recalculateDesign = RecalculateDesign;
  ReportLink.askKeepPatches = AskKeepPatches;
  ReportLink.setWindowTitle = [] { SetWindowTitle(NamePart(SailFileName)); };
  // This runs last so that the widgets and callbacks above are in place for whatever the logic
  // calls from here.
  DesignFormCreate();
}

// The links are globals that outlive the window. Their lambdas hold `this` and the canvas pointers
// lead into canvas_, so left in place they would dangle.
TviewScreen::~TviewScreen() {
  if (instance == this) instance = nullptr;
  DesignView.windowCanvas = nullptr;
  DesignView.view.canvas = nullptr;
  DesignView.repaint = nullptr;
  DesignView.render = nullptr;
  DesignView.gl = nullptr;
  DesignView.showLightWindow = nullptr;
  DesignWindowHost = {};
  ExportLink = {};
  ReportLink.askKeepPatches = nullptr;
  ReportLink.setWindowTitle = nullptr;
}

void TviewScreen::BuildControls() {
  auto* central = new QWidget(this);
  setCentralWidget(central);
  // Buttons 50 pixels square stand 51 apart, which leaves a one-pixel gap and fits the width of
  // IconColumn.
  auto icon = [central](const char* name, const char* text, SailPicture picture, int y) {
    auto* b = new QToolButton(central);
    b->setObjectName(name);
    ShowSailPicture(b, picture, text);
    b->setIconSize(QSize(28, 28));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCheckable(true);
    b->setGeometry(0, y, 50, 50);
    return b;
  };
  MouldIcon = icon("MouldIcon", "mould", SailPicture::MouldView, 0);
  GridIcon = icon("GridIcon", "grid", SailPicture::GridView, 51);
  PanelIcon = icon("PanelIcon", "panels", SailPicture::PanelsView, 102);
  DevelIcon = icon("DevelIcon", "flat", SailPicture::DevelopedView, 153);
  WireSolidIcon = icon("WireSolidIcon", "3-D", SailPicture::SolidView, 204);
  const std::pair<QToolButton*, uint8_t> views[] = {{MouldIcon, ViewMould},
                                                    {GridIcon, ViewGrid},
                                                    {PanelIcon, ViewPanels},
                                                    {DevelIcon, ViewDeveloped}};
  // A checkable button flips itself on a click. The SyncControls that follows sets the check from
  // DesignView.current, so a click on the view already shown leaves its button pressed.
  for (const auto& view : views) {
    const uint8_t kind = view.second;
    connect(view.first, &QToolButton::clicked, this, [this, kind] {
      ImageClick(kind);
      SyncControls();
      client->update();
    });
  }
  connect(WireSolidIcon, &QToolButton::clicked, this, [this] {
    Image5MouseDown();
    SyncControls();
    client->update();
  });
  client = new ViewClient(this);
  // ViewClient's constructor makes the window its Qt parent; here it moves beside the icons in the
  // central widget, while form_ still leads to the window.
  client->setParent(central);
  client->setGeometry(IconColumn, 0, 600, 400);
  central->installEventFilter(this);
  // The OpenGL view is made by the first show, when OpenGL is to be tried at all: a GL
  // widget in the window changes how the whole window reaches the screen.
  glView = nullptr;
  // The bars are children of the drawing area because their places in DesignView are in its
  // coordinates. The index tells ScrollBarScroll which bar moved.
  auto bar = [this](Qt::Orientation o, int index) {
    auto* b = new QScrollBar(o, client);
    connect(b, &QScrollBar::valueChanged, this, [this, index](int value) {
      // ShowBar's setRange and setValue emit this signal too; without the test, copying the state
      // into a bar would count as the user scrolling it.
      if (syncing_) return;
      ScrollBarScroll(index, 4, value);
      client->update();
    });
    return b;
  };
  vScroll = bar(Qt::Vertical, 0);
  hScroll = bar(Qt::Horizontal, 1);
  tScroll = bar(Qt::Vertical, 2);
  o = new QToolButton(client);
  o->setText("O");
  connect(o, &QToolButton::clicked, this, [this] {
    oClick();
    SyncControls();
  });
  BitBtn1 = new QToolButton(client);
  ShowSailPicture(BitBtn1, SailPicture::FromBehind, "0");
  BitBtn1->setIconSize(QSize(14, 14));
  connect(BitBtn1, &QToolButton::clicked, this, [this] {
    BitBtn1Click();
    SyncControls();
  });
}

void TviewScreen::BuildMenus() {
  const std::vector<DesignMenu>& all = CurrentDesignProgram().menus;
  // Null for a name that is not in the list; the item that asked for it is then left out of the
  // menu.
  auto find = [&all](const std::string& name) -> const DesignMenu* {
    for (const DesignMenu& m : all)
      if (m.name == name) return &m;
    return nullptr;
  };
  // A menu's items, its submenus filled where they stand among them.
  std::function<void(QMenu*, const DesignMenu&)> fill = [&](QMenu* into, const DesignMenu& m) {
    into->setObjectName(platform::ToQString(m.name));
    menus[m.name] = into;
    connect(into, &QMenu::aboutToShow, this, [this, n = m.name] { ApplyMenuStates(n); });
    for (const DesignMenuItem& item : m.items) {
      // An item that opens a submenu gets no entry in `items` or `handlers_`, so it cannot be
      // reached by its own name there.
      if (!item.submenu.empty()) {
        if (const DesignMenu* sub = find(item.submenu))
          fill(into->addMenu(platform::ToQString(item.caption)), *sub);
        continue;
      }
      QAction* a = item.separator ? into->addSeparator()
                                  : into->addAction(platform::ToQString(item.caption));
      a->setObjectName(platform::ToQString(item.name));
      if (!item.shortcut.empty()) a->setShortcut(QKeySequence(platform::ToQString(item.shortcut)));
      if (!item.hint.empty()) a->setToolTip(platform::ToQString(item.hint));
      a->setCheckable(item.checkable);
      items[item.name] = a;
      handlers_[item.name] = item.handler;
      connect(a, &QAction::triggered, this, [this, n = item.name] { Click(n); });
    }
  };
  PopupMenu1 = nullptr;
  for (const DesignMenu& m : all) {
    // Menus that are neither popup nor in the menu bar are built only where another menu names
    // them as its submenu. Of several popup menus the last becomes PopupMenu1.
    if (m.popup) {
      PopupMenu1 = new QMenu(this);
      fill(PopupMenu1, m);
    } else if (m.inMenuBar) {
      fill(menuBar()->addMenu(platform::ToQString(m.caption)), m);
    }
  }
  // Right-clicks find a menu even in a program that has none of its own.
  if (!PopupMenu1) PopupMenu1 = new QMenu(this);
}

void TviewScreen::BuildStatusBar() {
  const std::vector<StatusBarPanel>& panels = CurrentDesignProgram().statusBar;
  // Qt makes a status bar on the first call of statusBar(), so a program without panels must
  // return before it. setStatusText is then not set here either.
  if (panels.empty()) return;
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar1");
  bar->setSizeGripEnabled(false);
  for (const StatusBarPanel& panel : panels) {
    auto* label = new QLabel(platform::ToQString(panel.text), bar);
    label->setFixedWidth(panel.width);
    if (panel.rightAligned) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar->addWidget(label);
    statusPanels.push_back(label);
  }
  DesignWindowHost.setStatusText = [this](int panel, const std::string& text) {
    // at() throws for a panel number outside the list; the cast turns a negative one into a huge
    // index, which throws as well.
    statusPanels.at(static_cast<size_t>(panel))->setText(platform::ToQString(text));
  };
}

// Runs each time a menu is about to open, so the states are fresh then. An empty caption leaves
// the item's text as it is, and states for names without an item are passed over.
void TviewScreen::ApplyMenuStates(const std::string& menu) {
  if (DesignView.renderMode && DesignView.windowCanvas)
    DesignView.windowCanvas->SetBrushColor(GetBackgroundColor());
  for (const auto& [name, state] : MenuOpening(menu)) {
    auto it = items.find(name);
    if (it == items.end()) continue;
    it->second->setEnabled(state.enabled);
    it->second->setVisible(state.visible);
    if (!state.caption.empty()) it->second->setText(platform::ToQString(state.caption));
    if (it->second->isCheckable()) it->second->setChecked(state.checked);
  }
}

void TviewScreen::ShowGLMenus(bool gl) {
  for (const DesignMenu& m : CurrentDesignProgram().menus)
    if (m.needsGL && menus.count(m.name)) menus.at(m.name)->menuAction()->setVisible(gl);
}

// A disabled item does nothing, so a call by name obeys the same state as the mouse. BuildMenus
// fills `items` and `handlers_` together, so at() finds what the handler lookup found.
void TviewScreen::Click(const std::string& item) {
  auto it = handlers_.find(item);
  if (it == handlers_.end()) return;
  QAction* a = items.at(item);
  if (!a->isEnabled()) return;
  it->second();
  SyncControls();
  client->update();
}

void TviewScreen::CanvasResized() {
  DesignViewState& d = DesignView;
  d.clientWidth = client->width();
  d.clientHeight = client->height();
  // The canvas is kept at least one pixel each way, even when the widget has shrunk to nothing.
  canvas_->SetSize(std::max(d.clientWidth, 1), std::max(d.clientHeight, 1));
  // Outside the drawing rectangle (the strip kept clear of the screen's edge, the corners by
  // the reset buttons) lies the window's own colour, not what the last size's picture left.
  const QColor form = palette().color(QPalette::Window);
  canvas_->SetBrushStyle(platform::BrushStyle::Solid);
  // The canvas takes red in the low byte, then green, then blue: red 240, green 128, blue 0 packs
  // to 0x0080F0.
  canvas_->SetBrushColor(static_cast<uint32_t>(form.red()) |
                         static_cast<uint32_t>(form.green()) << 8 |
                         static_cast<uint32_t>(form.blue()) << 16);
  canvas_->FillRect(platform::ScreenRect{0, 0, d.clientWidth, d.clientHeight});
  d.windowCanvas = canvas_.get();
  d.view.canvas = canvas_.get();
  ArrangeViewControls(width(), x(), platform::WorkArea().Width());
  SetDrawClip();
  FormResize();
  // Comes last so that the widgets take the places that were just arranged for the new size.
  SyncControls();
}

// Copies one way only, from DesignView into the widgets. syncing_ silences the bars' signals
// meanwhile and turns a nested call into nothing.
void TviewScreen::SyncControls() {
  if (syncing_) return;
  syncing_ = true;
  DesignViewState& d = DesignView;
  ShowBar(vScroll, d.vScroll, d.vBar);
  ShowBar(hScroll, d.hScroll, d.hBar);
  ShowBar(tScroll, d.tScroll, d.tBar);
  o->setGeometry(ToQRect(d.o.bounds));
  o->setVisible(d.o.visible);
  BitBtn1->setGeometry(ToQRect(d.bitBtn1.bounds));
  BitBtn1->setVisible(d.bitBtn1.visible);
  MouldIcon->setVisible(d.mouldIconVisible);
  GridIcon->setVisible(d.gridIconVisible);
  WireSolidIcon->setVisible(d.renderIconVisible && View3D.hasContext);
  // The panels and flat icons show and hide together with the mould icon; their own flags only
  // enable or grey them.
  PanelIcon->setVisible(d.mouldIconVisible);
  DevelIcon->setVisible(d.mouldIconVisible);
  PanelIcon->setEnabled(d.panelIconVisible);
  DevelIcon->setEnabled(d.develIconVisible);
  MouldIcon->setChecked(d.current == ViewMould);
  GridIcon->setChecked(d.current == ViewGrid);
  PanelIcon->setChecked(d.current == ViewPanels);
  DevelIcon->setChecked(d.current == ViewDeveloped);
  WireSolidIcon->setChecked(d.renderMode || d.renderIconPressed);
  // The OpenGL view lies over the drawing rectangle and is visible only in render mode, so in 2-D
  // the bitmap beneath it is seen.
  if (View3D.hasContext && glView) {
    glView->setGeometry(ToQRect(d.drawRect));
    glView->setVisible(d.renderMode);
  }
  ShowGLMenus(View3D.hasContext);
  if (!statusPanels.empty()) statusBar()->setVisible(d.statusBarVisible);
  syncing_ = false;
}

void TviewScreen::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends show events again, for instance after the window was hidden, but the start-up work
  // must run once. The flag is set before FormShow, so a nested event does not repeat it.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TviewScreen::FormShow() {
  DesignView.visible = true;
  DesignView.ready = false;
  CanvasResized();
  ShowViewIcons(true, false);
  bool gl = false;
  // The offscreen platform has no OpenGL to offer: the window stays 2-D there.
  if (QGuiApplication::platformName() != "offscreen") {
    glView = new TGLView(client);
    SetGLSurfaceFormat(*glView);
    gl = CreateGLContext(*glView);
    // Made hidden; SyncControls shows it when render mode comes on.
    glView->hide();
  }
  ShowGLMenus(gl);
  // What is shown of an item is known before its menu first opens.
  for (const DesignMenu& m : CurrentDesignProgram().menus)
    for (const DesignMenuItem& item : m.items)
      if (item.state && items.count(item.name))
        items.at(item.name)->setVisible(item.state().visible);
  DesignFormShow(gl, startFile);
  CloseSplash();
  // The stored place is applied first and then checked, since it may cover this window's controls.
  PlaceViewPrefWindow();
  if (ViewPrefDia().isVisible()) PlaceLightWindowClear(*this);
  SyncControls();
  client->update();
}

// A false from DesignFormClose keeps the window open. Otherwise the application is told to quit,
// which ends it even if the light window is still up.
void TviewScreen::closeEvent(QCloseEvent* event) {
  if (!DesignFormClose()) {
    event->ignore();
    return;
  }
  DesignView.visible = false;
  event->accept();
  QApplication::quit();
}

// FormKeyDown takes the Windows virtual key codes, 37 to 40 for the arrows and 17 for Ctrl. Other
// keys go on to Qt.
void TviewScreen::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  int key = 0;
  switch (event->key()) {
  case Qt::Key_Left:
    key = 37;
    break;
  case Qt::Key_Up:
    key = 38;
    break;
  case Qt::Key_Right:
    key = 39;
    break;
  case Qt::Key_Down:
    key = 40;
    break;
  case Qt::Key_Control:
    key = 17;
    break;
  default:
    QMainWindow::keyPressEvent(event);
    return;
  }
  FormKeyDown(key, ctrl);
  SyncControls();
  client->update();
}

// Only watches: both events still go on to the base class. Clearing lightWindowWanted keeps
// changeEvent from bringing back a light window the user has closed.
bool TviewScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &ViewPrefDia() && event->type() == QEvent::Close) {
    DesignView.lightWindowWanted = false;
    DesignView.lightWindowShown = false;
  }
  if (watched == centralWidget() && event->type() == QEvent::Resize) {
    const QSize size = centralWidget()->size();
    client->setGeometry(IconColumn, 0, std::max(size.width() - IconColumn, 1),
                        std::max(size.height(), 1));
  }
  return QMainWindow::eventFilter(watched, event);
}

void TviewScreen::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // When this window becomes active in render mode, a light window that is wanted but hidden comes
  // back.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && View3D.hasContext &&
      DesignView.renderMode && DesignView.lightWindowWanted && !ViewPrefDia().isVisible()) {
    PlaceLightWindowClear(*this);
    ViewPrefDia().show();
  }
}

TviewScreen& viewScreen() {
  // The constructor stores the new window in `instance` itself, so the result of `new` is not
  // needed here.
  if (!instance) new TviewScreen;
  return *instance;
}

bool ViewScreenExists() {
  return instance != nullptr;
}
