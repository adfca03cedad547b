/*
 * Builds the shaping window and its corner radius dialog in Qt and ties the widgets to the
 * editor's logic. Two shared states lie between them, ShapeEditor for the geometry and mode and
 * FitWin for the control states: ShowControls copies both into the widgets, and the handlers in
 * fit change them. Numbers travel through the Sync functions, which write the edits when called
 * with true and read and apply them when called with false. Most commands therefore run in a fixed
 * order: take over what was typed, act, then show the controls again. The drawing goes into a
 * canvas owned by the drawing area, which paint events merely copy to the screen.
 */
#include "shape_editor/fitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <functional>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefShapeEditor.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "core/UnitsDia.h"
#include "panels/import/ImportPrefsForms.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"
#include "shape_editor/FitAdd.h"
#include "shape_editor/FitAngles.h"
#include "shape_editor/FitCommands.h"
#include "shape_editor/FitDialogs.h"
#include "shape_editor/FitEdit.h"
#include "shape_editor/FitGroup.h"
#include "shape_editor/FitNFP.h"
#include "shape_editor/FitTools.h"
#include "shape_editor/RoundCorner.h"
#include "shape_editor/fit.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

int ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons held = {}) {
  (void)held;
  int s = 0;
  if (m & Qt::ShiftModifier) s |= ShapeShift;
  if (m & Qt::AltModifier) s |= ShapeAlt;
  if (m & Qt::ControlModifier) s |= ShapeCtrl;
  return s;
}

// Whatever is not the right button counts as the left one, the middle button included.
int ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? ShapeRightButton : ShapeLeftButton;
}

QPushButton* NewButton(const char* caption, const char* name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // In a dialog an auto-default button takes Enter when it has the focus. Enter has to reach the
  // Default button instead, which takes over the typed numbers.
  b->setAutoDefault(false);
  return b;
}

// The add toolbar's pictures, by tool in the toolbar's order: what each tool adds, drawn
// in a box of 24 x 24.
QIcon AddToolPicture(int tool) {
  // The tool number is the index used by the toolbar's button table, by ToolButton and by
  // FitWin.addTool, so the order of the cases must change together with those. A number above 7
  // gets the slot's picture.
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 0, 160), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  switch (tool) {
  case 0: // cross
    p.drawLine(QPointF(12, 4), QPointF(12, 20));
    p.drawLine(QPointF(4, 12), QPointF(20, 12));
    break;
  case 1: // circle
    p.drawEllipse(QPointF(12, 12), 8, 8);
    break;
  case 2: { // curves
    QPainterPath curve(QPointF(3, 20));
    curve.cubicTo(QPointF(8, 2), QPointF(16, 22), QPointF(21, 4));
    p.drawPath(curve);
    break;
  }
  case 3: // a side between two corners
    p.drawPolyline(QPolygonF{} << QPointF(3, 20) << QPointF(3, 4) << QPointF(21, 4));
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(QPointF(3, 20), QPointF(21, 4));
    break;
  case 4: { // a corner rounded
    // The dotted line is the sharp corner at (3, 3). The rounded outline leaves it 10 units before
    // the corner, at (3, 13), and joins it again 10 units after, at (13, 3), with the corner
    // itself as the control point.
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawPolyline(QPolygonF{} << QPointF(3, 21) << QPointF(3, 3) << QPointF(21, 3));
    p.setPen(QPen(QColor(0, 0, 160), 2));
    QPainterPath round(QPointF(3, 21));
    round.lineTo(3, 13);
    round.quadTo(QPointF(3, 3), QPointF(13, 3));
    round.lineTo(21, 3);
    p.drawPath(round);
    break;
  }
  case 5: { // text
    QFont font = p.font();
    font.setPixelSize(18);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, "T");
    break;
  }
  case 6: // rectangle
    p.drawRect(QRectF(3, 6, 18, 12));
    break;
  case 7: // angle
    p.drawPolyline(QPolygonF{} << QPointF(5, 3) << QPointF(5, 20) << QPointF(21, 20));
    p.drawPolyline(QPolygonF{} << QPointF(9, 3) << QPointF(9, 16) << QPointF(21, 16));
    break;
  default: // slot
    p.drawRoundedRect(QRectF(2, 8, 20, 8), 4, 4);
    break;
  }
  // Painting has to end before the pixmap is passed on to the icon.
  p.end();
  return QIcon(pixmap);
}

// The length mode's two pictures: a line lengthened along its own direction, or swung round
// its start so that the next side keeps its length.
QIcon LengthModePicture(bool sameDirection) {
  QPixmap pixmap(24, 24);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const QPen line(QColor(0, 0, 160), 2, Qt::SolidLine, Qt::RoundCap);
  const QPen moved(QColor(200, 0, 0), 2, Qt::DashLine, Qt::RoundCap);
  p.setPen(line);
  p.drawLine(QPointF(3, 20), QPointF(14, 9));
  p.setPen(moved);
  if (sameDirection) {
    // Continues the blue line exactly: that one runs 11 right and 11 up, this one 7 right and 7 up
    // from its end.
    p.drawLine(QPointF(14, 9), QPointF(21, 2));
  } else {
    p.drawLine(QPointF(3, 20), QPointF(20, 12));
    p.setPen(QPen(QColor(0, 0, 160), 1));
    p.drawLine(QPointF(14, 9), QPointF(21, 20));
    p.drawLine(QPointF(20, 12), QPointF(21, 20));
  }
  p.end();
  return QIcon(pixmap);
}

QLineEdit* NewEdit(const char* name, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(110);
  return e;
}

// Only asks for a paint event. Qt merges several requests made before the event loop runs again,
// so the logic may call this freely while it works.
void Repaint() {
  fitshap().Shape1->update();
}

// Like Repaint, a plain function that BindEditor hands to the editor's logic as a callback, so the
// logic can have the window refreshed without knowing the form.
void ControlsChanged() {
  fitshap().ShowControls();
}

const Curve* Current() {
  return ShapeEditor.curve;
}

// Marks are placed by a single point and have no sides, so the controls for length, angle, segment
// and curve type are hidden for them. False for null, which lets callers pass the current curve
// unchecked.
bool IsMark(const Curve* c) {
  return c && (c->curveType == CircleCurveType || c->curveType == CrossCurveType);
}

} // namespace

// ---- The drawing area

FitShapeArea::FitShapeArea(QWidget* parent) : QWidget(parent), canvas(400, 300) {
  setObjectName("Shape1");
  setMinimumSize(400, 300);
  // Without tracking Qt sends move events only while a button is held, and the position in the
  // status line would stand still.
  setMouseTracking(true);
}

// While painting is switched off, as it is around the units and print dialogs, nothing is copied
// to the screen. The canvas already holds the finished drawing, so uncovering the window costs no
// redraw of the shape.
void FitShapeArea::paintEvent(QPaintEvent*) {
  if (!ShapeEditor.painting) return;
  QPainter p(this);
  p.drawImage(0, 0, platform::CanvasImage(canvas));
}

// The canvas takes the new size first, because the redraw at the end goes into it. The rectangle
// includes its last pixel, so a width of 400 gives a right edge of 399. The display list was made
// for the old size and is dropped before the redraw.
void FitShapeArea::resizeEvent(QResizeEvent*) {
  canvas.SetSize(width(), height());
  ShapeEditor.drawRect = {0, 0, width() - 1, height() - 1};
  KillDisplayList(&ShapeEditor.view);
  RedrawShapeWindow();
}

void FitShapeArea::mousePressEvent(QMouseEvent* e) {
  // Numbers still being typed belong to the curve that is current now. They are applied before the
  // click, which may select another one.
  fitshap().SyncPanelEdits(false);
  fitshap().SyncSeamEdits(false);
  QPoint p = e->position().toPoint();
  fit::Shape1MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers()), p.x(), p.y());
}

// Qt delivers the second press of a double click here and not to mousePressEvent. It takes the
// same way through the logic, told apart by the added ShapeDouble bit.
void FitShapeArea::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  fit::Shape1MouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers()) | ShapeDouble, p.x(), p.y());
}

