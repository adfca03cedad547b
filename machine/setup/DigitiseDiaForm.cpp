/*
 * Runs the digitising window, where the points of a panel are gathered with the puck, edited with
 * the mouse and added to the nesting. The state lives in the shared Digitise record, which the
 * reader works on too, so handlers hold the reader while they touch what it uses.
 * RunDigitiseWindow installs the hooks by which the digitiser code calls back into the window,
 * shows it modally and takes the hooks away again. Drawing goes to a canvas, and the paint event
 * copies that to the screen. Add and Insert need a running reader; choosing another mode pauses
 * it.
 */
#include "machine/setup/DigitiseDiaForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <thread>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "machine/boards/Digitiser.h"
#include "machine/setup/DigitisePrefForm.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/MainThreadWait.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

constexpr const char* PressedStyle = "QToolButton { background: #87CEEB; }";

void Redraw(bool full) {
  TEncoder& f = Encoder();
  // A hidden window is left alone. For a visible one the canvas is drawn first and update then
  // schedules the paint event that shows it.
  if (!f.isVisible()) return;
  DrawDigitiser(full);
  f.Shape1->update();
  f.ShowStatus();
}

void Tools() {
  Encoder().UpdateDigitiseTools();
}

void PanelEnded() {
  TEncoder& f = Encoder();
  if (Digitise.current) f.Edit1->setText(platform::ToQString(Digitise.current->name));
  // The bar's signals are held while it is set from the record, so that these changes are not
  // taken for the user's own choice of a panel.
  const QSignalBlocker hold(f.ScrollBar1);
  f.ScrollBar1->setMaximum(Digitise.selectorMax);
  f.ScrollBar1->setValue(Digitise.selectorPosition);
  f.ScrollBar1->setEnabled(Digitise.selectorEnabled);
}

void Failed() {
  Encoder().ShowStatus();
}

// The calibration's wait for the puck's click: the reader works while the main thread
// answers its calls; the panel is looked at only while the reader is held.
bool WaitForCalibrationPoint() {
  // Starting at -1 makes the first check look at the panel even if no packet has been handled yet.
  // After that the reader is held just when the packet count has moved, not at each pass.
  int seen = -1;
  bool got = false;
  platform::WaitServingMainThread([&] {
    // Closing the message window ends the wait while got is still false, so the calibration learns
    // that no point came.
    if (MessageDigitise().closed) return true;
    const int handled = Digitise.packetsHandled;
    if (handled == seen) return false;
    seen = handled;
    PauseReader();
    got = Digitise.current && Digitise.current->count > 0;
    ResumeReader();
    return got;
  });
  return got;
}

void Instruction(const std::string& text) {
  TmessageDigitise& m = MessageDigitise();
  m.Label1->setText(platform::ToQString(text));
  // The closed mark is cleared when the window has to be shown, because the wait would take one
  // left from an earlier run for a new cancellation. Later instructions merely change the text.
  if (!m.isVisible()) {
    m.closed = false;
    m.FormShow();
    m.show();
  }
}

QToolButton* Tool(QWidget* parent, const char* hint) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setText(hint);
  b->setAutoRaise(true);
  return b;
}

} // namespace

// ---- Shape1

TDigitiseShape::TDigitiseShape(QWidget* parent) : QWidget(parent) {
  // Without tracking, Qt reports moves only while a button is held, and the editing modes follow
  // the bare pointer.
  setMouseTracking(true);
  setMinimumSize(200, 150);
}

namespace {
// The window the drawing area belongs to (none while the window is being built).
TEncoder* Owner(QWidget* shape) {
  return dynamic_cast<TEncoder*>(shape->parentWidget());
}
} // namespace

void TDigitiseShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The picture is drawn by the redraws; painting shows what they left.
  painter.drawImage(0, 0, platform::CanvasImage(DigitiseCanvas()));
}

