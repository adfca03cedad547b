/*
 * Builds the Qt controls around the drawing area and turns their signals into calls on the Fibre
 * functions, which work on the shared FibreWindow state and the Membranes records. The traffic
 * then runs back: most handlers end in RefreshList, which rewrites the controls from those records
 * and finishes with Redraw, while handlers that leave the list alone call Redraw directly. Redraw
 * renders into the canvas of the drawing widget, and the widget's paint event copies that canvas
 * to the screen. RunFibreWindow sets the order: canvas and rectangle first, then StartFibreWindow,
 * the first refresh and the modal loop. Edits travel the other way through Edit1Exit, which stays
 * quiet while RefreshList is filling them.
 */
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <string>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "design/DesignView.h"
#include "design/fibre/FibreDialog.h"
#include "design/fibre/FibreDialogForms.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"

namespace {

// The edits show plain numbers.
constexpr int PlainNumber = 8;

// Climbs the parent chain because layouts and containers may sit between the drawing widget and
// the form. It gives null when no form is found, so callers test the result before redrawing.
TfibreDia* Owner(QWidget* shape) {
  for (QWidget* w = shape->parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TfibreDia*>(w)) return f;
  return nullptr;
}

// The cast drops the fraction toward zero, so a pointer at (12.9, 7.2) becomes (12, 7).
IntPoint At(const QPointF& p) {
  return {static_cast<int>(p.x()), static_cast<int>(p.y())};
}

QAction* Item(QMenu* menu, const char* caption, const char* name) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  return a;
}

// Auto-default is turned off so that Enter is left to the one button the constructor makes the
// default, instead of pressing whichever of these has the focus.
QPushButton* Button(QWidget* parent, const char* caption, const char* name) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

} // namespace

// ---- Shape1

TfibreShape::TfibreShape(QWidget* parent) : QWidget(parent) {
  setMinimumSize(300, 200);
  // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent also
  // has to see the bare pointer.
  setMouseTracking(true);
}

// Only copies the finished bitmap. A change in the data shows up after Redraw has drawn the canvas
// again, not through update() alone.
void TfibreShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

// A press that picks no node leaves the picture as it is, so the redraw is tied to the result.
void TfibreShape::mousePressEvent(QMouseEvent* e) {
  if (FibreMouseDown(At(e->position()))) {
    if (TfibreDia* f = Owner(this)) f->Redraw();
  }
}

// Nodes are normally switched on by enterEvent; this covers a move that arrives while they are
// still off, and redraws once for that change rather than on each move.
void TfibreShape::mouseMoveEvent(QMouseEvent* e) {
  if (!FibreWindow.nodesVisible) {
    FibreWindow.nodesVisible = true;
    if (TfibreDia* f = Owner(this)) f->Redraw();
  }
  FibreMouseMove(At(e->position()));
}

void TfibreShape::mouseReleaseEvent(QMouseEvent* e) {
  FibreMouseUp(At(e->position()));
  // The cross cursor set by the Zoom command stays until the zoom mode is back at 0, so a release
  // that leaves the mode running does not drop it.
  if (FibreWindow.zoomMode == 0) unsetCursor();
  if (TfibreDia* f = Owner(this)) f->Redraw();
}

void TfibreShape::wheelEvent(QWheelEvent* e) {
  FibreWheel(At(e->position()), e->angleDelta().y() > 0);
}

void TfibreShape::enterEvent(QEnterEvent*) {
  FibreWindow.nodesVisible = true;
  if (TfibreDia* f = Owner(this)) f->Redraw();
}

void TfibreShape::leaveEvent(QEvent*) {
  FibreWindow.nodesVisible = false;
  if (TfibreDia* f = Owner(this)) f->Redraw();
}

void TfibreShape::resizeEvent(QResizeEvent*) {
  if (TfibreDia* f = Owner(this)) f->Shape1Resize();
}

// ---- TfibreDia