void FitShapeArea::mouseMoveEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  fit::Shape1MouseMove(ShiftOf(e->modifiers()), p.x(), p.y());
  // Just the two position fields are refreshed. Moves come in quick succession, and a full
  // ShowControls would rewrite every widget and edit each time.
  for (int i = 0; i < 2; ++i)
    fitshap().StatusPanels[i]->setText(platform::ToQString(FitWin.status[i]));
}

void FitShapeArea::mouseReleaseEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  fit::Shape1MouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers()), p.x(), p.y());
  // A drag may have moved the point, so the edits get its new values.
  fitshap().SyncPanelEdits(true);
  if (FitWin.popupRequested) {
    // The request is cleared before the menu opens, so it is served once. The position is kept in
    // the drawing area's coordinates and converted to screen coordinates for the menu.
    FitWin.popupRequested = false;
    Tfitshap& f = fitshap();
    bool cut, copy, paste;
    fit::PopupItemsEnabled(cut, copy, paste);
    f.PopupCut->setEnabled(cut);
    f.PopupCopy->setEnabled(copy);
    f.PopupPaste->setEnabled(paste);
    f.PopupMenu2->popup(mapToGlobal(QPoint(FitWin.popupAt.x, FitWin.popupAt.y)));
  }
}

void FitShapeArea::wheelEvent(QWheelEvent* e) {
  QPoint p = e->position().toPoint();
  // Qt reports the vertical turn in eighths of a degree, which makes 120 for one notch of an
  // ordinary wheel, positive when turned away from the user.
  fit::FormMouseWheel(e->angleDelta().y(), ShiftOf(e->modifiers()), p.x(), p.y());
  // An accepted event is not passed on to the parent widget.
  e->accept();
}

// ---- The form

