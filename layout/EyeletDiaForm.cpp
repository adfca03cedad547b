/*
 * Shows and edits the working eyelet lines of EyeDia in a Qt window with edits on the left and a
 * picture of the panels on the right. RunEyeDia copies the main view, opens the working lines,
 * runs the window modally and closes the lines again with the user's answer. Buttons, keys and
 * clicks in the picture change the current line through the EyeDia functions, after which
 * CurrentChanged brings controls, captions, edits and picture into step. ShowEdits writes the line
 * into the edits and ValidateEdits reads them back, so the two must agree on field, reference
 * length and limits for each kind. Both forms are made once and reused, so state from an earlier
 * run has to be reset.
 */
#include "layout/EyeletDiaForm.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>

#include "core/MessagesForms.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "layout/DesignPanel.h"
#include "layout/PanelDisplay.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// The controls reach x = 245 (the group box is 235 wide from 10), so the picture starts just clear
// of them.
constexpr int PictureLeft = 250;
constexpr uint32_t Black = 0x000000;
constexpr uint32_t White = 0xFFFFFF;
// The Enter key's button sits where nobody sees it.
constexpr int OutOfSight = -1000;

// The length stored at the last leech point, or 0 for an empty curve. OpenEyeletLines builds the
// curve when it is empty, before the window asks for this.
double LeechLength() {
  const DataPointList& l = Layout.leechCurve.points;
  return l.count > 0 ? l.points[l.count - 1].length : 0;
}

IntPoint Screen(const ViewRec& view, const Point3D& p) {
  IntPoint s;
  WorldToScreen3D(&view, p, s);
  return s;
}

// A line of kind 2 is drawn as one run through all its placed points. For the other kinds each
// node of kind 0 gets a small diagonal cross and other nodes are passed over.
void DrawLine(platform::Canvas& c, const ViewRec& view, const EyeletLine& line, uint32_t colour) {
  c.SetPenColor(colour);
  bool first = true;
  for (const PanelMarkNode* n = line.placed; n; n = n->next) {
    const IntPoint s = Screen(view, n->point);
    if (line.kind == 2) {
      if (first)
        c.MoveTo(s.x, s.y);
      else
        c.LineTo(s.x, s.y);
      first = false;
    } else if (n->kind == 0) {
      c.MoveTo(s.x - 3, s.y - 3);
      c.LineTo(s.x + 4, s.y + 4);
      c.MoveTo(s.x + 3, s.y - 3);
      c.LineTo(s.x - 4, s.y + 4);
    }
  }
}

} // namespace

// ---- The Add chooser.

TeyeDiaAdd::TeyeDiaAdd() {
  setWindowTitle("Add");
  auto* column = new QVBoxLayout(this);
  // The buttons carry mrNone and the click handler ends the dialog itself, so that chosen is set
  // first. The numbers are one above the line kinds, which leaves 0 to mean that nothing was
  // picked.
  auto button = [&](const char* name, const char* text, int kind) {
    QPushButton* b = AddButton(text, mrNone);
    b->setObjectName(name);
    column->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, kind] {
      chosen = kind;
      SetModalResult(kind);
    });
    return b;
  };
  AddReef = button("AddReef", "add reef", 1);
  AddEyelet = button("AddEyelet", "add eyelet", 2);
  Add2Ply = button("Add2Ply", "add 2-ply", 3);
}

// ---- The window.