TfibreDia::TfibreDia() {
  setObjectName("fibreDia");
  setWindowTitle("Membrane");
  resize(1000, 650);
  auto* layout = new QHBoxLayout(this);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  QMenu* file = MainMenu1->addMenu("File");
  New1 = Item(file, "New", "New1");
  Open1 = Item(file, "Open", "Open1");
  Save1 = Item(file, "Save", "Save1");
  SaveAs1 = Item(file, "Save As", "SaveAs1");
  Add1 = MainMenu1->addMenu("Add");
  Add1->setObjectName("Add1");
  Luff1 = Item(Add1, "Luff", "Luff1");
  Foot1 = Item(Add1, "Foot", "Foot1");
  Leech1 = Item(Add1, "Leech", "Leech1");
  Batten1 = Item(Add1, "Batten", "Batten1");
  Reef1 = Item(Add1, "Reef", "Reef1");
  Other1 = Item(Add1, "Other", "Other1");
  QMenu* view = MainMenu1->addMenu("View");
  Zoom1 = Item(view, "Zoom", "Zoom1");
  connect(New1, &QAction::triggered, this, [this] {
    FibreFileNew();
    RefreshList();
  });
  connect(Open1, &QAction::triggered, this, [this] {
    FibreFileOpen();
    RefreshList();
  });
  connect(Save1, &QAction::triggered, this, [this] {
    FibreFileSave();
    RefreshList();
  });
  connect(SaveAs1, &QAction::triggered, this, [this] {
    FibreFileSaveAs();
    RefreshList();
  });
  connect(Add1, &QMenu::aboutToShow, this, [this] { Add1Click(); });
  connect(Luff1, &QAction::triggered, this, [] { FibreAddMembrane(MembraneLuff); });
  connect(Foot1, &QAction::triggered, this, [] { FibreAddMembrane(MembraneFoot); });
  connect(Leech1, &QAction::triggered, this, [] { FibreAddMembrane(MembraneLeech); });
  // Arms the zoom only: mode 1 waits for the first corner, and the mouse handlers carry it on from
  // there.
  connect(Zoom1, &QAction::triggered, this, [this] {
    FibreWindow.zoomMode = 1;
    Shape1->setCursor(Qt::CrossCursor);
  });

  auto* left = new QVBoxLayout;
  auto* heads = new QHBoxLayout;
  for (const char* h : {"Show", "Paths", "L"})
    heads->addWidget(new QLabel(h, this));
  left->addLayout(heads);
  ScrollBox1 = new QScrollArea(this);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setFixedWidth(300);
  list = new QWidget;
  list->resize(280, 200);
  ScrollBox1->setWidget(list);
  left->addWidget(ScrollBox1, 1);
  // Creates the check boxes and menu buttons for the full capacity once; RefreshList later shows
  // those in use. Object names count from 1, but mems[i] and bs[i] share the 0-based index of
  // Membranes.membranes[i], hence n - 1 in the handlers.
  for (int n = 1; n <= MaxMembranes; ++n) {
    auto* box = new QCheckBox(list);
    box->setObjectName(QString("mem%1").arg(n));
    // The clicked signal comes from the user, not from setChecked, so RefreshList can set the
    // boxes without setting off these handlers again.
    connect(box, &QCheckBox::clicked, this, [this, n] { mem1MouseUp(n - 1); });
    mems.push_back(box);
    QPushButton* b = Button(list, "...", QString("B%1").arg(n).toUtf8().constData());
    b->setFixedWidth(30);
    connect(b, &QPushButton::clicked, this, [this, n] { B1MouseUp(n - 1); });
    bs.push_back(b);
  }
  auto* checks = new QHBoxLayout;
  Q = new QCheckBox("Q", this);
  Q->setObjectName("Q");
  clip = new QCheckBox("clip", this);
  clip->setObjectName("clip");
  Multiple = new QCheckBox("multiple", this);
  Multiple->setObjectName("Multiple");
  checks->addWidget(Q);
  checks->addWidget(clip);
  checks->addWidget(Multiple);
  left->addLayout(checks);
  connect(Q, &QCheckBox::clicked, this, [this] {
    FibreWindow.showE3 = Q->isChecked();
    RefreshList();
  });
  connect(clip, &QCheckBox::clicked, this, [this] {
    FibreWindow.clip = clip->isChecked();
    Redraw();
  });
  connect(Multiple, &QCheckBox::clicked, this, [this] {
    FibreMultipleClicked(Multiple->isChecked());
    RefreshList();
  });
  auto* buttons = new QHBoxLayout;
  Showall = Button(this, "Show All", "Showall");
  HideAll = Button(this, "Hide All", "HideAll");
  FitSail = Button(this, "Fit Sail", "FitSail");
  FitNodes = Button(this, "Fit Nodes", "FitNodes");
  OK = Button(this, "OK", "OK");
  for (QPushButton* b : {Showall, HideAll, FitSail, FitNodes, OK})
    buttons->addWidget(b);
  left->addLayout(buttons);
  connect(Showall, &QPushButton::clicked, this, [this] {
    FibreShowAll(true);
    RefreshList();
  });
  connect(HideAll, &QPushButton::clicked, this, [this] {
    FibreShowAll(false);
    RefreshList();
  });
  connect(FitSail, &QPushButton::clicked, this, [this] {
    FibreFitSail();
    Redraw();
  });
  connect(FitNodes, &QPushButton::clicked, this, [this] {
    FibreFitNodes();
    Redraw();
  });
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });
  // Enter presses this zero-sized button outside the visible area. It commits the edit that has
  // the focus and leaves the window open, since OK is not the default.
  Default = Button(this, "default", "Default");
  Default->setDefault(true);
  Default->move(-200, 0);
  Default->setFixedSize(0, 0);
  connect(Default, &QPushButton::clicked, this, [this] {
    if (auto* e = dynamic_cast<QLineEdit*>(focusWidget())) Edit1Exit(e);
  });
  layout->addLayout(left);

  MembraneMenu = new QMenu(this);
  MembraneMenu->setObjectName("MembraneMenu");
  Renamemembrane1 = Item(MembraneMenu, "Rename", "Renamemembrane1");
  Duplicate1 = Item(MembraneMenu, "Duplicate", "Duplicate1");
  Disablemembrane1 = Item(MembraneMenu, "Disable", "Disablemembrane1");
  Remove1 = Item(MembraneMenu, "Delete", "Remove1");
  AddControl1 = Item(MembraneMenu, "Add Node", "AddControl1");
  DeleteControl1 = Item(MembraneMenu, "Delete Node", "DeleteControl1");
  // Prefills the prompt with the present name and reports whether it was accepted; on false the
  // callers skip the command.
  auto ask = [](const std::string& present, std::string& name) {
    name = present;
    return AskString("name", 25, "", name);
  };
  connect(Renamemembrane1, &QAction::triggered, this, [this, ask] {
    // The selection starts at -1 and the record is indexed for its name before FibreRename is
    // called, so the range has to be checked here.
    if (FibreWindow.selectedMembrane < 0 || FibreWindow.selectedMembrane >= Membranes.count) return;
    std::string name;
    if (ask(Membranes.membranes[FibreWindow.selectedMembrane].name, name)) FibreRename(name);
    RefreshList();
  });
  connect(Duplicate1, &QAction::triggered, this, [this, ask] {
    // Asked before the prompt, so that no name is requested for a command that is not offered and
    // the record is not read without a selection.
    if (!CanDuplicateMembrane()) return;
    std::string name;
    if (ask(Membranes.membranes[FibreWindow.selectedMembrane].name, name)) FibreDuplicate(name);
    RefreshList();
  });
  connect(Disablemembrane1, &QAction::triggered, this, [this] {
    FibreToggleEnabled();
    RefreshList();
  });
  connect(Remove1, &QAction::triggered, this, [this] {
    FibreDelete();
    RefreshList();
  });
  // Nodes do not appear in the list, so a redraw is enough here.
  connect(AddControl1, &QAction::triggered, this, [this] {
    FibreAddNode();
    Redraw();
  });
  connect(DeleteControl1, &QAction::triggered, this, [this] {
    FibreDeleteNode();
    Redraw();
  });
  SubMembraneMenu = new QMenu(this);
  SubMembraneMenu->setObjectName("SubMembraneMenu");
  Duplicate2 = Item(SubMembraneMenu, "Insert", "Duplicate2");
  Remove2 = Item(SubMembraneMenu, "Remove", "Remove2");
  // Acts on the row that Button4MouseUp stored when it opened this menu.
  connect(Duplicate2, &QAction::triggered, this, [this] {
    FibreInsert(FibreWindow.selectedRow);
    RefreshList();
  });
  connect(Remove2, &QAction::triggered, this, [this] {
    FibreRemove(FibreWindow.selectedRow);
    RefreshList();
  });

  Shape1 = new TfibreShape(this);
  Shape1->setObjectName("Shape1");
  layout->addWidget(Shape1, 1);
  // These callbacks hold the form's address. They stay valid because FibreDiaForm never deletes
  // its form.
  FibreWindow.repaint = [this] { Redraw(); };
  FibreWindow.refresh = [this] { RefreshList(); };
}