Tfitshap::Tfitshap() {
  setWindowTitle("shaping");
  setObjectName("fitshap");
  auto* all = new QVBoxLayout(this);
  auto* bar = new QMenuBar(this);
  all->setMenuBar(bar);

  WindowMenu = bar->addMenu("Window");
  // Makes a menu entry that follows the usual order: panel edits taken over, action run, controls
  // shown again. Entries that need another order, such as undo, zoom and units, are added plainly
  // and connected further down.
  auto item = [this](QMenu* menu, const char* caption, std::function<void()> act) {
    QAction* a = menu->addAction(caption);
    connect(a, &QAction::triggered, this, [this, act] {
      SyncPanelEdits(false);
      act();
      ShowControls();
    });
    return a;
  };
  ScalePanel = item(WindowMenu, "Scale", [] { fit::ScalePanelClick(); });
  rotatePanel = item(WindowMenu, "Rotate", [] { fit::rotatePanelClick(); });
  flipPanelH = item(WindowMenu, "Flip Horizontal", [] { fit::flipPanelHClick(); });
  FlipPanelVert = item(WindowMenu, "Flip Vertical", [] { fit::FlipPanelVertClick(); });
  Reflectpanel = item(WindowMenu, "Reflect", [] { fit::ReflectpanelClick(); });
  ChangeRoundItem = item(WindowMenu, "Change Round", [] { fit::ChangeRoundClick(); });
  New1 = item(WindowMenu, "New panel", [] { fit::New1Click(); });
  DevelopPanel = item(WindowMenu, "Develop panel", [] { fit::VazoClick(); });
  BluePanel1 = item(WindowMenu, "Blue panel", [] { fit::BluePanel1Click(); });
  units = WindowMenu->addAction("units");
  item(WindowMenu, "preferences", [] {
    if (ShowShapePreferences()) {
      KillDisplayList(&ShapeEditor.view);
      RedrawShapeWindow();
    }
  });
  // What can be used depends on mode and selection, so it is worked out each time the menu is
  // about to open. Changing a round needs a neighbour at both ends of the current curve.
  connect(WindowMenu, &QMenu::aboutToShow, this, [this] {
    const ShapeEditorState& st = ShapeEditor;
    bool panelMode = st.mode == PanelEditMode;
    for (QAction* a :
         {New1, DevelopPanel, Reflectpanel, ScalePanel, rotatePanel, flipPanelH, FlipPanelVert})
      a->setEnabled(panelMode);
    BluePanel1->setEnabled(panelMode && st.panel && st.panel->panelKind != BluePanel);
    Curve* c = st.curve;
    ChangeRoundItem->setEnabled(panelMode && c && NeighbourAt(c, true) && NeighbourAt(c, false));
  });
  ViewMenu = bar->addMenu("View");
  zoom2 = ViewMenu->addAction("zoom");
  zoom2->setShortcut(Qt::Key_F4);
  unzoom2 = ViewMenu->addAction("unzoom");
  unzoom2->setShortcut(Qt::Key_F5);
  viewplotback = ViewMenu->addAction("plot back");
  viewplot = ViewMenu->addAction("plot");
  viewplotback->setCheckable(true);
  viewplot->setCheckable(true);
  viewplotback->setChecked(true);
  viewplot->setChecked(true);
  EditMenu = bar->addMenu(" Edit ");
  undoItem = EditMenu->addAction("Undo");
  undoItem->setShortcut(QKeySequence("Ctrl+Z"));
  redoItem = EditMenu->addAction("Redo");
  redoItem->setShortcut(QKeySequence("Ctrl+Shift+Z"));
  Add1 = EditMenu->addAction("Add");
  Cut1 = item(EditMenu, "Cut", [] { DeleteCommand(true, false); });
  // Copy and Paste each serve two clipboards: in seam mode they carry seam widths, otherwise whole
  // curves.
  Copy2 = item(EditMenu, "Copy", [] {
    if (ShapeEditor.mode == SeamEditMode)
      CopySeamWidths();
    else
      CopyCurves();
  });
  Paste2 = item(EditMenu, "Paste", [this] {
    if (ShapeEditor.mode == SeamEditMode) {
      PasteSeamWidths();
    } else {
      // Curves are pasted at the mouse, so its screen position is converted to the drawing area's
      // coordinates first.
      QPoint m = Shape1->mapFromGlobal(QCursor::pos());
      PasteCurves(m.x(), m.y());
    }
  });
  Dupl = item(EditMenu, "Duplicate", [] { DuplClick(); });
  Dupl->setShortcut(QKeySequence("Ctrl+D"));
  Cutsingle1 = item(EditMenu, "Cut single", [] { DeleteCommand(false, true); });
  // Paste depends on the clipboard that belongs to the mode: copied curves in panel mode, valid
  // seam widths in seam mode. In curve mode both Copy and Paste are off.
  connect(EditMenu, &QMenu::aboutToShow, this, [this] {
    const ShapeEditorState& st = ShapeEditor;
    bool panelMode = st.mode == PanelEditMode;
    Dupl->setEnabled(panelMode);
    Cutsingle1->setEnabled(panelMode);
    Copy2->setEnabled(st.mode != CurveEditMode);
    Paste2->setEnabled((panelMode && CurveClipboard.curves) ||
                       (st.mode == SeamEditMode && SeamClipboard.valid));
  });
  PopupMenu2 = new QMenu(this);
  PopupCut = PopupMenu2->addAction("Cut");
  PopupCopy = PopupMenu2->addAction("Copy");
  PopupPaste = PopupMenu2->addAction("Paste");
  // The popup's entries forward to those of the Edit menu, so a command is defined in one place.
  connect(PopupCut, &QAction::triggered, Cut1, &QAction::trigger);
  connect(PopupCopy, &QAction::triggered, Copy2, &QAction::trigger);
  connect(PopupPaste, &QAction::triggered, Paste2, &QAction::trigger);
  GroupingMenu = bar->addMenu("Grouping");
  item(GroupingMenu, "Group", [] { GroupSelected(); });
  item(GroupingMenu, "Ungroup", [] { UngroupSelected(); });
  item(GroupingMenu, "Group only if connected", [] { GroupIfConnected(); });
  // The developer menu, only with the diagnostics setting on.
  Yorv1 = bar->addMenu("Yorv");
  item(Yorv1, "area", [] {});
  item(Yorv1, "group area", [] { fit::grouparea1Click(); });
  item(Yorv1, "multiShift", [] {
    if (ShapeEditor.mode == PanelEditMode) ShapeEditor.multiShift = true;
  });
  item(Yorv1, "smooth", [] { fit::smooth1Click(); });
  item(Yorv1, "1:Join", [] { fit::N1Join1Click(); });
  item(Yorv1, "2:join", [] { fit::N2join1Click(); });
  item(Yorv1, "wave", [] { fit::wave1Click(); });
  item(Yorv1, "selected to blue panel", [] { SelectedToBluePanel(); });
  item(Yorv1, "1", [] { fit::N11Click(); });
  item(Yorv1, "count selected", [] { fit::countselected1Click(); });
  item(Yorv1, "partial group", [] { PartialGroup(); });
  item(Yorv1, "partial to full group", [] { PartialToFullGroup(); });
  item(Yorv1, "nfp inner", [this] {
    if (!DebugOn()) return;
    NFPSearchResult r = fit::nfp1Click();
    // The results appear as captions of the Angle and Segment buttons. A best value of 1e12 or
    // more is not shown.
    Angle->setText(QString::number(r.first, 'f', 1));
    if (r.best < 1e12) Group->setText(QString::number(r.best, 'f', 1));
  });
  item(Yorv1, "nfp outer", [] { fit::nfpouter1Click(); });
  item(Yorv1, "1:centre", [] { fit::N1centre1Click(); });
  item(Yorv1, "2:circle", [] { fit::N2circle1Click(); });
  PrintMenu = bar->addMenu("Print");
  PrintItem = PrintMenu->addAction("Print");

  auto* modes = new QHBoxLayout;
  panelIcon = NewButton("panel", "panelIcon", this);
  panelIcon->setToolTip("panel mode");
  seamIcon = NewButton("seam", "seamIcon", this);
  seamIcon->setToolTip("seam mode");
  curveIcon = NewButton("curve", "curveIcon", this);
  curveIcon->setToolTip("curve mode");
  for (QPushButton* b : {panelIcon, seamIcon, curveIcon}) {
    b->setCheckable(true);
    modes->addWidget(b);
  }
  penStyle = new QComboBox(this);
  penStyle->setObjectName("penStyle");
  penStyle->addItems({"plot", "cut", "plot back"});
  tangentStyle = new QComboBox(this);
  tangentStyle->setObjectName("tangentStyle");
  tangentStyle->addItems({"free", "tangent", "right angle"});
  modes->addWidget(penStyle);
  modes->addWidget(tangentStyle);
  TypeButton = NewButton("Type", "TypeButton", this);
  TypeButton->setToolTip("curve type");
  Group = NewButton("Segment", "Group", this);
  Options = NewButton("Options", "Options", this);
  Angle = NewButton("Angle", "Angle", this);
  TextButton = NewButton("Text", "TextButton", this);
  nick = NewButton("nicks", "nick", this);
  Vazo = NewButton("Vazo", "Vazo", this);
  for (QPushButton* b : {TypeButton, Group, Options, Angle, TextButton, nick, Vazo})
    modes->addWidget(b);
  // The counterpart of item for buttons, with the same order of steps. The action is captured by
  // value because it must outlive the constructor.
  auto click = [this](QPushButton* b, std::function<void()> act) {
    connect(b, &QPushButton::clicked, this, [this, act] {
      SyncPanelEdits(false);
      act();
      ShowControls();
    });
  };
  click(TypeButton, [] { fit::TypeButtonClick(); });
  click(TextButton, [] { fit::TextButtonClick(); });
  click(nick, [] { fit::nickClick(); });
  click(Options, [] { fit::OptionsClick(); });
  click(Vazo, [] { fit::VazoClick(); });
  click(Angle, [] { fit::AngleClick(); });
  click(Group, [] { fit::SegmentClick(); });
  modes->addStretch();
  all->addLayout(modes);

  auto* middle = new QHBoxLayout;
  Shape1 = new FitShapeArea(this);
  middle->addWidget(Shape1, 1);
  scaleScroll = new QScrollBar(Qt::Vertical, this);
  scaleScroll->setObjectName("scaleScroll");
  // A Qt scroll bar's maximum is the highest value it can reach, without the page, while the range
  // kept in FitWin counts the page in. Its 0 to 199 with a page of 100 thus becomes 0 to 99 here.
  // The widget's value is also one lower than the stored position: 99 here stands for 100 there.
  scaleScroll->setRange(0, 199 - 100);
  scaleScroll->setPageStep(100);
  scaleScroll->setValue(100 - 1);
  middle->addWidget(scaleScroll);
  PanelScroll = new QScrollBar(Qt::Vertical, this);
  PanelScroll->setObjectName("PanelScroll");
  PanelScroll->setMinimum(1);
  middle->addWidget(PanelScroll);

  auto* side = new QVBoxLayout;
  PanelNum = new QLabel(this);
  PanelNum->setObjectName("PanelNum");
  side->addWidget(PanelNum);
  ShowAllCheck = new QCheckBox("show All panels", this);
  ShowAllCheck->setObjectName("ShowAllCheck");
  ShowAllCheck->setToolTip("Show All or only black panels from the nesting screen");
  ShowAllCheck->setChecked(true);
  side->addWidget(ShowAllCheck);
  moveallCheck = new QCheckBox("move-All", this);
  moveallCheck->setObjectName("moveallCheck");
  moveallCheck->setToolTip("changing X,Y will move All connected points");
  side->addWidget(moveallCheck);

  TabControl1 = new QWidget(this);
  auto* g1 = new QGridLayout(TabControl1);
  EditX = NewEdit("EditX", TabControl1);
  EditY = NewEdit("EditY", TabControl1);
  EditR = NewEdit("EditR", TabControl1);
  EditL = NewEdit("EditL", TabControl1);
  LabelR = new QLabel("R", TabControl1);
  L = new QCheckBox("L", TabControl1);
  L->setObjectName("L");
  g1->addWidget(new QLabel("X", TabControl1), 0, 0);
  g1->addWidget(EditX, 0, 1);
  g1->addWidget(new QLabel("Y", TabControl1), 1, 0);
  g1->addWidget(EditY, 1, 1);
  g1->addWidget(LabelR, 2, 0);
  g1->addWidget(EditR, 2, 1);
  g1->addWidget(L, 3, 0);
  g1->addWidget(EditL, 3, 1);
  lengthNotSameDir = NewButton("", "lengthNotSameDir", TabControl1);
  lengthNotSameDir->setIcon(LengthModePicture(false));
  lengthNotSameDir->setToolTip("preserve adjacent length");
  lengthSameDir = NewButton("", "lengthSameDir", TabControl1);
  lengthSameDir->setIcon(LengthModePicture(true));
  lengthSameDir->setToolTip("use same direction");
  // Both buttons share one cell of the grid. ShowControls shows at most one of them, the one that
  // matches the present length mode.
  g1->addWidget(lengthNotSameDir, 3, 2);
  g1->addWidget(lengthSameDir, 3, 2);
  side->addWidget(TabControl1);

  TabControl2 = new QWidget(this);
  auto* g2 = new QGridLayout(TabControl2);
  EditOut = NewEdit("EditOut", TabControl2);
  EditIn = NewEdit("EditIn", TabControl2);
  inCheck = new QCheckBox("in", TabControl2);
  inCheck->setObjectName("inCheck");
  g2->addWidget(new QLabel("out", TabControl2), 0, 0);
  g2->addWidget(EditOut, 0, 1);
  g2->addWidget(inCheck, 1, 0);
  g2->addWidget(EditIn, 1, 1);
  side->addWidget(TabControl2);

  TabControl3 = new QWidget(this);
  auto* g3 = new QGridLayout(TabControl3);
  EditH = NewEdit("EditH", TabControl3);
  EditV = NewEdit("EditV", TabControl3);
  Label5 = new QLabel(TabControl3);
  Label7 = new QLabel(TabControl3);
  coordType = new QComboBox(TabControl3);
  coordType->setObjectName("coordType");
  coordType->addItems({"global", "local", "triangular"});
  PercentButton = NewButton("%", "PercentButton", TabControl3);
  g3->addWidget(new QLabel("X", TabControl3), 0, 0);
  g3->addWidget(EditH, 0, 1);
  g3->addWidget(Label5, 0, 2);
  g3->addWidget(new QLabel("Y", TabControl3), 1, 0);
  g3->addWidget(EditV, 1, 1);
  g3->addWidget(Label7, 1, 2);
  g3->addWidget(coordType, 2, 0, 1, 2);
  g3->addWidget(PercentButton, 2, 2);
  side->addWidget(TabControl3);

  Add = NewButton("Add", "Add", this);
  Cut = NewButton("Cut", "Cut", this);
  connect(Cut, &QPushButton::clicked, this, [this] {
    DeleteCommand(true, false);
    ShowControls();
  });
  Ok = NewButton("OK", "Ok", this);
  Cancel = NewButton("Cancel", "Cancel", this);
  for (QPushButton* b : {Add, Ok, Cancel, Cut})
    side->addWidget(b);
  // This button lies outside the visible area and exists only to receive Enter. It takes no focus,
  // so an edit keeps its focus when HandleKey clicks the button.
  Default = NewButton("Default", "Default", this);
  Default->setGeometry(-200, 0, 75, 25);
  Default->setFocusPolicy(Qt::NoFocus);
  Default->setDefault(true);
  side->addStretch();
  middle->addLayout(side);
  all->addLayout(middle, 1);

  instructions = new QPlainTextEdit(this);
  instructions->setObjectName("instructions");
  // Disabled, so that the text can be neither edited nor focused.
  instructions->setEnabled(false);
  instructions->setMaximumHeight(28);
  all->addWidget(instructions);
  Panel2 = new QWidget(this);
  Panel2->setObjectName("Panel2");
  auto* tools = new QHBoxLayout(Panel2);
  struct ToolDef {
    QPushButton** button;
    const char *name, *hint;
  };
  // In the order of AddToolPicture's pictures.
  const ToolDef toolDefs[AddToolCount] = {
      {&crossButton, "crossButton", "add cross"},
      {&circleButton, "circleButton", "add circle"},
      {&LineButton, "LineButton", "add curve(s)"},
      {&cornerButton, "cornerButton", "add side"},
      {&bsplineButton, "bsplineButton", "add round or chamfer to corner"},
      {&AddTextButton, "AddTextButton", "add text curve"},
      {&AddRectButton, "AddRectButton", "add rectangle"},
      {&AddAngleButton, "AddAngleButton", "add Angle"},
      {&AddSlotButton, "AddSlotButton", "add Slot"}};
  for (int i = 0; i < AddToolCount; ++i) {
    QPushButton* b = NewButton("", toolDefs[i].name, Panel2);
    b->setIcon(AddToolPicture(i));
    b->setIconSize(QSize(24, 24));
    b->setToolTip(toolDefs[i].hint);
    b->setCheckable(true);
    *toolDefs[i].button = b;
    tools->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, i] {
      fit::AddToolButtonClick(i);
      ShowControls();
    });
  }
  Label8 = new QLabel("width", Panel2);
  Label9 = new QLabel("height", Panel2);
  Label10 = new QLabel("thickness", Panel2);
  EditAdd1 = NewEdit("EditAdd1", Panel2);
  EditAdd2 = NewEdit("EditAdd2", Panel2);
  EditAdd3 = NewEdit("EditAdd3", Panel2);
  for (auto [label, edit] :
       {std::pair{Label8, EditAdd1}, {Label9, EditAdd2}, {Label10, EditAdd3}}) {
    tools->addWidget(label);
    tools->addWidget(edit);
    // Qt sends editingFinished on Enter and when the edit loses the focus, so a number is taken
    // over without a separate button.
    connect(edit, &QLineEdit::editingFinished, this, [this] { SyncAddParameters(false); });
  }
  tools->addStretch();
  all->addWidget(Panel2);
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  all->addWidget(Panel1);
  auto* status = new QHBoxLayout;
  const int widths[5] = {130, 130, 70, 130, 50};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel(this);
    StatusPanels[i]->setMinimumWidth(widths[i]);
    status->addWidget(StatusPanels[i]);
  }
  status->addStretch();
  all->addLayout(status);

  // Events.
  connect(panelIcon, &QPushButton::clicked, this, [this] {
    // The edits of the other two modes are read before the switch. Each Sync function returns at
    // once when its own mode is not the current one, so after the switch a typed number would be
    // lost.
    SyncSeamEdits(false);
    SyncCurveEdits(false);
    fit::panelIconClick();
    ShowControls();
  });
  connect(seamIcon, &QPushButton::clicked, this, [this] {
    SyncPanelEdits(false);
    SyncCurveEdits(false);
    fit::seamIconClick();
    ShowControls();
  });
  connect(curveIcon, &QPushButton::clicked, this, [this] {
    SyncPanelEdits(false);
    SyncSeamEdits(false);
    fit::curveIconClick();
    ShowControls();
  });
  connect(PanelScroll, &QScrollBar::valueChanged, this, [this](int v) {
    // ShowControls sets the range and value of this bar, and both can raise valueChanged. Without
    // the test, showing the state would step to another panel as if the user had scrolled.
    if (syncing_) return;
    SyncPanelEdits(false);
    SyncSeamEdits(false);
    SyncCurveEdits(false);
    fit::PanelScrollChange(v);
  });
  connect(scaleScroll, &QScrollBar::valueChanged, this, [this](int v) {
    if (syncing_) return;
    // Adds the one by which the widget's value lies below the stored position. The display list
    // depends on the exaggeration, so it is dropped before the redraw.
    FitWin.scaleScroll.Position = v + 1;
    ShapeEditor.exaggeration =
        fit::ExaggerationFromScroll(FitWin.scaleScroll, ShapeEditor.exaggerationMax);
    KillDisplayList(&ShapeEditor.view);
    RedrawShapeWindow();
  });
  connect(ShowAllCheck, &QCheckBox::clicked, this, [](bool on) { fit::ShowAllCheckClick(on); });
  // One box serves two settings. In curve mode it means scale, in panel mode move-All, and each is
  // remembered apart, while moveAllChecked holds what the box shows at the moment.
  connect(moveallCheck, &QCheckBox::clicked, this, [](bool on) {
    FitWin.moveAllChecked = on;
    (ShapeEditor.mode == CurveEditMode ? FitWin.scaleCurve : FitWin.moveAllPanel) = on;
  });
  connect(penStyle, &QComboBox::activated, this, [](int i) { PenStyleChange(i); });
  connect(tangentStyle, &QComboBox::activated, this, [](int i) { TangentStyleChange(i); });
  connect(coordType, &QComboBox::activated, this, [this](int i) {
    // The index in the list is stored as the coordinate system, and SyncCurveEdits tests for 1 and
    // 2, so the order of the entries matters. The edits are rewritten because the same point has
    // other numbers in another system.
    ShapeCoordinateSystem.set(static_cast<uint8_t>(i));
    SyncCurveEdits(true);
    RedrawShapeWindow();
  });
  connect(PercentButton, &QPushButton::clicked, this, [this] {
    // Switches between 0 and 1. The button's caption and the numbers on show depend on the
    // setting, so both are refreshed.
    PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
    PercentButton->setText(platform::ToQString(CurrentUnitSuffix()));
    SyncPanelEdits(true);
    SyncCurveEdits(true);
  });
  connect(L, &QCheckBox::clicked, this, [this](bool on) {
    ShapeEditor.lengthCheck = on;
    ShowControls();
  });
  connect(inCheck, &QCheckBox::clicked, this, [this](bool on) {
    ShapeEditor.innerCheck = on;
    ShowControls();
  });
  for (QPushButton* b : {lengthSameDir, lengthNotSameDir})
    connect(b, &QPushButton::clicked, this, [this] {
      // Either button just flips the mode, because only the one for the present mode can be
      // pressed. The focus returns to the length, which is usually typed next.
      ShapeEditor.lengthSameDir = !ShapeEditor.lengthSameDir;
      ShowControls();
      EditL->setFocus();
    });
  for (QLineEdit* e : {EditX, EditY, EditR, EditL})
    connect(e, &QLineEdit::editingFinished, this, [this] { SyncPanelEdits(false); });
  for (QLineEdit* e : {EditOut, EditIn})
    connect(e, &QLineEdit::editingFinished, this, [this] { SyncSeamEdits(false); });
  for (QLineEdit* e : {EditH, EditV})
    connect(e, &QLineEdit::editingFinished, this, [this] { SyncCurveEdits(false); });
  connect(zoom2, &QAction::triggered, this, [] { fit::zoom2Click(); });
  connect(unzoom2, &QAction::triggered, this, [] { fit::unzoom2Click(); });
  connect(viewplot, &QAction::triggered, this, [] { fit::viewplotClick(); });
  connect(viewplotback, &QAction::triggered, this, [] { fit::viewplotbackClick(); });
  connect(undoItem, &QAction::triggered, this, [this] {
    UndoClick();
    ShowControls();
  });
  connect(redoItem, &QAction::triggered, this, [this] {
    RedoClick();
    ShowControls();
  });
  // A second handler for the same menu; it runs in addition to the one that sets Cut, Copy and
  // Paste.
  connect(EditMenu, &QMenu::aboutToShow, this, [this] {
    undoItem->setEnabled(fit::UndoEnabled());
    redoItem->setEnabled(fit::RedoEnabled());
  });
  connect(ViewMenu, &QMenu::aboutToShow, this, [this] {
    bool on = ShapeEditor.mode != CurveEditMode;
    zoom2->setEnabled(on);
    unzoom2->setEnabled(on);
  });
  connect(PrintMenu, &QMenu::aboutToShow, this,
          [this] { PrintItem->setEnabled(ShapeEditor.mode != CurveEditMode); });
  connect(units, &QAction::triggered, this, [this] {
    // Painting stays off while the units dialog is open. After OK the geometry is the same, but
    // its numbers have to be written again in the new unit.
    ShapeEditor.painting = false;
    bool ok = ShowUnitsDialog();
    ShapeEditor.painting = true;
    if (ok) {
      PercentButton->setText(platform::ToQString(CurrentUnitSuffix()));
      SyncPanelEdits(true);
      SyncCurveEdits(true);
    }
  });
  connect(Add1, &QAction::triggered, this, [] { fit::Add1Click(); });
  connect(Add, &QPushButton::clicked, this, [] { fit::Add1Click(); });
  connect(PrintItem, &QAction::triggered, this, [this] { PrintItemClick(); });
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });

  // Lets eventFilter see keys and focus changes before the child widget does. findChildren returns
  // only widgets that exist already, so this has to stay after all the creation above.
  for (QWidget* w : findChildren<QWidget*>())
    w->installEventFilter(this);
  BindEditor();
  resize(820, 560);
}

