/*
 * Shows the boat-cover document and its table on screen; the rows live in the shared Cover and
 * CoverWindow, not in the widgets. A click, a key or leaving an edit runs a command or writes the
 * current row and calls CoverRowsChanged. Refresh then copies the state back into the widgets, and
 * Redraw renders the picture into the shape's canvas, which paintEvent puts on screen. The table
 * works on texts and touches the document only after OK. Both forms are built at first use and
 * kept, so each opening has to fill them again.
 */
#include "design/boatcover/BoatCoverForms.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "design/boatcover/BoatCover.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Text.h"

namespace {

constexpr const char* PressedStyle = "QToolButton { background: #87CEEB; }";
// The edits take lengths of 1 mm to 100 m.
constexpr double EditMin = 1;
constexpr double EditMax = 100000;

// The hint doubles as the visible text. The parent widget owns the button, so nobody deletes it.
QToolButton* Tool(QWidget* parent, const char* name, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setToolTip(hint);
  b->setText(hint);
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setMaximumWidth(100);
  return e;
}

// Climbs the parent chain, so the shape still finds its window when it sits inside another
// container; null when no TboatCover is above it, and the event handlers then do nothing.
TboatCover* Owner(QWidget* shape) {
  for (QWidget* w = shape->parentWidget(); w; w = w->parentWidget())
    if (auto* f = dynamic_cast<TboatCover*>(w)) return f;
  return nullptr;
}

} // namespace

// ---- Shape1

TboatCoverShape::TboatCoverShape(QWidget* parent) : QWidget(parent) {
  setMinimumSize(200, 150);
  // A press takes the focus from the edits (which reads them back), so that the arrow keys
  // then step through the rows.
  setFocusPolicy(Qt::ClickFocus);
}

// Copies the finished canvas only. Changes to the document appear after Redraw has drawn them into
// the canvas.
void TboatCoverShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
}