void TDigitiseShape::mousePressEvent(QMouseEvent* e) {
  if (TEncoder* w = Owner(this))
    w->Shape1MouseDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void TDigitiseShape::mouseMoveEvent(QMouseEvent* e) {
  if (TEncoder* w = Owner(this))
    w->Shape1MouseMove(e->position().toPoint().x(), e->position().toPoint().y());
}

void TDigitiseShape::resizeEvent(QResizeEvent*) {
  if (TEncoder* w = Owner(this)) {
    // The drawing rectangle is renewed before the redraw is asked for, so the picture is made for
    // the new size.
    w->FormResize();
    if (w->isVisible()) RequestDigitiseRedraw();
  }
}

// ---- TEncoder

TEncoder::TEncoder() {
  setWindowTitle("Digitise");
  resize(800, 600);
  auto* layout = new QVBoxLayout(this);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  makeorigin1 = MainMenu1->addAction("make origin");
  preferences1 = MainMenu1->addAction("preferences");
  Edit2 = MainMenu1->addMenu("Edit");
  undo = Edit2->addAction("undo remove");
  closelastpoint1 = Edit2->addAction("close last point");
  x1 = MainMenu1->addAction("x");
  y1 = MainMenu1->addAction("y");
  info1 = MainMenu1->addAction("info.");
  Help1 = MainMenu1->addAction("Help");
  connect(makeorigin1, &QAction::triggered, this, [this] { makeorigin1Click(); });
  connect(preferences1, &QAction::triggered, this, [this] { preferences1Click(); });
  connect(Edit2, &QMenu::aboutToShow, this, [this] { Edit2Click(); });
  connect(undo, &QAction::triggered, this, [this] { undoClick(); });
  connect(closelastpoint1, &QAction::triggered, this, [this] { closelastpoint1Click(); });
  connect(x1, &QAction::triggered, this, [this] { x1Click(); });
  connect(y1, &QAction::triggered, this, [this] { y1Click(); });
  connect(info1, &QAction::triggered, this, [this] { info1Click(); });
  connect(Help1, &QAction::triggered, this, [this] { Help1Click(); });

  auto* tools = new QHBoxLayout;
  ImageAdd = Tool(this, "digitiser Add mode");
  ImageInsert = Tool(this, "digitiser Insert mode");
  Image4 = Tool(this, "toggle : corner/spline");
  Image5 = Tool(this, "remove point");
  Image8 = Tool(this, "convert points to circles");
  Image6 = Tool(this, "bold");
  Image7 = Tool(this, "thin");
  const std::pair<QToolButton*, int> modes[] = {{ImageAdd, AddMode},
                                                {ImageInsert, InsertMode},
                                                {Image4, ToggleMode},
                                                {Image5, RemoveMode},
                                                {Image8, CircleMode}};
  // Plain names rather than a structured binding: clang 14 cannot capture one in a lambda.
  for (const auto& entry : modes) {
    QToolButton* button = entry.first;
    const int mode = entry.second;
    tools->addWidget(button);
    // Connected to pressed, so the mode changes as the button goes down, not when it is released.
    connect(button, &QToolButton::pressed, this, [this, mode] { ToolMouseDown(mode); });
  }
  tools->addWidget(Image6);
  tools->addWidget(Image7);
  connect(Image6, &QToolButton::clicked, this, [this] { Image6Click(); });
  // Shares the handler of Image6: a click on either one flips between bold and thin.
  connect(Image7, &QToolButton::clicked, this, [this] { Image6Click(); });
  Edit1 = new QLineEdit(this);
  tools->addWidget(Edit1);
  // textEdited comes from typing and not from setText, so filling in the name of a newly selected
  // panel does not rename it.
  connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
  ScrollBar1 = new QScrollBar(Qt::Horizontal, this);
  ScrollBar1->setRange(1, 1);
  tools->addWidget(ScrollBar1, 1);
  // This signal comes before the bar's value is updated, so the new place has to be read from the
  // slider position.
  connect(ScrollBar1, &QScrollBar::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderNoAction) ScrollBar1Scroll(ScrollBar1->sliderPosition());
  });
  Store = new QPushButton("Add to nesting", this);
  tools->addWidget(Store);
  connect(Store, &QPushButton::clicked, this, [this] { StoreClick(); });
  layout->addLayout(tools);

  Shape1 = new TDigitiseShape(this);
  layout->addWidget(Shape1, 1);
  auto* status = new QHBoxLayout;
  StatusX = new QLabel(this);
  StatusY = new QLabel(this);
  StatusL = new QLabel(this);
  status->addWidget(StatusX);
  status->addWidget(StatusY);
  status->addWidget(StatusL);
  layout->addLayout(status);
}

void TEncoder::showEvent(QShowEvent* e) {
  platform::Form::showEvent(e);
  // Runs at each showing, not just the first, so the window always opens in Add mode, drawn bold
  // and with no failures counted.
  FormShow();
}

void TEncoder::FormShow() {
  Digitise.failures = 0;
  Digitise.bold = true;
  Digitise.mode = AddMode;
  TakeDrawingRect();
  UpdateDigitiseTools();
  RequestDigitiseRedraw();
}