// Connects the editor's logic to this form: the canvas it draws into, the area within it and the
// two callbacks. It runs in the constructor and again before each showing. The view is redrawn
// here only when it was bound to a different canvas, since its display list was made for that one.
void Tfitshap::BindEditor() {
  ShapeEditor.canvas = &Shape1->canvas;
  ShapeEditor.drawRect = {0, 0, Shape1->canvas.Width() - 1, Shape1->canvas.Height() - 1};
  ShapeEditorEvents.ControlsChanged = ControlsChanged;
  ShapeEditorEvents.Repaint = Repaint;
  if (ShapeEditor.view.canvas != ShapeEditor.canvas) {
    ShapeEditor.view.canvas = ShapeEditor.canvas;
    KillDisplayList(&ShapeEditor.view);
    RedrawShapeWindow();
  }
}

void Tfitshap::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  // The stored setting is clamped to the list's three entries, so a value of 7 selects the last
  // one.
  coordType->setCurrentIndex(std::clamp<int>(ShapeCoordinateSystem.get(), 0, 2));
  PercentButton->setText(platform::ToQString(CurrentUnitSuffix()));
  ShowControls();
}

// Brings the whole window in line with the shared state; it may be called at any time and as often
// as needed. The syncing_ flag is up while widgets change, because hiding a focused edit or
// setting a scroll bar raises signals that would otherwise be taken for the user's input. The
// numbers and the focus come last, once it is settled which controls are visible.
void Tfitshap::ShowControls() {
  syncing_ = true;
  const ShapeEditorState& st = ShapeEditor;
  const Curve* c = Current();
  bool panelMode = st.mode == PanelEditMode;
  bool seamMode = st.mode == SeamEditMode;
  bool curveMode = st.mode == CurveEditMode;
  bool blue = st.panel && st.panel->panelKind == BluePanel;
  panelIcon->setChecked(panelMode);
  seamIcon->setChecked(seamMode);
  curveIcon->setChecked(curveMode);
  curveIcon->setVisible(!(seamMode && blue));
  curveIcon->setEnabled(!IsMark(c));
  TabControl1->setVisible(panelMode);
  TabControl2->setVisible(seamMode && !blue);
  TabControl3->setVisible(curveMode);
  PanelScroll->setVisible(!curveMode);
  PanelNum->setVisible(!curveMode);
  // The range comes before the value, since a scroll bar clamps its value to the range it has at
  // that moment.
  PanelScroll->setRange(FitWin.PanelScroll.Min, FitWin.PanelScroll.Max);
  PanelScroll->setValue(FitWin.PanelScroll.Position);
  PanelScroll->setEnabled(FitWin.PanelScroll.Enabled);
  PanelNum->setText(platform::ToQString(FitWin.PanelNum));
  PanelNum->setStyleSheet(FitWin.PanelNumBlue ? "color: blue" : "");
  ShowAllCheck->setVisible(FitWin.ShowAllVisible);
  ShowAllCheck->setChecked(st.showAllChecked);
  moveallCheck->setVisible(!seamMode);
  moveallCheck->setText(curveMode ? "scale" : "move-All");
  moveallCheck->setChecked(FitWin.moveAllChecked);
  TypeButton->setVisible(curveMode || (panelMode && !IsMark(c)));
  Add->setVisible(!seamMode);
  Cut->setVisible(!seamMode);
  Options->setVisible(seamMode && !blue);
  nick->setVisible(seamMode && !blue);
  for (QPushButton* b : {Group, Angle, TextButton})
    b->setVisible(panelMode && !IsMark(c));
  bool internal = c && !c->isOutline;
  penStyle->setVisible(panelMode && internal);
  // Styles above 2 are shown as the last entry. Setting the index from code does not raise
  // activated, so PenStyleChange is not called by this.
  if (c) penStyle->setCurrentIndex(c->penStyle > 2 ? 2 : c->penStyle);
  // A tangent needs something to be tangent to: the curve must be part of the outline or have a
  // neighbour at the selected end. A curve without a point array does not qualify.
  bool joined = c && HasPointArray(c) &&
                (c->isOutline || NeighbourAt(const_cast<Curve*>(c), st.atStart) != nullptr);
  bool lineWithPoints =
      c && (c->curveType == LineCurveType || c->curveType == BSplineCurveType) && c->line.count > 2;
  tangentStyle->setVisible(panelMode && lineWithPoints && joined);
  if (c) {
    bool tan = st.atStart ? c->tangentAtStart() : c->tangentAtEnd();
    bool right = st.atStart ? c->rightAngleAtStart() : c->rightAngleAtEnd();
    // When both flags are set, tangent wins over right angle.
    tangentStyle->setCurrentIndex(tan ? 1 : right ? 2 : 0);
  }
  // A radius makes sense for a circle or cross, and for a spline of exactly three points.
  bool showR =
      panelMode && (IsMark(c) || (c && c->curveType == SplineCurveType && c->spline.count == 3));
  LabelR->setVisible(showR);
  EditR->setVisible(showR);
  L->setVisible(panelMode && !IsMark(c));
  EditL->setVisible(panelMode && !IsMark(c));
  L->setChecked(st.lengthCheck);
  EditL->setEnabled(st.lengthCheck);
  inCheck->setChecked(st.innerCheck);
  EditIn->setEnabled(st.innerCheck);
  // isVisibleTo asks whether the box would show if the form did. Plain isVisible would be false
  // during the ShowControls call that comes before the window opens.
  bool lengthButtons =
      L->isVisibleTo(this) && st.lengthCheck && c && NeighbourAt(const_cast<Curve*>(c), st.atStart);
  lengthSameDir->setVisible(lengthButtons && st.lengthSameDir);
  lengthNotSameDir->setVisible(lengthButtons && !st.lengthSameDir);
  instructions->setVisible(panelMode);
  instructions->setPlainText(platform::ToQString(FitWin.instructions));
  Panel2->setVisible(FitWin.addToolbarOpen);
  for (int i = 0; i < AddToolCount; ++i) {
    ToolButton(i)->setVisible(FitWin.toolButtonsShown);
    ToolButton(i)->setChecked(i == FitWin.addTool);
  }
  {
    // The add tools share three edits. A tool with two parameters shows the first two, and the
    // first label changes with the tool.
    int n = AddToolParameterCount(FitWin.addTool);
    Label8->setText(AddToolFirstLabel(FitWin.addTool));
    QLabel* labels[3] = {Label8, Label9, Label10};
    QLineEdit* edits[3] = {EditAdd1, EditAdd2, EditAdd3};
    for (int i = 0; i < 3; ++i) {
      labels[i]->setVisible(i < n);
      edits[i]->setVisible(i < n);
    }
  }
  Panel1->setVisible(FitWin.zoomPanelOpen);
  viewplot->setChecked(st.viewPlot);
  viewplotback->setChecked(st.viewPlotBack);
  // Tab stops and menus are off while a click is awaited in the drawing area.
  for (int id = 1; id <= static_cast<int>(FitEditId::EditAdd3); ++id)
    if (QLineEdit* e = EditOf(id))
      e->setFocusPolicy(FitWin.editTabStops ? Qt::StrongFocus : Qt::ClickFocus);
  for (QMenu* m : {WindowMenu, ViewMenu, EditMenu, GroupingMenu, PrintMenu})
    m->menuAction()->setEnabled(FitWin.menusEnabled);
  Yorv1->menuAction()->setVisible(DebugOn());
  Yorv1->menuAction()->setEnabled(FitWin.menusEnabled);
  for (int i = 0; i < 5; ++i)
    StatusPanels[i]->setText(platform::ToQString(FitWin.status[i]));
  syncing_ = false;
  // This has to follow the visibility settings above, because SyncPanelEdits writes nothing while
  // its group is hidden.
  SyncPanelEdits(true);
  SyncSeamEdits(true);
  SyncCurveEdits(true);
  SyncAddParameters(true);
  if (FitWin.focusRequest != FitEditId::None) {
    QLineEdit* e = EditOf(static_cast<int>(FitWin.focusRequest));
    // The request is used up even when the edit turns out to be hidden, so an old request cannot
    // move the focus later.
    FitWin.focusRequest = FitEditId::None;
    if (e && e->isVisibleTo(this)) {
      e->setFocus();
      e->selectAll();
    }
  }
  Shape1->update();
}