void TboatCoverShape::mousePressEvent(QMouseEvent* e) {
  if (TboatCover* f = Owner(this))
    f->Shape1MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TboatCoverShape::resizeEvent(QResizeEvent*) {
  if (TboatCover* f = Owner(this)) f->Shape1Resize();
}

// ---- TboatCover

TboatCover::TboatCover() {
  setObjectName("boatCover");
  setWindowTitle("Digitise");
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  QMenu* file = MainMenu1->addMenu("File");
  New1 = file->addAction("New");
  Open1 = file->addAction("Open");
  Save1 = file->addAction("Save");
  Save1->setShortcut(QKeySequence("Ctrl+S"));
  SaveAs1 = file->addAction("Save As");
  Exit1 = file->addAction("Exit");
  Edit1 = MainMenu1->addMenu("Edit");
  Add1 = Edit1->addAction("Add");
  Add1->setShortcut(QKeySequence("Ctrl+A"));
  Delete1 = Edit1->addAction("Delete");
  Delete1->setShortcut(QKeySequence("Ctrl+X"));
  const std::pair<QAction*, const char*> names[] = {
      {New1, "New1"},   {Open1, "Open1"}, {Save1, "Save1"},    {SaveAs1, "SaveAs1"},
      {Exit1, "Exit1"}, {Add1, "Add1"},   {Delete1, "Delete1"}};
  for (auto [action, name] : names) {
    action->setObjectName(name);
    action->setShortcutContext(Qt::WindowShortcut);
    // The form holds the actions as well as the menus, so their shortcuts work from the whole
    // window.
    addAction(action);
  }
  connect(New1, &QAction::triggered, this, [this] { New1Click(); });
  connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
  connect(Save1, &QAction::triggered, this, [this] { Save1Click(); });
  connect(SaveAs1, &QAction::triggered, this, [this] { SaveAs1Click(); });
  connect(Exit1, &QAction::triggered, this, [this] { SetModalResult(platform::mrCancel); });
  connect(Add1, &QAction::triggered, this, [this] { Add1Click(); });
  connect(Delete1, &QAction::triggered, this, [this] { Delete1Click(); });

  auto* tools = new QHBoxLayout;
  ImageAdd = Tool(this, "ImageAdd", "edit rows");
  ImageInsert = Tool(this, "ImageInsert", "mark corners");
  Image1 = Tool(this, "Image1", "table");
  tools->addWidget(ImageAdd);
  tools->addWidget(ImageInsert);
  tools->addWidget(Image1);
  connect(ImageAdd, &QToolButton::clicked, this, [this] { ModeClick(CoverEditMode); });
  connect(ImageInsert, &QToolButton::clicked, this, [this] { ModeClick(CoverCornerMode); });
  connect(Image1, &QToolButton::clicked, this, [this] { Image1Click(); });
  EditSide = Edit(this, "EditSide");
  EditDiag = Edit(this, "EditDiag");
  EditSide->setToolTip("side");
  EditDiag->setToolTip("diagonal");
  tools->addWidget(EditSide);
  tools->addWidget(EditDiag);
  cFan = new QCheckBox("fan", this);
  cFan->setObjectName("cFan");
  tools->addWidget(cFan);
  // Connected to clicked, not toggled: setChecked in Refresh does not emit clicked, so showing a
  // row's fan flag never counts as an edit.
  connect(cFan, &QCheckBox::clicked, this, [this] { cFanClick(); });
  tools->addStretch();
  AddToNesting = new QPushButton("Add to nesting", this);
  AddToNesting->setObjectName("AddToNesting");
  // Enter belongs to the hidden default button; an auto-default button could take it over while it
  // has the focus.
  AddToNesting->setAutoDefault(false);
  tools->addWidget(AddToNesting);
  connect(AddToNesting, &QPushButton::clicked, this, [this] { AddToNestingClick(); });
  Default = new QPushButton("default", this);
  Default->setObjectName("default");
  Default->setDefault(true);
  // Shrunk to nothing instead of hidden, because a Qt dialog presses its default button only while
  // that button is visible.
  Default->setFixedSize(0, 0);
  connect(Default, &QPushButton::clicked, this, [this] { EditExit(); });
  tools->addWidget(Default);
  layout->addLayout(tools);
  Shape1 = new TboatCoverShape(this);
  Shape1->setObjectName("Shape1");
  layout->addWidget(Shape1, 1);
  // One filter serves both edits: leaving either one runs EditExit, which reads back whichever
  // edits the current row uses.
  QObject* exits = NewEditExitFilter(this, [this] { EditExit(); });
  EditSide->installEventFilter(exits);
  EditDiag->installEventFilter(exits);
}

void TboatCover::Refresh() {
  if (!Cover) return;
  // Hiding or filling an edit can take the focus from it and so call EditExit. While this flag is
  // set EditExit returns, and half-updated edits are not written into the row.
  refreshing_ = true;
  setWindowTitle(platform::ToQString(CoverWindow.caption));
  const int32_t k = CoverWindow.currentRow;
  CoverRow& row = Cover->rows[k];
  const bool editing = CoverWindow.mode == CoverEditMode;
  // Row 0 is the origin and has no numbers, row 1 has only the base, kept as its diagonal, and
  // from row 2 on there is a side, a diagonal and a fan flag.
  EditDiag->setVisible(editing && k >= 1);
  EditSide->setVisible(editing && k >= 2);
  cFan->setVisible(editing && k >= 2);
  bool untouched = true, valid = true;
  if (k >= 1)
    SyncLengthEdit(this, EditDiag, true, untouched, valid, row.diagonal, 0, EditMax, EditMin);
  if (k >= 2) SyncLengthEdit(this, EditSide, true, untouched, valid, row.side, 0, EditMax, EditMin);
  cFan->setChecked(row.fan != 0);
  Save1->setEnabled(CoverDocStatus.modified != 0);
  Add1->setEnabled(editing);
  Delete1->setEnabled(editing);
  for (auto [button, mode] : {std::pair{ImageAdd, CoverEditMode}, {ImageInsert, CoverCornerMode}}) {
    const bool down = CoverWindow.mode == mode;
    button->setAutoRaise(!down);
    button->setStyleSheet(down ? PressedStyle : "");
  }
  refreshing_ = false;
  Redraw();
}

// The canvas takes the widget's present size before it is drawn; update() then schedules the
// paintEvent that shows it.
void TboatCover::Redraw() {
  if (!Cover) return;
  Shape1->canvas.SetSize(Shape1->width(), Shape1->height());
  DrawCover(Shape1->canvas, *Cover, CoverWindow);
  Shape1->update();
}

void TboatCover::ModeClick(int mode) {
  CoverWindow.mode = mode;
  Refresh();
}

// Reads the edits into the row that is current now, so an edit must be left before currentRow
// changes. Enter arrives here too, through the hidden default button.
void TboatCover::EditExit() {
  if (!Cover || refreshing_) return;
  const int32_t k = CoverWindow.currentRow;
  if (k < 1) return;
  CoverRow& row = Cover->rows[k];
  bool untouched = true, valid = true;
  SyncLengthEdit(this, EditDiag, false, untouched, valid, row.diagonal, 0, EditMax, EditMin);
  if (k >= 2)
    SyncLengthEdit(this, EditSide, false, untouched, valid, row.side, 0, EditMax, EditMin);
  // Without this return, merely passing through an edit would lay the rows out again and mark the
  // document modified.
  if (untouched) return;
  CoverRowsChanged();
  Refresh();
}

// The box has already flipped when clicked is emitted, so isChecked gives the new state. Rows 0
// and 1 have no previous diagonal to fan from and are left alone.
void TboatCover::cFanClick() {
  if (!Cover || CoverWindow.currentRow < 2) return;
  Cover->rows[CoverWindow.currentRow].fan = cFan->isChecked() ? 1 : 0;
  CoverRowsChanged();
  Refresh();
}

void TboatCover::Shape1MouseDown(int x, int y) {
  CoverPicturePress(x, y);
  Refresh();
}

// The size is stored even without a document, so that a later layout finds it. With one, the view
// is computed for the new size before the picture is drawn.
void TboatCover::Shape1Resize() {
  CoverWindow.pictureWidth = Shape1->width();
  CoverWindow.pictureHeight = Shape1->height();
  if (!Cover) return;
  RecomputeCover();
  Redraw();
}

void TboatCover::Image1Click() {
  RunCoverTable();
}

// When an invalid row stops the transfer the window stays open, with that row current. Success is
// the path that closes it with mrOk, which RunBoatCoverWindow reports as true.
void TboatCover::AddToNestingClick() {
  if (AddCoverToNesting()) SetModalResult(platform::mrOk);
}

void TboatCover::New1Click() {
  CoverFileNew();
  Refresh();
}

void TboatCover::Open1Click() {
  CoverFileOpen();
  Refresh();
}

// After a successful save the Refresh greys Save out again; after a failed or cancelled one the
// document is still modified and Save stays enabled.
void TboatCover::Save1Click() {
  if (!CoverDocStatus.modified) return;
  SaveCover();
  Refresh();
}

void TboatCover::SaveAs1Click() {
  SaveCoverAs();
  Refresh();
}

void TboatCover::Add1Click() {
  if (CoverWindow.mode != CoverEditMode) return;
  CoverAddRow();
  Refresh();
}

void TboatCover::Delete1Click() {
  if (CoverWindow.mode != CoverEditMode) return;
  CoverDeleteRow();
  Refresh();
}

// Left and Right arrive here only if the focused child did not take them, so inside an edit they
// move the text cursor instead of the row.
void TboatCover::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
    CoverStepRow(event->key() == Qt::Key_Left ? -1 : 1);
    Refresh();
    event->accept();
    return;
  }
  platform::Form::keyPressEvent(event);
}