void TEncoder::TakeDrawingRect() {
  // Leaves a margin of one pixel all round: a widget of 802 by 402 gives 800 by 400 starting at
  // (1, 1). The lower bound of 0 stops a tiny widget from giving a negative size.
  Digitise.rectLeft = 1;
  Digitise.rectTop = 1;
  Digitise.rectWidth = std::max(0, Shape1->width() - 2);
  Digitise.rectHeight = std::max(0, Shape1->height() - 2);
}

void TEncoder::FormResize() {
  // Nothing is lost by returning here, since FormShow takes the rectangle itself when the window
  // appears.
  if (!isVisible()) return;
  PauseReader();
  // A cross drawn for the old size must not be treated as still standing in the picture. The
  // reader is held so that it does not see a half-changed rectangle.
  Digitise.crossShown = false;
  TakeDrawingRect();
  ResumeReader();
}

void TEncoder::ShowStatus() {
  StatusX->setText(
      platform::ToQString(Digitise.failedText.empty() ? Digitise.statusX : Digitise.failedText));
  StatusY->setText(platform::ToQString(Digitise.statusY));
  StatusL->setText(platform::ToQString(Digitise.statusL));
}

void TEncoder::UpdateDigitiseTools() {
  const DigitiseTools t = DigitiseToolState();
  Image4->setEnabled(t.toggle);
  Image8->setEnabled(t.circles);
  ImageInsert->setEnabled(t.insert);
  Image5->setEnabled(t.remove);
  const std::pair<QToolButton*, int> modes[] = {{ImageAdd, AddMode},
                                                {ImageInsert, InsertMode},
                                                {Image4, ToggleMode},
                                                {Image5, RemoveMode},
                                                {Image8, CircleMode}};
  for (auto [button, mode] : modes) {
    // The pressed look follows the mode in the record and not the button clicked, so it is right
    // also when the mode was changed elsewhere.
    const bool down = Digitise.mode == mode;
    button->setAutoRaise(!down);
    button->setStyleSheet(down ? PressedStyle : "");
  }
}

void TEncoder::ToolMouseDown(int mode) {
  // These two modes take points from the puck, so every outstanding pause is released. The loop
  // relies on ResumeReader lowering the counter. The mode is set first, so that the next packet is
  // already handled under it.
  if (mode == AddMode || mode == InsertMode) {
    Digitise.mode = mode;
    while (Digitise.pauseCounter > 0)
      ResumeReader();
  } else {
    // The reader is stopped before the mode changes, and just once: going from removing to circles
    // leaves the counter where it was.
    if (Digitise.pauseCounter == 0) PauseReader();
    Digitise.mode = mode;
  }
  UpdateDigitiseTools();
  RequestDigitiseRedraw();
}

void TEncoder::Shape1MouseDown(int x, int y) {
  const int mode = Digitise.mode;
  // Relies on the mouse editing modes being numbered in one run from ToggleMode to CircleMode. In
  // Add and Insert a click on the picture does nothing.
  if (mode < ToggleMode || mode > CircleMode) return;
  DigitiseMouseEdit(x, y);
  Redraw(true);
  UpdateDigitiseTools();
}

void TEncoder::Shape1MouseMove(int x, int y) {
  // The position is recorded in any mode, so it is current when an editing mode begins; just those
  // modes redraw, and without asking for a full drawing.
  Digitise.mouseX = x;
  Digitise.mouseY = y;
  const int mode = Digitise.mode;
  if (mode >= ToggleMode && mode <= CircleMode) Redraw(false);
}

void TEncoder::Image6Click() {
  Digitise.bold = !Digitise.bold;
  RequestDigitiseRedraw();
}

void TEncoder::ScrollBar1Scroll(int position) {
  // The panel is selected first, since the name, the picture and the tools that follow all depend
  // on the current one.
  DigitiseSelectPanel(position);
  if (Digitise.current) Edit1->setText(platform::ToQString(Digitise.current->name));
  RequestDigitiseRedraw();
  UpdateDigitiseTools();
}

void TEncoder::Edit1Change() {
  DigitiseRename(platform::FromQString(Edit1->text()));
}

void TEncoder::StoreClick() {
  DigitiseStore();
  // Closes the window with the result that makes RunDigitiseWindow return true.
  SetModalResult(platform::mrOk);
}

void TEncoder::makeorigin1Click() {
  DigitiseMakeOrigin();
}