// Turns a FitEditId into its widget, or null for None and unknown numbers. The loops over the
// edits run from 1 to EditAdd3, so a new id must be placed before EditAdd3 in the enum to be
// reached by them.
QLineEdit* Tfitshap::EditOf(int id) const {
  switch (static_cast<FitEditId>(id)) {
  case FitEditId::EditX:
    return EditX;
  case FitEditId::EditY:
    return EditY;
  case FitEditId::EditR:
    return EditR;
  case FitEditId::EditL:
    return EditL;
  case FitEditId::EditOut:
    return EditOut;
  case FitEditId::EditIn:
    return EditIn;
  case FitEditId::EditH:
    return EditH;
  case FitEditId::EditV:
    return EditV;
  case FitEditId::EditAdd1:
    return EditAdd1;
  case FitEditId::EditAdd2:
    return EditAdd2;
  case FitEditId::EditAdd3:
    return EditAdd3;
  default:
    return nullptr;
  }
}

// The order repeats that of the constructor's table. Numbers out of range are clamped: -1 gives
// the cross button and anything past the last tool the slot button.
QPushButton* Tfitshap::ToolButton(int tool) const {
  QPushButton* const buttons[AddToolCount] = {crossButton,   circleButton,   LineButton,
                                              cornerButton,  bsplineButton,  AddTextButton,
                                              AddRectButton, AddAngleButton, AddSlotButton};
  return buttons[std::clamp(tool, 0, AddToolCount - 1)];
}