TEyeDia::TEyeDia() {
  setWindowTitle("Eyelets/marks");
  setMinimumSize(640, 460);
  labelLuff = NewLabel("labelLuff", "up luff", 10, 12);
  EditLuff = NewEdit("EditLuff", 100, 10);
  LabelLeech = NewLabel("LabelLeech", "up leech", 10, 44);
  EditLeech = NewEdit("EditLeech", 100, 42);
  LabelNumber = NewLabel("LabelNumber", "number", 10, 76);
  EditNumber = NewEdit("EditNumber", 100, 74);
  labelCurve = NewLabel("labelCurve", "curve", 10, 108);
  EditCurve = NewEdit("EditCurve", 100, 106);
  labelWidth = NewLabel("labelWidth", "width", 10, 140);
  EditWidth = NewEdit("EditWidth", 100, 138);
  Distance = NewLabel("Distance", "distance =", 10, 172);
  distanceOutput = NewLabel("distanceOutput", "", 100, 172);
  lineRadio = new QGroupBox(this);
  lineRadio->setObjectName("lineRadio");
  lineRadio->setGeometry(10, 200, 235, 120);
  auto* items = new QVBoxLayout(lineRadio);
  // The position of a caption is the lineOption value it stores. The last two texts are replaced
  // by RefreshLayerCaptions whenever the current line changes.
  const char* captions[] = {"ignore line", "plot line", "divide layer-step out   (1st layer)",
                            "add layer to leech      (2nd layer)"};
  for (int k = 0; k < 4; ++k) {
    lineItems[k] = new QRadioButton(captions[k], lineRadio);
    lineItems[k]->setObjectName(QString("lineItem%1").arg(k));
    items->addWidget(lineItems[k]);
    // Qt sends clicked for the user's action but not for setChecked, so showing another line in
    // UpdateEyeletControls neither writes an option back nor sets changed. The captions can stay
    // as they are, since the current line's own option does not enter its layer number.
    connect(lineItems[k], &QRadioButton::clicked, this, [this, k] {
      if (EyeletLine* line = EyeDia().Current()) {
        line->lineOption = k;
        changed = true;
      }
    });
  }
  DownLuffIcon = NewButton("DownLuffIcon", "luff to foot", 10, 326, 110);
  DownLeechIcon = NewButton("DownLeechIcon", "leech to foot", 125, 326, 110);
  DownLuffIcon->setCheckable(true);
  DownLeechIcon->setCheckable(true);
  // Bit 1 of flags says that the line starts from the leech. It changes the length that luffPos is
  // measured against, so the edits are shown anew as well as the line rebuilt. The click handlers
  // hold copies of this lambda, because the local one ends with the constructor.
  auto setStart = [this](bool leech) {
    EyeletLine* line = EyeDia().Current();
    if (!line) return;
    line->flags = leech ? (line->flags | 1) : (line->flags & ~1);
    changed = true;
    // A click on a checkable button toggles it, even off when it was already the chosen one; this
    // sets both buttons from the flag again.
    UpdateEyeletControls();
    ShowEdits();
    BuildEyeletLine(*line);
    Redraw();
  };
  connect(DownLuffIcon, &QPushButton::clicked, this, [setStart] { setStart(false); });
  connect(DownLeechIcon, &QPushButton::clicked, this, [setStart] { setStart(true); });
  Add = NewButton("Add", "Add", 10, 360, 55);
  Delete = NewButton("Delete", "Delete", 70, 360, 55);
  Zoom = NewButton("Zoom", "Zoom:F4", 130, 360, 70);
  connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
  connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
  connect(Zoom, &QPushButton::clicked, this, [this] { ZoomClick(); });
  AddOkCancelUnits(400);
  Default = NewButton("Default", "Default", OutOfSight, OutOfSight, 10);
  // Reads the edits into the current line and leaves the window open.
  connect(Default, &QPushButton::clicked, this, [this] { ValidateEdits(); });
  Shape1 = new InterfacePicture(this);
  Shape1->setGeometry(PictureLeft, 10, 380, 440);
  Shape1->draw = [this](platform::Canvas& c, int w, int h) { Draw(c, w, h); };
  Shape1->button = [this](IntPoint p, int what) { PictureMouse(p, what); };
  Shape1->wheel = [this](IntPoint p, int notches) {
    LastMousePoint = p;
    ZoomStep(&view, notches);
    // The wheel puts the picture in the same state as the Zoom button: the button now offers the
    // reset, and a press starts a zoom box instead of choosing a line.
    zoomState = 1;
    Zoom->setText("Reset:F5");
    Redraw();
  };
  resize(640, 460);
}