// Takes a 1-based number and builds the missing rows up to it: with two rows built, Row(4) creates
// the third and fourth and returns rows[3]. Rows are kept and reused, never removed. Use the
// reference before asking for a further row, since growing the container may move its elements.
TfibreRow& TfibreDia::Row(int n) {
  while (static_cast<int>(rows.size()) < n) {
    const int k = static_cast<int>(rows.size()) + 1;
    const QString name = QString("Panel%1").arg(k);
    TfibreRow r;
    r.panel = new QWidget(list);
    r.panel->setObjectName(name);
    r.panel->resize(270, 26);
    r.label = new QLabel(r.panel);
    r.label->setObjectName(name + "L");
    r.label->setGeometry(0, 4, 20, 18);
    r.direction = new QToolButton(r.panel);
    r.direction->setObjectName(QString("SB%1").arg(k));
    r.direction->setGeometry(22, 2, 22, 22);
    r.on = new QCheckBox(r.panel);
    r.on->setObjectName(name + "C");
    r.on->setGeometry(48, 4, 20, 18);
    r.e1 = new QLineEdit(r.panel);
    r.e1->setObjectName(name + "e1");
    r.e1->setGeometry(72, 2, 50, 22);
    r.e2 = new QLineEdit(r.panel);
    r.e2->setObjectName(name + "e2");
    r.e2->setGeometry(126, 2, 45, 22);
    r.e3 = new QLineEdit(r.panel);
    r.e3->setObjectName(name + "e3");
    r.e3->setGeometry(175, 2, 45, 22);
    r.menu = Button(r.panel, "...", QString("bb%1").arg(k).toUtf8().constData());
    r.menu->setGeometry(226, 2, 30, 22);
    // k is captured by value, so each handler keeps the number of its own row and passes it on
    // 0-based.
    connect(r.on, &QCheckBox::clicked, this, [this, k] { CheckBox1MouseUp(k - 1); });
    connect(r.direction, &QToolButton::clicked, this, [this, k] { SpeedButton1MouseUp(k - 1); });
    connect(r.menu, &QPushButton::clicked, this, [this, k] { Button4MouseUp(k - 1); });
    QObject* exits = NewEditExitFilter(this, [this](QLineEdit* e) { Edit1Exit(e); });
    for (QLineEdit* e : {r.e1, r.e2, r.e3})
      e->installEventFilter(exits);
    rows.push_back(r);
  }
  return rows[static_cast<size_t>(n - 1)];
}