// Returns false only for an invalid number. With the toolbar closed, or when asked to read while
// ShowControls is at work, there is nothing to do and the answer is true.
bool Tfitshap::SyncAddParameters(bool show) {
  if (!FitWin.addToolbarOpen) return true;
  if (syncing_ && !show) return true;
  ShapeEditorState& st = ShapeEditor;
  const int tool = FitWin.addTool;
  const int n = AddToolParameterCount(tool);
  // The first edit stands for a radius with the circle and slot tools and for a width with the
  // others.
  double* values[3] = {tool == AddCircleTool || tool == AddSlotTool ? &st.addRadius : &st.addWidth,
                       &st.addHeight, &st.addThickness};
  QLineEdit* edits[3] = {EditAdd1, EditAdd2, EditAdd3};
  for (int i = 0; i < n; ++i) {
    double lo, hi, v = *values[i];
    AddToolParameterRange(tool, i, lo, hi);
    bool untouched = true, valid = true;
    SyncLengthEdit(this, edits[i], show, untouched, valid, v, 0, hi, lo);
    if (show) continue;
    // Stops at the first invalid number. Parameters before it have already been stored by then,
    // those after it are not read.
    if (!valid) return false;
    if (!untouched) fit::SetAddParameter(i, v);
  }
  return true;
}

// Shows or takes over the position, length and radius of the current curve. Reading applies at
// most one change per call, in the order position, length, radius, and then rewrites all the
// edits, because one change alters the other numbers and the values fetched at the top no longer
// hold. An invalid number is replaced by the present value and gives false.
bool Tfitshap::SyncPanelEdits(bool show) {
  ShapeEditorState& st = ShapeEditor;
  if (st.mode != PanelEditMode || !st.curve || !TabControl1->isVisibleTo(this)) return true;
  if (syncing_ && !show) return true;
  Curve* c = st.curve;
  bool mark = IsMark(c);
  // A mark is handled by its start point whichever end is selected; other curves use the selected
  // end.
  Point2D p = mark || st.atStart ? c->startPoint : c->endPoint;
  double x = p.x;
  // With the axes turned over, y counts from the panel's reference height: at a height of 1000 a
  // point at 300 is shown as 700. Typing 650 is converted back to 350 before the point is moved.
  double y = ShapeUpsideDownAxes.get() ? st.panel->heightRef - p.y : p.y;
  double len = Distance2D(c->startPoint, c->endPoint);
  double r = c->curveType == CircleCurveType  ? c->radius()
             : c->curveType == CrossCurveType ? c->outerSeam()
                                              : std::fabs(ArcSideRadius(c));
  double rMin = 1, rMax = c->curveType == CircleCurveType ? 20000 : 5000;
  if (c->curveType == SplineCurveType) {
    // An arc through both ends cannot have a radius below half their distance, so a chord of 80
    // allows 40 at the least. The high upper limit leaves room for nearly flat arcs.
    rMin = len / 2;
    rMax = 100000000;
  }
  bool untouched = true, valid = true;
  if (show) {
    SyncLengthEdit(this, EditX, true, untouched, valid, x, 0, 100000, -100000);
    SyncLengthEdit(this, EditY, true, untouched, valid, y, 0, 100000, -100000);
    SyncLengthEdit(this, EditL, true, untouched, valid, len, 0, 100000, 0.1);
    SyncLengthEdit(this, EditR, true, untouched, valid, r, 0, rMax, rMin);
    return true;
  }
  SyncLengthEdit(this, EditX, false, untouched, valid, x, 0, 100000, -100000);
  // Y is read only when X was left alone. Otherwise y keeps the point's present value, and both go
  // to SetPointXY together.
  if (untouched && valid)
    SyncLengthEdit(this, EditY, false, untouched, valid, y, 0, 100000, -100000);
  if (!valid) {
    SyncPanelEdits(true);
    return false;
  }
  if (!untouched) {
    double yPanel = ShapeUpsideDownAxes.get() ? st.panel->heightRef - y : y;
    SetPointXY({x, yPanel}, FitWin.moveAllChecked);
    SyncPanelEdits(true);
    return true;
  }
  // The length counts only while its box is ticked; a disabled edit merely displays the value.
  if (EditL->isVisibleTo(this) && EditL->isEnabled()) {
    SyncLengthEdit(this, EditL, false, untouched, valid, len, 0, 100000, 0.1);
    if (!valid) {
      SyncPanelEdits(true);
      return false;
    }
    if (!untouched) {
      SetSideLength(len);
      SyncPanelEdits(true);
      return true;
    }
  }
  if (EditR->isVisibleTo(this)) {
    SyncLengthEdit(this, EditR, false, untouched, valid, r, 0, rMax, rMin);
    if (!valid) {
      SyncPanelEdits(true);
      return false;
    }
    if (!untouched) {
      SetRadiusValue(r, FitWin.moveAllChecked);
      SyncPanelEdits(true);
    }
  }
  return true;
}