// The same edits serve different fields by kind: for kind 1 EditLeech holds spacing1 and
// EditNumber holds width. The limits are given high first, so 50, -50 lets the curve bend to
// either side. A change to a field, reference or limit here is needed in ValidateEdits too.
void TEyeDia::ShowEdits() {
  EyeDiaState& s = EyeDia();
  EyeletLine* line = s.Current();
  if (!line) return;
  const bool show = true;
  switch (line->kind) {
  case 1:
    SyncFractionEdit(this, EditLuff, show, untouched, valid, line->luffPos, s.luffReference, 100,
                     0);
    SyncLengthEdit(this, EditLeech, show, untouched, valid, line->spacing1, 0, 30000, 0);
    SyncLengthEdit(this, EditNumber, show, untouched, valid, line->width, 0, 5000, 0);
    break;
  case 2:
    SyncFractionEdit(this, EditLuff, show, untouched, valid, line->luffPos,
                     (line->flags & 1) ? LeechLength() : s.luffReference, 100, 0);
    SyncFractionEdit(this, EditLeech, show, untouched, valid, line->leechPos, Sail.dims[0], 100, 0);
    SyncFractionEdit(this, EditCurve, show, untouched, valid, line->curve, line->distance, 50, -50);
    SyncLengthEdit(this, EditWidth, show, untouched, valid, line->width, 0, 1000, -1000);
    break;
  default:
    SyncFractionEdit(this, EditLuff, show, untouched, valid, line->luffPos, s.luffReference, 100,
                     0);
    SyncFractionEdit(this, EditLeech, show, untouched, valid, line->leechPos, LeechLength(), 100,
                     0);
    SyncWordEdit(this, EditNumber, show, untouched, valid, line->number, 30, 1);
    SyncFractionEdit(this, EditCurve, show, untouched, valid, line->curve, line->distance, 50, -50);
    SyncLengthEdit(this, EditWidth, show, untouched, valid, line->width, 0, 1000, -1000);
    break;
  }
  distanceOutput->setText(QString::fromStdString(LengthToText(EyeletSpacing(*line), 0)));
}

// Reads the edits in order and stops at the first one whose ReadBack gives false: the line is then
// rebuilt and redrawn, the distance renewed and false returned, with the later edits left unread
// in that pass. Without a current line there is nothing to read and the result is true.
bool TEyeDia::ValidateEdits() {
  EyeDiaState& s = EyeDia();
  EyeletLine* line = s.Current();
  if (!line) return true;
  const bool read = false;
  // Kinds above 2 are handled as kind 0, like the default case of ShowEdits.
  const uint16_t kind = line->kind > 2 ? 0 : line->kind;
  const double luffRef = kind == 2 && (line->flags & 1) ? LeechLength() : s.luffReference;
  using Sync = std::function<void()>;
  // Pairs an edit with the call that reads it, so that one loop can treat them alike. The calls
  // hold references to locals, which is sound because the steps run before this method returns.
  struct Step {
    QLineEdit* edit;
    Sync sync;
  };
  std::vector<Step> steps;
  steps.push_back({EditLuff, [&] {
                     SyncFractionEdit(this, EditLuff, read, untouched, valid, line->luffPos,
                                      luffRef, 100, 0);
                   }});
  if (kind == 1) {
    steps.push_back({EditLeech, [&] {
                       SyncLengthEdit(this, EditLeech, read, untouched, valid, line->spacing1, 0,
                                      30000, 0);
                     }});
    steps.push_back({EditNumber, [&] {
                       SyncLengthEdit(this, EditNumber, read, untouched, valid, line->width, 0,
                                      5000, 0);
                     }});
  } else {
    // Captured by value below, since this block has ended by the time the steps run.
    const double leechRef = kind == 2 ? Sail.dims[0] : LeechLength();
    steps.push_back({EditLeech, [&, leechRef] {
                       SyncFractionEdit(this, EditLeech, read, untouched, valid, line->leechPos,
                                        leechRef, 100, 0);
                     }});
    // Kind 2 hides the number edit, so it is not read for that kind.
    if (kind == 0)
      steps.push_back(
          {EditNumber,
           [&] { SyncWordEdit(this, EditNumber, read, untouched, valid, line->number, 30, 1); }});
    steps.push_back({EditCurve, [&] {
                       SyncFractionEdit(this, EditCurve, read, untouched, valid, line->curve,
                                        line->distance, 50, -50);
                     }});
    steps.push_back({EditWidth, [&] {
                       SyncLengthEdit(this, EditWidth, read, untouched, valid, line->width, 0, 1000,
                                      -1000);
                     }});
  }
  for (const Step& step : steps) {
    if (ReadBack(step.edit, step.sync)) continue;
    BuildEyeletLine(*line);
    Redraw();
    distanceOutput->setText(QString::fromStdString(LengthToText(EyeletSpacing(*line), 0)));
    return false;
  }
  return true;
}

void TEyeDia::Redraw() {
  Shape1->update();
}