// ---- TboatCoverIn

TboatCoverIn::TboatCoverIn() {
  setObjectName("boatCoverIn");
  setWindowTitle("Table");
  resize(300, 500);
  auto* layout = new QVBoxLayout(this);
  StringGrid1 = new QTableWidget(this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setColumnCount(3);
  StringGrid1->setHorizontalHeaderLabels({"", "side", "diagonal"});
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setColumnWidth(0, 35);
  layout->addWidget(StringGrid1, 1);
  AddOkCancelRow(layout, OK, Cancel);
  // OK gives up both default roles, so Enter pressed elsewhere in the table does not count as OK.
  OK->setAutoDefault(false);
  OK->setDefault(false);
  Default = AddButton("default", platform::mrCancel);
  Default->setObjectName("default");
  Default->setFixedSize(0, 0);
  layout->addWidget(Default);
}

// Rebuilds the grid from the document, dropping whatever an earlier opening left in it, cancelled
// typing included.
void TboatCoverIn::Fill() {
  if (!Cover) return;
  const std::vector<CoverTableRow> texts = CoverTableTexts(*Cover);
  // Grid row i is the document's row i; the header stands for row 0.
  const int rows = CoverTableRowCount(*Cover);
  StringGrid1->clearContents();
  StringGrid1->setRowCount(rows);
  for (int i = 0; i < rows; ++i) {
    // The loop index starts at 0 while the shown number starts at 1: with count 3, indexes 0 to 2
    // show rows 1 to 3 and index 3, numbered 4, is the first empty row.
    auto* number = new QTableWidgetItem(QString::number(i + 1));
    number->setFlags(Qt::ItemIsEnabled);
    StringGrid1->setItem(i, 0, number);
    const bool held = i < static_cast<int>(texts.size());
    auto* side = new QTableWidgetItem(held ? platform::ToQString(texts[i].side) : QString());
    // Row 1 is the base and has no side, so its side cell can be neither selected nor edited.
    if (i == 0) side->setFlags(Qt::NoItemFlags);
    StringGrid1->setItem(i, 1, side);
    StringGrid1->setItem(
        i, 2, new QTableWidgetItem(held ? platform::ToQString(texts[i].diagonal) : QString()));
  }
  StringGrid1->setCurrentCell(0, 2);
  StringGrid1->setFocus();
}

TboatCover& BoatCoverForm() {
  // A static pointer, not a static object: no destructor runs at program exit, when the Qt
  // application may already be gone.
  static TboatCover* form = new TboatCover;
  return *form;
}

TboatCoverIn& BoatCoverInForm() {
  static TboatCoverIn* form = new TboatCoverIn;
  return *form;
}

// ---- The run routines

bool RunBoatCoverWindow() {
  TboatCover& f = BoatCoverForm();
  SetDialogFont(&f);
  // The form outlives each opening, and reopening it at the same size may bring no resize event,
  // so the size is taken over and the layout computed here before Refresh draws.
  f.Shape1Resize();
  f.Refresh();
  FocusEdit(&f, f.EditDiag);
  return f.ShowModal() == platform::mrOk;
}

void PlaceBoatCoverAtMouse() {
  TboatCover& f = BoatCoverForm();
  f.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
}

bool RunCoverTable() {
  if (!Cover) return false;
  TboatCoverIn& t = BoatCoverInForm();
  t.Fill();
  SetDialogFont(&t);
  t.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(t, mouse.x, mouse.y, 7);
  // Leaving without OK changes nothing, since the document is written only further down, from the
  // collected texts.
  if (t.ShowModal() != platform::mrOk) return false;
  // An edit still open in the grid counts as typed.
  if (QWidget* editor = t.StringGrid1->focusWidget(); editor && editor != t.StringGrid1)
    t.StringGrid1->setFocus();
  std::vector<CoverTableRow> rows;
  // Entry i of the list is document row i + 1, the order in which Fill wrote the grid. Empty cells
  // are passed on too, because they mark for ApplyCoverTable where the rows end.
  for (int i = 0; i < t.StringGrid1->rowCount(); ++i) {
    auto text = [&](int column) {
      const QTableWidgetItem* item = t.StringGrid1->item(i, column);
      return item ? platform::FromQString(item->text()) : std::string();
    };
    rows.push_back({text(1), text(2)});
  }
  ApplyCoverTable(*Cover, rows);
  CoverRowsChanged();
  RefreshCoverWindow();
  return true;
}

void RefreshCoverWindow() {
  // Asking for the form builds it if it does not exist yet, but it is refreshed only while visible
  // or inside its modal run.
  TboatCover& f = BoatCoverForm();
  if (f.isVisible() || f.InModalShow()) f.Refresh();
}

void FocusCoverDiagonal() {
  TboatCover& f = BoatCoverForm();
  FocusEdit(&f, f.EditDiag);
}