// Shows or takes over the seam widths of the current curve. The outer width must lie between 0 and
// 1000, while the inner one may also be negative. A change of the outer width is applied alone,
// and the inner one is not read in that call. An invalid number gives false and stays in the edit.
bool Tfitshap::SyncSeamEdits(bool show) {
  ShapeEditorState& st = ShapeEditor;
  if (st.mode != SeamEditMode || !st.curve) return true;
  if (syncing_ && !show) return true;
  double out = st.curve->outerSeam(), in = st.curve->innerSeam();
  bool untouched = true, valid = true;
  if (show) {
    SyncLengthEdit(this, EditOut, true, untouched, valid, out, 0, 1000, 0);
    SyncLengthEdit(this, EditIn, true, untouched, valid, in, 0, 1000, -1000);
    return true;
  }
  SyncLengthEdit(this, EditOut, false, untouched, valid, out, 0, 1000, 0);
  if (!valid) return false;
  if (!untouched) {
    SetSeamWidth(true, out);
    return true;
  }
  // Without the tick at "in" this edit is for display only, so it is not read.
  if (!EditIn->isEnabled()) return true;
  SyncLengthEdit(this, EditIn, false, untouched, valid, in, 0, 1000, -1000);
  if (!valid) return false;
  if (!untouched) SetSeamWidth(false, in);
  return true;
}

// Shows or takes over the selected point of the current curve in the chosen coordinate system. As
// in panel mode, one change is applied per call and the edits are then rewritten. The result also
// tells whether SetCurvePointValue accepted the number, so OkClick keeps the window open when it
// did not.
bool Tfitshap::SyncCurveEdits(bool show) {
  ShapeEditorState& st = ShapeEditor;
  if (st.mode != CurveEditMode || !st.curve) return true;
  if (syncing_ && !show) return true;
  double h, v;
  CurvePointValues(h, v);
  int system = ShapeCoordinateSystem.get();
  double chord = Distance2D(st.curve->startPoint, st.curve->endPoint);
  bool untouched = true, valid = true;
  auto sync = [&](QLineEdit* e, bool s, double& value, bool isH) {
    // In the local system the values are handled as fractions of the chord, with limits of 1 to 99
    // and -100 to 100. The other systems use lengths, and the triangular one allows none below
    // zero.
    if (system == 1) {
      if (isH)
        SyncFractionEdit(this, e, s, untouched, valid, value, chord, 99, 1);
      else
        SyncFractionEdit(this, e, s, untouched, valid, value, chord, 100, -100);
    } else {
      SyncLengthEdit(this, e, s, untouched, valid, value, 0, 100000, system == 2 ? 0 : -100000);
    }
  };
  const PointArrayHeader* a = CurvePoints(st.curve);
  // Points count from 1. On a curve of four points, 1 and 4 are its ends and cannot be edited
  // here, which leaves 2 and 3. The labels still show the values of an end point.
  bool endPoint = a && (st.pointIndex <= 1 || st.pointIndex >= a->count);
  EditH->setVisible(!endPoint);
  EditV->setVisible(!endPoint);
  Label5->setText(QString::number(h, 'f', 3));
  Label7->setText(QString::number(v, 'f', 3));
  if (show) {
    sync(EditH, true, h, true);
    sync(EditV, true, v, false);
    return true;
  }
  if (endPoint) return true;
  // In curve mode this is the box labelled "scale".
  bool scale = moveallCheck->isChecked() && moveallCheck->isEnabled();
  sync(EditH, false, h, true);
  if (!valid) return false;
  if (!untouched) {
    bool ok = SetCurvePointValue(true, h, scale);
    SyncCurveEdits(true);
    return ok;
  }
  sync(EditV, false, v, false);
  if (!valid) return false;
  if (!untouched) {
    bool ok = SetCurvePointValue(false, v, scale);
    SyncCurveEdits(true);
    return ok;
  }
  return true;
}

void Tfitshap::OkClick() {
  // Only the function for the current mode really reads anything, the other two answer true. If a
  // number is refused, the chain stops and the window stays open.
  if (SyncPanelEdits(false) && SyncSeamEdits(false) && SyncCurveEdits(false)) SetModalResult(mrOk);
}

void Tfitshap::CancelClicked() {
  // CancelClick may decide that the window stays open. The controls are refreshed either way,
  // since it may have changed the state.
  if (fit::CancelClick()) SetModalResult(mrCancel);
  ShowControls();
}

// One dialog is kept for the whole run, so its printer object with the chosen settings is still
// there the next time.
ThpPrintDia& ShapePrintDialog() {
  static ThpPrintDia* dialog = new ThpPrintDia;
  return *dialog;
}

void Tfitshap::PrintItemClick() {
  ThpPrintDia* dialog = &ShapePrintDialog();
  if (ShapeEditor.mode == CurveEditMode) return;
  ShapeEditor.painting = false;
  bool go = dialog->Execute();
  ShapeEditor.painting = true;
  if (!go) return;
  QPainter painter;
  if (!painter.begin(&dialog->printer)) return;
  QRect page = dialog->printer.pageLayout().paintRectPixels(dialog->printer.resolution());
  // The drawing is made at screen resolution and scaled onto the page.
  const double factor = dialog->printer.resolution() / 96.0;
  int w = std::max(1, static_cast<int>(page.width() / factor));
  int h = std::max(1, static_cast<int>(page.height() / factor));
  platform::Canvas canvas(w, h);
  fit::PrintPanelOn(canvas, {0, 0, w, h});
  painter.drawImage(QRect(0, 0, page.width(), page.height()), platform::CanvasImage(canvas));
  painter.end();
  ShowControls();
}

// Enter takes over what was typed without closing the window. The results are not looked at:
// ShowControls writes the valid values back over any number that was refused.
void Tfitshap::DefaultClick() {
  SyncAddParameters(false);
  SyncPanelEdits(false);
  SyncSeamEdits(false);
  SyncCurveEdits(false);
  ShowControls();
}

// Turns a Qt key into the logic's own and returns true when it was used up. Other keys return
// false at once, so digits and letters reach the focused edit. Up, Down and Enter are dealt with
// here and do not go through FormKeyDown.
bool Tfitshap::HandleKey(QKeyEvent* e) {
  if (!isVisible()) return false;
  ShapeKey key = ShapeKey::Other;
  switch (e->key()) {
  case Qt::Key_F9:
    key = ShapeKey::F9;
    break;
  case Qt::Key_Delete:
    key = ShapeKey::Delete;
    break;
  case Qt::Key_Control:
    key = ShapeKey::Ctrl;
    break;
  case Qt::Key_Escape:
    key = ShapeKey::Escape;
    break;
  case Qt::Key_PageUp:
    key = ShapeKey::PageUp;
    break;
  case Qt::Key_PageDown:
    key = ShapeKey::PageDown;
    break;
  case Qt::Key_Left:
    key = ShapeKey::Left;
    break;
  case Qt::Key_Right:
    key = ShapeKey::Right;
    break;
  case Qt::Key_Up:
  case Qt::Key_Down: {
    // Between the edits of the group on show, wrapping.
    QWidget* group = FitWin.addToolbarOpen               ? Panel2
                     : ShapeEditor.mode == SeamEditMode  ? TabControl2
                     : ShapeEditor.mode == CurveEditMode ? TabControl3
                                                         : TabControl1;
    int k = e->key();
    ArrowKeyToEdit(this, group, k);
    return true;
  }
  case Qt::Key_Return:
  case Qt::Key_Enter:
    Default->click();
    return true;
  default:
    return false;
  }
  if (key == ShapeKey::Left || key == ShapeKey::Right) {
    // A number typed for the current selection is applied before the arrow key is acted on.
    SyncPanelEdits(false);
    SyncSeamEdits(false);
    SyncCurveEdits(false);
  }
  bool used = fit::FormKeyDown(key, ShiftOf(e->modifiers()));
  ShowControls();
  return used;
}

