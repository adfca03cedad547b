#include "design/DesignWindowForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "core/DisplayPrefs.h"
#include "core/DisplayPrefsForms.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "design/ColourDia.h"
#include "design/DesignView.h"
#include "design/DesignViewForm.h"
#include "design/DesignWindow.h"
#include "design/DocPaths.h"
#include "design/GL.h"
#include "design/GLViewForm.h"
#include "design/PointExports.h"
#include "design/ProblemReport.h"
#include "design/Splash.h"
#include "design/fibre/FibreDialog.h"
#include "design/patches/PatchForms.h"
#include "design/pattern/PatternWindowForm.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/EyeletDia.h"
#include "layout/PanelOffsets.h"
#include "layout/PanelsToNest.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/BattenEditorDia.h"
#include "sail/DimensDia.h"
#include "sail/GirthDia.h"
#include "sail/MouldDias.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "sail/SailPicturesForm.h"
#include "sail/SailShape.h"
#include "sail/ShapeDia.h"

namespace {

TviewScreen* instance = nullptr;
// The view icons' column at the left of the window; the drawing area takes the rest.
constexpr int IconColumn = 51;

IntPoint ClientMouse(const TviewScreen& form) {
  const platform::ScreenPoint m = platform::MousePos();
  const QPoint p = form.client->mapFromGlobal(QPoint(m.x, m.y));
  return IntPoint{p.x(), p.y()};
}

QRect ToQRect(const IntRect& r) {
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// The bar's state into the widget and back.
void ShowBar(QScrollBar* bar, const ScrollBarState& s, const ControlPlace& place) {
  bar->setRange(s.Min, s.Max - s.PageSize + 1);
  bar->setPageStep(s.PageSize);
  bar->setValue(s.Position);
  bar->setGeometry(ToQRect(place.bounds));
  bar->setVisible(place.visible);
}

void RedrawAfterMouldChange() {
  ErasePanels();
  PrepareView(true);
  RedrawView();
}

} // namespace

// ---- ViewClient

ViewClient::ViewClient(TviewScreen* form) : QWidget(form), form_(form) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ViewClient::paintEvent(QPaintEvent* event) {
  const QRect r = event->rect();
  FormPaint(IntRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  QPainter painter(this);
  if (DesignView.windowCanvas)
    painter.drawImage(r, platform::CanvasImage(*DesignView.windowCanvas), r);
  if (!form_->painted && DesignView.visible) {
    form_->painted = true;
    if (form_->firstPainted) form_->firstPainted();
  }
}

void ViewClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  form_->CanvasResized();
}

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
  canvas_ = std::make_unique<platform::Canvas>(1, 1);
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
  DesignWindowHost.releaseView = [this] {
    if (!View3D.hasContext || !glView) return;
    const platform::ScreenRect area = platform::WorkArea();
    TViewPrefDia& light = ViewPrefDia();
    ViewPrefLeft.set(light.x() / std::max(1.0, double(area.Width() - light.width())));
    ViewPrefTop.set(light.y() / std::max(1.0, double(area.Height() - light.height())));
    glView->hide();
    DesignView.gl = nullptr;
    DesignView.render = nullptr;
    View3D.hasContext = false;
  };
  d.showLightWindow = [](bool show) {
    if (show)
      ViewPrefDia().show();
    else
      ViewPrefDia().hide();
  };
  ExportLink.recalculateDesign = RecalculateDesign;
  ReportLink.askKeepPatches = AskKeepPatches;
  ReportLink.setWindowTitle = [] { SetWindowTitle(NamePart(SailFileName)); };
  DesignFormCreate();
}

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
  client->setParent(central);
  client->setGeometry(IconColumn, 0, 600, 400);
  central->installEventFilter(this);
  // The OpenGL view is made by the first show, when OpenGL is to be tried at all: a GL
  // widget in the window changes how the whole window reaches the screen.
  glView = nullptr;
  auto bar = [this](Qt::Orientation o, int index) {
    auto* b = new QScrollBar(o, client);
    connect(b, &QScrollBar::valueChanged, this, [this, index](int value) {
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
  QMenuBar* bar = menuBar();
  QMenu* current = nullptr;
  auto menu = [&](const char* name, const char* caption) {
    current = bar->addMenu(caption);
    current->setObjectName(name);
    menus[name] = current;
    connect(current, &QMenu::aboutToShow, this,
            [this, n = std::string(name)] { ApplyMenuStates(n); });
  };
  auto item = [&](const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = current->addAction(caption);
    a->setObjectName(name);
    items[name] = a;
    handlers_[name] = std::move(handler);
    connect(a, &QAction::triggered, this, [this, n = std::string(name)] { Click(n); });
  };

  menu("File1", "File");
  QMenu* file = current;
  current = file->addMenu("New");
  current->setObjectName("New");
  menus["New"] = current;
  item("jib1", "Jib", [] { NewSailCommand(".JIB"); });
  item("Mainsail1", "Mainsail", [] { NewSailCommand(".MAN"); });
  item("gennaker1", "Gennaker", [] { NewSailCommand(".GEN"); });
  item("Gaff1", "Gaff", [] { NewSailCommand(".GAF"); });
  current = file;
  item("Open", "Open", [] { OpenSailCommand(); });
  item("Save", "Save", [] { SaveSailCommand(); });
  item("SaveAs", "Save As...", [] { SaveSailAs(); });
  item("Zoom1", "Zoom", [this] { Zoom1Click(ClientMouse(*this)); });
  item("unzoom1", "unzoom", [] { unzoom1Click(); });
  item("Units", "Units", [] {
    if (ShowUnitsDialog()) ReadWritePrefsFile(false);
  });
  item("filepref", "Preferences", [] {
    if (!RunColorPrefDialog("luff color", "leech color")) return;
    DesignView.ready = false;
    SetRotationRanges();
    ClearViewData();
    PrepareView(true);
    WindowColour.set(AvoidMidGrey(WindowColour.get()));
    DesignView.ready = true;
  });
  item("Aero1", "Aero", [] { RunAeroExport(); });
  item("Quit", "Quit", [this] { close(); });

  menu("Mould1", "Mould");
  item("Shaping1", "Shaping", [] {
    if (RunShapeDia()) RedrawAfterMouldChange();
  });
  item("Battens", "Battens", [] {
    RecalcSailShape();
    if (ShowBattenDialog()) {
      ErasePanels();
      RecalcSailShape();
      PrepareView(true);
      RedrawView();
    }
    ClearViewData();
    View3D.vertexCount = 0;
    PrepareView(true);
    RedrawView();
  });
  item("Dimensions1", "Dimensions", [] {
    if (RunDimensDia()) {
      DesignView.ready = false;
      ErasePanels();
      RecalcSailShape();
      PrepareView(true);
      DesignView.ready = true;
      RedrawView();
    }
    DesignView.ready = true;
  });
  item("Rescale1", "Rescale", [] { RecalculateDesign(); });
  item("Area1", "Area", [] { AreaCommand(); });

  menu("Panel1", "Panel");
  item("New1", "New", [] { NewLayoutCommand(); });
  item("Open1", "Open", [] { OpenLayoutCommand(); });
  item("Save1", "Save", [] { SaveLayoutCommand(); });
  item("SaveAs1", "Save As...", [] { SaveLayoutAs(); });
  item("Eyelets1", "Eyelets", [] {
    PrepareView(false);
    if (!DesignView.view.displayList) BuildSailMesh(&DesignView.view, 4, 4, true);
    if (RunEyeDia()) RedrawView();
  });
  item("Preferences1", "Preferences", [] {
    if (!RunPanelPrefDia()) return;
    RedrawView();
    ReadWritePrefsFile(false);
  });
  item("DisplayPanelNumbers", "Hide numbers", [] {
    ShowPanelNumbers.set(ShowPanelNumbers.get() ? 0 : 1);
    RedrawView();
  });
  item("panelSave3D", "Fenstrak Tools", [] { RunPanelPointsExport(); });

  menu("Window1", "Window");
  item("Chords1", "Chords", [] {
    if (!RunChordDia()) return;
    DesignView.ready = false;
    ErasePanels();
    PrepareView(true);
    DesignView.ready = true;
    RedrawView();
    Sail.docStatus.modified = 1;
  });
  item("Girths1", "Girths", [] {
    if (Sail.needsRecalc) {
      ClearInterfaces();
      RecalcSailShape();
      KillDisplayList(&DesignView.view);
      BuildSailMesh(&DesignView.view, 4, 4, true);
    }
    PrepareView(true);
    ShowGirthDialog();
  });
  item("Panels1", "Panels", [] { ShowPanelOffsets(false); });
  item("Patches1", "Patches", [] { RunPatchDia(); });
  item("ColourPanels1", "Colour Panels", [] { ColourPanelsCommand(); });
  item("Grisveld1", "Grisveld", [] { RunPatternWindow(); });
  item("Lumbrisk1", "Lumbrisk", [] {
    if (!PanelLayoutHasPanels()) return;
    if (!DesignView.view.displayList) {
      BuildSailMesh(&DesignView.view, 4, 4, true);
      DesignView.displayKind = DisplayMesh;
    }
    if (RunFibreWindow()) RedrawView();
  });
  item("Nesting1", "Nesting", [] { NestingCommand(); });

  menu("Viewmenu", "View");
  item("Animate", "Animate", [] { AnimateClick(); });
  item("ToolBox", "toolbox", [] { ToolBoxClick(); });
  item("lightFrom", "light from", [] { lightFromClick(); });
  item("nextView", "next view", [] { nextViewClick(); });
  item("ShowHideScrolls", "hide scrollbars", [] { ShowHideScrollsClick(); });

  menu("Print1", "Print");
  item("Dimensions2", "Dimensions", [] {
    constexpr double degrees = 180 / M_PI;
    const double area = MouldArea();
    const CornerAngles a = SailCornerAngles();
    FillDimensionsReport(area, a.tack * degrees, a.clew * degrees, a.head * degrees);
  });
  item("Offsets1", "Offsets",
       [] { ShowOffsetsReport(Sail.docStatus.untitled ? "not named" : SailFileName); });
  item("Screen1", "Screen", [this] { Screen1Click(DesignView.renderMode ? glView : nullptr); });

  menu("About1", "About");
  item("Quintar1", "About", [] { ShowVivoraZivezDia("Quintar", true, 3); });
  item("BugReport", "Bug Report", [] { RunBugReportCommand(); });
  items["BugReport"]->setToolTip("create bugger.dat file");

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  menus["PopupMenu1"] = PopupMenu1;
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { ApplyMenuStates("PopupMenu1"); });
  current = PopupMenu1;
  item("Lighting", "Light from", [] { lightFromClick(); });
  item("showToolbox2", "toolbox", [] { ToolBoxClick(); });
  item("animate3", "animate", [] { AnimateClick(); });
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const captions[] = {"View 1", "View 2", "View 3", "View 4", "View 5"};
  for (int n = 1; n <= 5; ++n)
    item(recall[n - 1], captions[n - 1], [n] { RecallStoredView(n); });
  current = PopupMenu1->addMenu("Store View");
  for (int n = 1; n <= 5; ++n)
    item(store[n - 1], captions[n - 1], [n] {
      StoreView(n);
      Sail.docStatus.modified = 1;
    });
}

void TviewScreen::ApplyMenuStates(const std::string& menu) {
  if (DesignView.renderMode && DesignView.windowCanvas)
    DesignView.windowCanvas->SetBrushColor(GetBackgroundColor());
  for (const auto& [name, state] : MenuOpening(menu)) {
    auto it = items.find(name);
    if (it == items.end()) continue;
    it->second->setEnabled(state.enabled);
    it->second->setVisible(state.visible);
    if (!state.caption.empty()) it->second->setText(platform::ToQString(state.caption));
    if (name == "ToolBox") {
      it->second->setCheckable(true);
      it->second->setChecked(state.checked);
    }
  }
}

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
  canvas_->SetSize(std::max(d.clientWidth, 1), std::max(d.clientHeight, 1));
  // Outside the drawing rectangle (the strip kept clear of the screen's edge, the corners by
  // the reset buttons) lies the window's own colour, not what the last size's picture left.
  const QColor form = palette().color(QPalette::Window);
  canvas_->SetBrushStyle(platform::BrushStyle::Solid);
  canvas_->SetBrushColor(static_cast<uint32_t>(form.red()) |
                         static_cast<uint32_t>(form.green()) << 8 |
                         static_cast<uint32_t>(form.blue()) << 16);
  canvas_->FillRect(platform::ScreenRect{0, 0, d.clientWidth, d.clientHeight});
  d.windowCanvas = canvas_.get();
  d.view.canvas = canvas_.get();
  ArrangeViewControls(width(), x(), platform::WorkArea().Width());
  SetDrawClip();
  FormResize();
  SyncControls();
}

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
  PanelIcon->setVisible(d.mouldIconVisible);
  DevelIcon->setVisible(d.mouldIconVisible);
  PanelIcon->setEnabled(d.panelIconVisible);
  DevelIcon->setEnabled(d.develIconVisible);
  MouldIcon->setChecked(d.current == ViewMould);
  GridIcon->setChecked(d.current == ViewGrid);
  PanelIcon->setChecked(d.current == ViewPanels);
  DevelIcon->setChecked(d.current == ViewDeveloped);
  WireSolidIcon->setChecked(d.renderMode || d.renderIconPressed);
  if (View3D.hasContext && glView) {
    glView->setGeometry(ToQRect(d.drawRect));
    glView->setVisible(d.renderMode);
  }
  menus.at("Viewmenu")->menuAction()->setVisible(View3D.hasContext);
  syncing_ = false;
}

void TviewScreen::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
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
    glView->hide();
  }
  menus.at("Viewmenu")->menuAction()->setVisible(gl);
  items.at("panelSave3D")->setVisible(DebugOn());
  DesignFormShow(gl, startFile);
  CloseSplash();
  PlaceViewPrefWindow();
  SyncControls();
  client->update();
}

void TviewScreen::closeEvent(QCloseEvent* event) {
  if (!DesignFormClose()) {
    event->ignore();
    return;
  }
  DesignView.visible = false;
  event->accept();
  QApplication::quit();
}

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

bool TviewScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == centralWidget() && event->type() == QEvent::Resize) {
    const QSize size = centralWidget()->size();
    client->setGeometry(IconColumn, 0, std::max(size.width() - IconColumn, 1),
                        std::max(size.height(), 1));
  }
  return QMainWindow::eventFilter(watched, event);
}

void TviewScreen::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && View3D.hasContext &&
      DesignView.renderMode && DesignView.lightWindowWanted && !ViewPrefDia().isVisible())
    ViewPrefDia().show();
}

TviewScreen& viewScreen() {
  if (!instance) new TviewScreen;
  return *instance;
}

bool ViewScreenExists() {
  return instance != nullptr;
}