// First shows or hides the whole set, then hides what the current kind does not use. The order
// matters, as the first pass would bring the hidden ones back.
void TEyeDia::UpdateEyeletControls() {
  EyeDiaState& s = EyeDia();
  const EyeletLine* line = s.Current();
  const bool any = s.count() > 0 && line;
  // Add is not in this list: with no lines left it is still there to make the first one.
  for (QWidget* w : std::initializer_list<QWidget*>{
           Zoom, Delete, Units, labelLuff, EditLuff, LabelLeech, EditLeech, LabelNumber, EditNumber,
           labelCurve, EditCurve, labelWidth, EditWidth, Distance, distanceOutput, lineRadio,
           DownLuffIcon, DownLeechIcon})
    w->setVisible(any);
  if (!any) return;
  const uint16_t kind = line->kind > 2 ? 0 : line->kind;
  const bool leech = (line->flags & 1) != 0;
  LabelNumber->setVisible(kind != 2);
  EditNumber->setVisible(kind != 2);
  labelCurve->setVisible(kind != 1);
  EditCurve->setVisible(kind != 1);
  labelWidth->setVisible(kind != 1);
  EditWidth->setVisible(kind != 1);
  Distance->setVisible(kind == 0);
  distanceOutput->setVisible(kind == 0);
  lineRadio->setVisible(kind == 2);
  DownLuffIcon->setVisible(kind == 2);
  DownLeechIcon->setVisible(kind == 2);
  switch (kind) {
  case 1:
    labelLuff->setText("up luff");
    LabelLeech->setText("from luff");
    LabelNumber->setText("width");
    break;
  case 2:
    DownLuffIcon->setChecked(!leech);
    DownLeechIcon->setChecked(leech);
    labelLuff->setText(leech ? "down leech" : "down luff");
    LabelLeech->setText("along foot");
    // The clamp keeps the index within the four radio buttons.
    lineItems[std::clamp<int32_t>(line->lineOption, 0, 3)]->setChecked(true);
    break;
  default:
    labelLuff->setText("up luff");
    LabelLeech->setText("up leech");
    LabelNumber->setText("number");
    break;
  }
}

// Both captions come from the lines above the current one: with a single option 3 line above it
// they read 2nd layer and 3rd layer.
void TEyeDia::RefreshLayerCaptions() {
  lineItems[2]->setText(QString::fromStdString(DivideLayerCaption(EyeDia())));
  lineItems[3]->setText(QString::fromStdString(AddLayerCaption(EyeDia())));
}

// To be called after the current line becomes another one, or a line is added or deleted. It also
// serves an empty list: the controls are hidden and ShowEdits returns at once.
void TEyeDia::CurrentChanged() {
  UpdateEyeletControls();
  RefreshLayerCaptions();
  ShowEdits();
  Redraw();
}

void TEyeDia::AddClick() {
  EyeDiaState& s = EyeDia();
  // Asked before the chooser opens, so that a full list does not offer a choice that AddEyeletLine
  // would refuse.
  if (EyeletListFull(s)) return;
  TeyeDiaAdd& chooser = EyeDiaAddForm();
  // The chooser is kept between uses, so without this, closing it without a pick would add the
  // kind picked last time.
  chooser.chosen = 0;
  const QPoint at = Add->mapToGlobal(QPoint(0, 0));
  chooser.move(at.x() - 10 - chooser.width(), at.y() - 30);
  chooser.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(chooser, mouse.x, mouse.y, 7);
  chooser.ShowModal();
  if (chooser.chosen < 1 || chooser.chosen > 3) return;
  if (!AddEyeletLine(s, static_cast<uint16_t>(chooser.chosen - 1))) return;
  changed = true;
  CurrentChanged();
  // With other lines in the list the new one sits at half the lowest position, so its luff edit is
  // selected ready for the wanted value to be typed over it.
  FocusEdit(this, EditLuff);
  EditLuff->selectAll();
}

void TEyeDia::DeleteClick() {
  EyeDiaState& s = EyeDia();
  if (s.count() < 1) return;
  DeleteEyeletLine(s);
  changed = true;
  CurrentChanged();
}

void TEyeDia::FitPicture() {
  ZoomToFit(&view, {0, 0, Shape1->width(), Shape1->height()});
}

// Switches between two modes. In zoomState 0 the whole picture is fitted and a press chooses a
// line; in 1 a press sets the first corner of a zoom box, and 2 lasts until that box is finished.
// From 1 or 2 this goes back to 0 and fits the picture again.
void TEyeDia::ZoomClick() {
  if (zoomState == 0) {
    zoomState = 1;
    Zoom->setText("Reset:F5");
    Shape1->setCursor(Qt::CrossCursor);
    return;
  }
  zoomState = 0;
  Zoom->setText("Zoom:F4");
  Shape1->unsetCursor();
  FitPicture();
  Redraw();
}