// Sees the children's events first. A key used here is stopped and never reaches the focused
// widget. A focus change is only noted, so that the logic can later give the focus back to the
// edit used last, and then goes its normal way.
bool Tfitshap::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event))) return true;
  if (event->type() == QEvent::FocusIn)
    for (int id = 1; id <= static_cast<int>(FitEditId::EditAdd3); ++id)
      if (watched == EditOf(id)) fit::NoteFocusedEdit(static_cast<FitEditId>(id));
  return platform::Form::eventFilter(watched, event);
}

// For keys that arrive at the form itself, as the event filter is installed on its children only.
void Tfitshap::keyPressEvent(QKeyEvent* event) {
  if (HandleKey(event)) return;
  platform::Form::keyPressEvent(event);
}

// Created on first use, which must come after the QApplication exists, and kept until the program
// ends. Its widgets and canvas therefore survive between two openings of the window.
Tfitshap& fitshap() {
  static Tfitshap* form = new Tfitshap;
  return *form;
}

// Prepares the kept form for another showing and blocks until it is closed. The controls are
// filled in before the window appears, so it never opens with the previous panel's values.
int RunShapingWindow() {
  Tfitshap& f = fitshap();
  f.BindEditor();
  f.placed = 0;
  SetDialogFont(&f);
  f.ShowControls();
  int result = f.ShowModal();
  f.hide();
  return result;
}

// ---- The radius dialog

TRadiusDia::TRadiusDia() {
  setWindowTitle("radius corner");
  auto* all = new QGridLayout(this);
  RadioGroup1 = new QGroupBox(this);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* kinds = new QHBoxLayout(RadioGroup1); // three columns
  kindGroup = new QButtonGroup(this);
  const char* kindCaptions[3] = {"chamfer", "arc", "b-spline"};
  for (int k = 0; k < 3; ++k) {
    auto* b = new QRadioButton(kindCaptions[k], RadioGroup1);
    kinds->addWidget(b);
    // The id is the position in the captions and comes back from Kind as the corner's kind, so the
    // order of the captions has to agree with constants such as CornerChamfer.
    kindGroup->addButton(b, k);
  }
  // The chamfer's measures lie on top of the arc's: one group shows at a time.
  auto* measures = new QStackedLayout;
  const char* arcCaptions[3] = {"radius", "tangent distance", "depth"};
  const char* chamferCaptions[3] = {"length", "tangent distance", "depth"};
  for (int g = 0; g < 2; ++g) {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    measureGroup[g] = new QButtonGroup(this);
    for (int m = 0; m < 3; ++m) {
      auto* b = new QPushButton(g == 0 ? arcCaptions[m] : chamferCaptions[m], page);
      // Names run from 1 and the array from 0 across both groups: the chamfer's depth, with g = 1
      // and m = 2, is SpeedButton6 and is stored at index 5.
      b->setObjectName(QString("SpeedButton%1").arg(g * 3 + m + 1));
      b->setCheckable(true);
      row->addWidget(b);
      measureGroup[g]->addButton(b, m);
      SpeedButton[g * 3 + m] = b;
    }
    measurePage[g] = page;
    measures->addWidget(page);
  }
  measureStack = measures;
  size = new QLineEdit(this);
  size->setObjectName("Edit1");
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  Delete = AddButton("Delete", mrNone);
  all->addWidget(RadioGroup1, 0, 0, 1, 3);
  all->addLayout(measures, 1, 0, 1, 3);
  all->addWidget(size, 2, 0);
  all->addWidget(Label1, 2, 1, 1, 2);
  all->addWidget(OK, 3, 0);
  all->addWidget(Cancel, 3, 1);
  all->addWidget(Delete, 3, 2);
}

// Qt gives -1 when no button of a group is pressed; that counts as the first kind, and likewise as
// the first measure in Measure.
int TRadiusDia::Kind() const {
  int k = kindGroup->checkedId();
  return k < 0 ? 0 : k;
}

int TRadiusDia::Measure() const {
  // Arc and b-spline share the first group of measures, the chamfer has the second. The pressed
  // button is looked up in the group of the chosen kind, since each group remembers its own.
  int m = measureGroup[Kind() == CornerChamfer ? 1 : 0]->checkedId();
  return m < 0 ? 0 : m;
}

// Both arguments must lie between 0 and 2, because the button groups have no buttons for other
// ids. ShowRadiusDialog makes sure of that before it calls.
void TRadiusDia::ShowKind(int kind, int measure) {
  int g = kind == CornerChamfer ? 1 : 0;
  kindGroup->button(kind)->setChecked(true);
  measureGroup[g]->button(measure)->setChecked(true);
  measureStack->setCurrentWidget(measurePage[g]);
  measurePage[g]->setVisible(true);
  measurePage[1 - g]->setVisible(false);
}

TRadiusDia& RadiusDia() {
  static TRadiusDia* form = new TRadiusDia;
  return *form;
}

// Asks for a corner's kind, measure and size. The request is changed only when this returns true,
// which covers Delete as well as OK, so callers have to look at deletePressed too. A kind or
// measure out of range starts as the first one.
bool ShowRadiusDialog(RadiusDialogRequest& r) {
  TRadiusDia& d = RadiusDia();
  int kind = r.kind >= 0 && r.kind <= 2 ? r.kind : 0;
  int measure = r.measure >= 0 && r.measure <= 2 ? r.measure : 0;
  d.ShowKind(kind, measure);
  d.Delete->setVisible(r.withDelete);
  double value = r.size;
  bool untouched = true, valid = true;
  SyncLengthEdit(&d, d.size, true, untouched, valid, value, 0, 1000000, 0.1);
  // The largest possible size depends on the kind and the measure, so it is worked out again
  // whenever either is changed, and the focus goes back to the size.
  auto showLargest = [&d, &r] {
    std::string text;
    LengthToStr(LengthUnit.get(), Decimals.get(), 0, LargestCornerSize(r, d.Kind(), d.Measure()),
                text);
    d.Label1->setText(platform::ToQString(text));
    d.size->setFocus();
  };
  showLargest();
  // A new kind shows its own measures with the same one pressed.
  QObject::connect(d.kindGroup, &QButtonGroup::idClicked, &d, [&d, showLargest](int k) {
    // The pressed measure has to be read before ShowKind changes the page. Going from chamfer to
    // arc with "depth" pressed thus keeps "depth". The idClicked signal comes from the user's
    // clicks only, so ShowKind does not set it off again.
    int shownGroup = d.measureStack->currentIndex();
    int m = d.measureGroup[shownGroup]->checkedId();
    d.ShowKind(k, m < 0 ? 0 : m);
    showLargest();
  });
  for (QButtonGroup* g : d.measureGroup)
    QObject::connect(g, &QButtonGroup::idClicked, &d, [showLargest](int) { showLargest(); });
  bool deletePressed = false;
  QObject::connect(d.OK, &QPushButton::clicked, &d, [&] {
    bool u = true, v = true;
    SyncLengthEdit(&d, d.size, false, u, v, value, 0, 1000000, 0.1);
    // A number typed but not read yet is taken over first; the second OK closes.
    if (v && u) d.SetModalResult(mrOk);
  });
  QObject::connect(d.Delete, &QPushButton::clicked, &d, [&] {
    // Delete closes with the same result as OK; this flag tells them apart.
    deletePressed = true;
    d.SetModalResult(mrOk);
  });
  QObject::connect(d.Cancel, &QPushButton::clicked, &d, [&] {
    bool u = true, v = true;
    double ignored = value;
    SyncLengthEdit(&d, d.size, false, u, v, ignored, 0, 1000000, 0.1);
    d.SetModalResult(mrCancel);
  });
  SetDialogFont(&d);
  int result = d.ShowModal();
  // The handlers refer to this call's local variables and to the request, while the dialog is kept
  // for the next call. They are removed on every way out, before the result is looked at, or a
  // later click would run them on variables that no longer exist.
  QObject::disconnect(d.kindGroup, nullptr, &d, nullptr);
  for (QButtonGroup* g : d.measureGroup)
    QObject::disconnect(g, nullptr, &d, nullptr);
  QObject::disconnect(d.OK, nullptr, &d, nullptr);
  QObject::disconnect(d.Delete, nullptr, &d, nullptr);
  QObject::disconnect(d.Cancel, nullptr, &d, nullptr);
  if (result != mrOk) return false;
  r.kind = d.Kind();
  r.measure = d.Measure();
  r.size = value;
  r.deletePressed = deletePressed;
  return true;
}