// Lays out the list from the records. A membrane's box sits at y, its rows start 22 below, and
// each row takes 30. With two rows shown, the first box is at 20, the rows at 42 and 72, and the
// next box at 115; with the membrane hidden, the next box would be at 55.
void TfibreDia::RefreshList() {
  // Makes Edit1Exit return at once, so focus changes caused by filling or hiding edits cannot
  // write half-updated values back to the records.
  refreshing_ = true;
  setWindowTitle(platform::ToQString(FibreWindow.caption));
  Multiple->setChecked(FibreWindow.multiple);
  clip->setChecked(FibreWindow.clip);
  Q->setChecked(FibreWindow.showE3);
  int y = 20;
  int row = 0;
  for (int i = 0; i < MaxMembranes; ++i) {
    const bool present = i < Membranes.count;
    mems[i]->setVisible(present);
    bs[i]->setVisible(present);
    if (!present) continue;
    const MembraneRec& m = Membranes.membranes[i];
    mems[i]->setText(platform::ToQString(m.name));
    mems[i]->setChecked(m.shown != 0);
    mems[i]->setEnabled(m.enabled != 0);
    mems[i]->move(8, y);
    bs[i]->move(240, y);
    int rowY = y + 22;
    y += 35;
    if (!m.shown) continue;
    for (int32_t k = 1; k <= m.subCount; ++k) {
      // The counter runs on across membranes, so row numbers follow the order of the shown
      // sub-membranes, which Edit1Exit relies on when it looks a row up in FibreRows().
      TfibreRow& r = Row(++row);
      const MembraneLine& line = m.lines[k];
      r.label->setText(QString::number(k));
      // The arrow points to the end that gets the spacing ratio.
      r.direction->setArrowType(line.direction ? Qt::RightArrow : Qt::LeftArrow);
      r.on->setChecked(line.on != 0);
      r.e1->setText(QString::number(line.e1));
      {
        // The block limits the one-decimal setting to these two edits. The values are local
        // copies, so the record itself is not handed to the calls; the limits are given as
        // maximum, then minimum.
        DecimalsFor one(1);
        bool untouched = true, valid = true;
        double e2 = line.e2, e3 = line.e3;
        SyncUnitEdit(this, r.e2, true, untouched, valid, e2, PlainNumber, 30, 1);
        SyncUnitEdit(this, r.e3, true, untouched, valid, e3, PlainNumber, 1, -1);
      }
      r.e1->setModified(false);
      // The edit is filled even when hidden, so Edit1Exit can read all three values whether or not
      // "Q" is on.
      r.e3->setVisible(FibreWindow.showE3);
      r.panel->move(8, rowY);
      r.panel->show();
      rowY += 30;
      y = rowY + 13;
    }
  }
  // Rows left over from a longer list are hidden for later use: with three rows needed and five
  // built, rows[3] and rows[4] disappear.
  for (size_t k = static_cast<size_t>(row); k < rows.size(); ++k)
    rows[k].panel->hide();
  list->resize(280, y + 20);
  bool offered[3];
  FibreAddKinds(offered);
  refreshing_ = false;
  Redraw();
}