void TEyeDia::Draw(platform::Canvas& c, int w, int h) {
  c.SetSize(w, h);
  c.SetBrushColor(WindowColour.get());
  c.FillRect({0, 0, w, h});
  // Drawn at once through a view without a list: the picture's own list only keeps the zoom.
  ViewRec now = view;
  // Only the copy loses its list and takes this canvas, so the view keeps both its own list and
  // its zoom.
  now.displayList = nullptr;
  now.canvas = &c;
  DrawInterfaces(&now);
  DrawAllPanels(&now, false, false, false);
  EyeDiaState& s = EyeDia();
  // The current line comes last and in black, so that it lies on top where lines cross.
  for (int i = 1; i <= s.count(); ++i)
    if (i != s.current) DrawLine(c, now, s.work->lines[i - 1], White);
  if (const EyeletLine* line = s.Current()) DrawLine(c, now, *line, Black);
}

// As used here, what is 0 when the button goes down and 2 when it comes up; other values only
// update LastMousePoint.
void TEyeDia::PictureMouse(IntPoint p, int what) {
  LastMousePoint = p;
  if (zoomState == 0) {
    if (what != 0) return;
    Point2D world;
    ScreenToWorld(&view, p, world);
    if (SelectNearestLine(EyeDia(), world)) CurrentChanged();
    return;
  }
  if (what == 0 && zoomState == 1) {
    zoomState = 2;
    zoomCorner = p;
  } else if (what == 2 && zoomState == 2) {
    ZoomToBox(&view, {0, 0, Shape1->width(), Shape1->height()}, zoomCorner, true, zoomCorner);
    // Back to 1 and not 0, so another box can be drawn inside the enlarged picture without
    // pressing Zoom again.
    zoomState = 1;
    Redraw();
  }
}

// Keys handled here are not passed on to the base form, even when the current line stays the same.
void TEyeDia::keyPressEvent(QKeyEvent* event) {
  EyeDiaState& s = EyeDia();
  switch (event->key()) {
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    if (StepToLine(s, event->key() == Qt::Key_PageUp)) CurrentChanged();
    return;
  case Qt::Key_Left:
  case Qt::Key_Right:
    if (StepLineIndex(s, event->key() == Qt::Key_Right)) CurrentChanged();
    return;
  case Qt::Key_F4:
    // ZoomClick toggles, so the two keys test the state first: F4 can only start zooming and F5
    // can only end it.
    if (zoomState == 0) ZoomClick();
    return;
  case Qt::Key_F5:
    if (zoomState != 0) ZoomClick();
    return;
  default:
    InterfaceEditForm::keyPressEvent(event);
  }
}

void TEyeDia::resizeEvent(QResizeEvent* event) {
  InterfaceEditForm::resizeEvent(event);
  // At the starting size of 640 by 460 this gives 380 by 440, as set in the constructor. The floor
  // of 100 keeps the picture from shrinking to nothing or to a negative size.
  const int w = std::max(100, width() - PictureLeft - 10), h = std::max(100, height() - 20);
  Shape1->setGeometry(PictureLeft, 10, w, h);
  FitPicture();
}

// Made on the first call and kept for later ones. Being held by pointer, the form is not destroyed
// with the statics at program exit, when the Qt application may already be gone.
TEyeDia& EyeDiaForm() {
  static TEyeDia* form = new TEyeDia;
  return *form;
}

TeyeDiaAdd& EyeDiaAddForm() {
  static TeyeDiaAdd* form = new TeyeDiaAdd;
  return *form;
}

bool RunEyeDia() {
  if (!PanelLayout.panels) return false;
  TEyeDia& f = EyeDiaForm();
  EyeDiaState& s = EyeDia();
  f.zoomState = 0;
  InitView(nullptr, f.view);
  // Tried before OpenEyeletLines, so that giving up here leaves the marks on the panels and the
  // working list untouched.
  if (!PanelLayout.mainView || !copysurface(PanelLayout.mainView, &f.view)) return false;
  OpenEyeletLines(s);
  f.FitPicture();
  f.Zoom->setText("Zoom:F4");
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  // The form still holds the flag from its last run.
  f.changed = false;
  f.CurrentChanged();
  f.firstEdit = f.EditLuff;
  SetDialogFont(&f);
  if (EyeletWindowMaximised.get()) f.showMaximized();
  f.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  const bool ok = f.ShowModal() == mrOk;
  // Remembered after Cancel as well as OK, for the next opening.
  EyeletWindowMaximised.set(f.isMaximized() ? 1 : 0);
  // Needed on both answers, since opening took the marks off the panels.
  CloseEyeletLines(s, ok);
  // Drops the display list of the copied view, which the next run copies afresh.
  KillDisplayList(&f.view);
  return ok;
}