void TEncoder::preferences1Click() {
  // From five failures on the dialog is refused; showing the window again resets the count.
  if (Digitise.failures >= 5) return;
  PauseReader();
  TDigitisePref& p = DigitisePref();
  p.doubleClickKind = DigitiserDoubleClickPref.get();
  int32_t buzzer = DigitiserBuzzerPref.get();
  // A stored value outside 0 and 1 is corrected in the preference too, before it is used as a list
  // position.
  buzzer = std::clamp(buzzer, 0, 1);
  DigitiserBuzzerPref.set(buzzer);
  p.SetBuzzerIndex(buzzer);
  p.ScrollBar1->setValue(DigitiserLedPref.get());
  p.ScrollBar2->setValue(DigitiserLaserPref.get());
  SetDialogFont(&p);
  p.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(p, mouse.x, mouse.y, 7);
  p.ShowModal();
  // Matches the pause above; without it the reader would stay held after the dialog.
  ResumeReader();
}

void TEncoder::Edit2Click() {
  int first = 0;
  const DigitisedPanel* p = Digitise.current;
  // Worked out each time the menu opens, as the panel may have changed since. The reader is held
  // while the panel is examined, and without a panel both entries are disabled.
  PauseReader();
  const bool stack = p && p->removedCount > 0;
  // Closing the last point is offered from four points in the last group; with three it stays
  // grey.
  const bool four = p && DigitisedLastGroupSize(*p, first) >= 4;
  ResumeReader();
  undo->setEnabled(stack);
  closelastpoint1->setEnabled(four);
}

void TEncoder::undoClick() {
  DigitiseUndoRemove();
  RequestDigitiseRedraw();
  UpdateDigitiseTools();
}

void TEncoder::closelastpoint1Click() {
  DigitiseCloseLastPoint();
  RequestDigitiseRedraw();
}

void TEncoder::x1Click() {
  // The title is set before the calibration because its first instruction shows the window.
  // DigitiseCalibrate drives the two callbacks, one putting up the text and one waiting for the
  // click, and the window is hidden whatever came of it.
  MessageDigitise().setWindowTitle("X-axis calibration");
  DigitiseCalibrate(false, WaitForCalibrationPoint, Instruction);
  MessageDigitise().hide();
  UpdateDigitiseTools();
}

void TEncoder::y1Click() {
  MessageDigitise().setWindowTitle("Y-axis calibration");
  DigitiseCalibrate(true, WaitForCalibrationPoint, Instruction);
  MessageDigitise().hide();
  UpdateDigitiseTools();
}

void TEncoder::info1Click() {
  ShowMsg(DigitiseInfoText());
}

void TEncoder::Help1Click() {
  TDigitiseHelpDia& h = DigitiseHelpDia();
  h.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(h, mouse.x, mouse.y, 7);
  h.ShowModal();
}

// ---- TmessageDigitise

TmessageDigitise::TmessageDigitise() {
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(this);
  Label1->setWordWrap(true);
  layout->addWidget(Label1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->hide();
  layout->addWidget(ProgressBar1);
  // Not modal, since it is shown beside the running calibration and is not waited on for a result.
  setModal(false);
}

void TmessageDigitise::FormShow() {
  SetDialogFont(this);
}

void TmessageDigitise::closeEvent(QCloseEvent* e) {
  // WaitForCalibrationPoint looks at this mark. Hiding the window in code does not come through
  // here, so a normal end is not taken for a cancellation.
  closed = true;
  QDialog::closeEvent(e);
}

TEncoder& Encoder() {
  static TEncoder* form = new TEncoder;
  return *form;
}

TmessageDigitise& MessageDigitise() {
  static TmessageDigitise* form = new TmessageDigitise;
  return *form;
}

void CreateDigitiserForms() {
  // Calling each accessor once builds its window now instead of at first use. Qt widgets must be
  // created in the main thread, so this has to be called there.
  Encoder();
  MessageDigitise();
  DigitisePref();
  DigitiseHelpDia();
}

bool RunDigitiseWindow() {
  TEncoder& f = Encoder();
  DigitiseHooks.redraw = Redraw;
  DigitiseHooks.tools = Tools;
  DigitiseHooks.panelEnded = PanelEnded;
  DigitiseHooks.failed = Failed;
  // Called by hand once, so that the name and the selector match the record before any hook has
  // fired.
  PanelEnded();
  f.StatusX->clear();
  f.StatusY->clear();
  f.StatusL->clear();
  SetDialogFont(&f);
  const int result = f.ShowModal();
  // The reader may still call in until it is stopped; nothing of the window is drawn then.
  DigitiseHooks = {};
  MessageDigitise().hide();
  return result == platform::mrOk;
}