// Does nothing until the window is open. The canvas follows the widget's size but is kept at 1 by
// 1 or more, and the drawing itself depends on the painting flag.
void TfibreDia::Redraw() {
  if (!FibreWindow.visible) return;
  Shape1->canvas.SetSize(std::max(Shape1->width(), 1), std::max(Shape1->height(), 1));
  if (FibreWindow.painting) DrawFibreWindow(Shape1->canvas);
  Shape1->update();
}

// The box has already changed when the click arrives, so isChecked() is the new state. The full
// refresh is needed because showing one membrane may hide others unless "multiple" is set.
void TfibreDia::mem1MouseUp(int membrane) {
  if (membrane < 0 || membrane >= static_cast<int>(mems.size())) return;
  FibreMembraneClicked(membrane, mems[membrane]->isChecked());
  RefreshList();
}

void TfibreDia::CheckBox1MouseUp(int row) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  FibreRowOn(row, rows[row].on->isChecked());
  RefreshList();
}

void TfibreDia::SpeedButton1MouseUp(int row) {
  FibreToggleDirection(row);
  RefreshList();
}

// Finds the row that owns the edit, reads its three edits over the record's present values and
// stores them together, so a change in one carries the other two along. With nothing changed, the
// record is not written.
void TfibreDia::Edit1Exit(QLineEdit* edit) {
  if (refreshing_ || !FibreWindow.visible) return;
  for (size_t n = 0; n < rows.size(); ++n) {
    TfibreRow& r = rows[n];
    if (edit != r.e1 && edit != r.e2 && edit != r.e3) continue;
    const std::vector<FibreRow> list = FibreRows();
    // Rows stay built after the list shrinks, so an edit may belong to a hidden row with no
    // sub-membrane behind it.
    if (n >= list.size()) return;
    const MembraneLine& line = Membranes.membranes[list[n].membrane].lines[list[n].sub];
    int32_t e1 = line.e1;
    double e2 = line.e2, e3 = line.e3;
    bool untouched = true, valid = true;
    // False reads from the edit, where RefreshList passes true to fill one. Limits again come as
    // maximum, then minimum: paths run from 0 to MaxMembranePaths.
    SyncIntegerEdit(this, r.e1, false, untouched, valid, e1, MaxMembranePaths, 0);
    {
      DecimalsFor one(1);
      SyncUnitEdit(this, r.e2, false, untouched, valid, e2, PlainNumber, 30, 1);
      SyncUnitEdit(this, r.e3, false, untouched, valid, e3, PlainNumber, 1, -1);
    }
    if (untouched) return;
    FibreSetRowValues(static_cast<int32_t>(n), e1, e2, e3);
    return;
  }
}

void TfibreDia::B1MouseUp(int membrane) {
  if (membrane < 0 || membrane >= Membranes.count) return;
  // Must be set before the Can... calls below, which take no membrane argument, and it must
  // outlast this method: popup() returns at once and the chosen action reads the selection later.
  FibreWindow.selectedMembrane = membrane;
  const bool enabled = Membranes.membranes[membrane].enabled != 0;
  Disablemembrane1->setText(enabled ? "Disable" : "Enable");
  Duplicate1->setEnabled(CanDuplicateMembrane());
  Disablemembrane1->setEnabled(CanDisableMembrane());
  Remove1->setEnabled(CanDeleteMembrane());
  AddControl1->setEnabled(CanAddNode());
  DeleteControl1->setEnabled(CanDeleteNode());
  MembraneMenu->popup(QCursor::pos());
}

// Stores the row because the menu opens without waiting, and the Insert and Remove actions run
// only after this method has returned.
void TfibreDia::Button4MouseUp(int row) {
  FibreWindow.selectedRow = row;
  Duplicate2->setEnabled(CanInsertSubMembrane(row));
  Remove2->setEnabled(CanRemoveSubMembrane(row));
  SubMembraneMenu->popup(QCursor::pos());
}

// Runs each time the menu is about to open, so the items match the membranes present at that
// moment. The array is indexed by the kind constants.
void TfibreDia::Add1Click() {
  bool offered[3];
  FibreAddKinds(offered);
  Leech1->setEnabled(offered[MembraneLeech]);
  Luff1->setEnabled(offered[MembraneLuff]);
  Foot1->setEnabled(offered[MembraneFoot]);
}

void TfibreDia::keyPressEvent(QKeyEvent* event) {
  // Ctrl while a zoom box is dragged centres the box on its first corner.
  if (event->key() == Qt::Key_Control && FibreWindow.zoomMode != 0) {
    // Each press flips the setting, so a second Ctrl goes back to corner-to-corner dragging. It
    // applies while waiting for the first corner as well as during the drag.
    CentredZoomBox = !CentredZoomBox;
    Redraw();
    return;
  }
  platform::Form::keyPressEvent(event);
}

void TfibreDia::OKClick() {
  // The marks are laid before the modal loop ends. RunFibreWindow therefore calls EndFibreWindow
  // only for a result other than OK, and the window is ended once either way.
  EndFibreWindow(true);
  SetModalResult(platform::mrOk);
}

void TfibreDia::Shape1Resize() {
  // Recorded even while the window is closed, so the rectangle is current when it opens; refitting
  // needs the open window's view and waits for that.
  FibreWindow.drawRect = {0, 0, Shape1->width(), Shape1->height()};
  if (!FibreWindow.visible) return;
  FibreRefit();
  Redraw();
}

// One form is built on first use and kept for the life of the program, so later openings reuse its
// controls and rows.
TfibreDia& FibreDiaForm() {
  static TfibreDia* form = new TfibreDia;
  return *form;
}

// The canvas and rectangle are put into the state before StartFibreWindow, so that the opening can
// work with the real drawing size. If it returns false, no dialog is shown and EndFibreWindow is
// not called.
bool RunFibreWindow() {
  TfibreDia& f = FibreDiaForm();
  SetDialogFont(&f);
  f.Shape1->canvas.SetSize(std::max(f.Shape1->width(), 1), std::max(f.Shape1->height(), 1));
  FibreWindow.view.canvas = &f.Shape1->canvas;
  FibreWindow.drawRect = {0, 0, f.Shape1->width(), f.Shape1->height()};
  if (!StartFibreWindow(&DesignView.view)) return false;
  f.RefreshList();
  const bool ok = f.ShowModal() == platform::mrOk;
  // Closing in any way other than OK counts as Cancel and restores what the window opened on.
  if (!ok) EndFibreWindow(false);
  return ok;
}
