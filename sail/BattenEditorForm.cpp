// The "Battens" window.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ControlPt.h"
#include "core/Messages.h"
#include "core/PrefDesign.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "sail/BattenDias.h"
#include "sail/BattenEditor.h"
#include "sail/BattenEditorDia.h"
#include "sail/Battens.h"
#include "sail/GirthDia.h"
#include "sail/IMSGirths.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"
#include "sail/SailShape.h"
#include "sail/SketchAreaForms.h"

using platform::mrNone;
using platform::mrOk;

namespace {

// The unit code SyncUnitEdit gets for a batten's angle, whichever of the two angle edits shows it.
constexpr int DegreeUnit = 7;

// Turns clicks, typing and mouse moves into calls on the batten editor's functions and shows the
// result. The data lives in the globals Sail and BattenEd, so the window keeps little beyond its
// controls. Handlers that change the selection, the units or the mode first write a typed value
// back with SyncBattenEdits(false), then change the editor, then reload the edits through Refresh
// or SyncBattenEdits(true). The object is reused between runs, so Open must run before each modal
// loop and CloseBattenEditor after it.
class TBattenDia : public TSailDia {
public:
  TBattenDia() : TSailDia("Battens") {
    setMinimumSize(500, 580);
    // Qt sends move events without a pressed button only when tracking is on; the rubber band in
    // mouseMoveEvent needs them.
    setMouseTracking(true);
    auto* all = new QHBoxLayout(this);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    auto* side = new QVBoxLayout;
    all->addLayout(side);

    auto* icons = new QHBoxLayout;
    side->addLayout(icons);
    straightIcon = Icon(icons, "straightIcon", "straight", "display straight");
    smoothIcon = Icon(icons, "smoothIcon", "mould", "display mould");
    HollowIcon = Icon(icons, "HollowIcon", "hollow", "hollow");
    auto* displayGroup = new QButtonGroup(this);
    displayGroup->addButton(straightIcon);
    displayGroup->addButton(smoothIcon);
    displayGroup->addButton(HollowIcon);

    auto* grid = new QGridLayout;
    side->addLayout(grid);
    LabelLeech = Label(grid, 0, "LabelLeech", "Leech Pos.");
    EditLeech = Edit(grid, 0, "EditLeech");
    LabelRoach = Label(grid, 1, "LabelRoach", "Roach");
    EditRoach = Edit(grid, 1, "EditRoach");
    LabelLength = Label(grid, 2, "LabelLength", "Length");
    EditLength = Edit(grid, 2, "EditLength");
    radioLuffPos = Radio(grid, 3, "radioLuffPos", "Luff Pos.");
    EditLuffPos = Edit(grid, 3, "EditLuffPos");
    radioLeechAngle = Radio(grid, 4, "radioLeechAngle", "Leech Angle");
    EditAngle = Edit(grid, 4, "EditAngle");
    RadioLuffAngle = Radio(grid, 5, "RadioLuffAngle", "Luff Angle");
    EditLuffAngle = Edit(grid, 5, "EditLuffAngle");
    auto* radios = new QButtonGroup(this);
    // The ids 0, 1 and 2 are the values of posMode, and they also index the arrays in
    // ShowBattenControls and RadioClick, so all must keep this order.
    radios->addButton(radioLuffPos, 0);
    radios->addButton(radioLeechAngle, 1);
    radios->addButton(RadioLuffAngle, 2);
    // idClicked reports user clicks only, so setChecked in ShowBattenControls does not come back
    // into RadioClick.
    connect(radios, &QButtonGroup::idClicked, this, [this](int m) { RadioClick(m); });

    FullLength = Box(side, "FullLength", "full length");
    Scale = Box(side, "Scale", "Scale");
    smoothRoach = Box(side, "smoothRoach", "smooth roach");
    RoachFrom = new QGroupBox("roach from", this);
    RoachFrom->setObjectName("RoachFrom");
    auto* rf = new QVBoxLayout(RoachFrom);
    roachItems = new QButtonGroup(RoachFrom);
    for (int k = 0; k < 2; ++k) {
      auto* b = new QRadioButton(k == 0 ? "front of head" : "back of head", RoachFrom);
      b->setObjectName(k == 0 ? "frontOfHead" : "backOfHead");
      roachItems->addButton(b, k);
      rf->addWidget(b);
    }
    side->addWidget(RoachFrom);
    connect(roachItems, &QButtonGroup::idClicked, this, [this](int k) { RoachFromClick(k); });
    scaleScroll = new QScrollBar(Qt::Horizontal, this);
    scaleScroll->setObjectName("scaleScroll");
    scaleScroll->setRange(0, 100);
    side->addWidget(scaleScroll);
    // valueChanged also fires when code moves the bar, which is why Open blocks its signals while
    // setting it.
    connect(scaleScroll, &QScrollBar::valueChanged, this, [this](int v) {
      SetRoachScale(v);
      Shape1->update();
    });

    auto* commands = new QGridLayout;
    side->addLayout(commands);
    Delete = Button(commands, 0, 0, "Delete", "Delete");
    Install = Button(commands, 0, 1, "Install", "Install");
    Add = Button(commands, 1, 0, "Add", "Add");
    Units = Button(commands, 1, 1, "Units", "");
    Backstay = Button(commands, 2, 0, "Backstay", "Backstay");
    IMSGirths = Button(commands, 2, 1, "IMSGirths", "Girths - folding");
    GeneralGirths = Button(commands, 3, 0, "GeneralGirths", "Girths - points");
    IMS = Button(commands, 3, 1, "IMS", "About IMS");
    // A one-pixel button outside the window's visible area. It holds the default role in place of
    // OK, so that Enter takes over a typed value and leaves the window open.
    Default = new QPushButton("Default", this);
    Default->setObjectName("Default");
    Default->setFixedSize(1, 1);
    Default->move(-100, -100);
    auto* okRow = new QHBoxLayout;
    side->addLayout(okRow);
    // The row gets mrNone because the OK handler below sets mrOk itself, once the edits are
    // accepted.
    AddOkCancelRow(okRow, Ok, Cancel, mrNone);
    Ok->setObjectName("Ok");
    Cancel->setObjectName("Cancel");
    Ok->setDefault(false);
    Ok->setAutoDefault(false);
    Default->setDefault(true);

    connect(Ok, &QPushButton::clicked, this, [this] {
      EndPendingAdd();
      // Read before the sync, which deals with the typed text. If something was typed, this press
      // only takes it over and shows the outcome; a second press closes the window. A refused
      // value also keeps it open.
      bool typed = AnyTyped(Edits());
      if (SyncBattenEdits(false) && !typed) SetModalResult(mrOk);
    });
    connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(Delete, &QPushButton::clicked, this,
            [this] { Command([] { DeleteSelectedBatten(); }); });
    connect(Install, &QPushButton::clicked, this, [this] { InstallClick(); });
    connect(Backstay, &QPushButton::clicked, this, [this] { BackstayClick(); });
    connect(IMSGirths, &QPushButton::clicked, this, [this] { IMSGirthsClick(); });
    connect(GeneralGirths, &QPushButton::clicked, this, [this] { GeneralGirthsClick(); });
    connect(IMS, &QPushButton::clicked, this, [] {
      EndPendingAdd();
      ShowAboutIMS();
    });
    connect(straightIcon, &QToolButton::clicked, this, [this] { DisplayClick(0); });
    connect(smoothIcon, &QToolButton::clicked, this, [this] { DisplayClick(1); });
    connect(HollowIcon, &QToolButton::clicked, this, [this] { HollowIconClick(); });
    connect(smoothRoach, &QCheckBox::clicked, this, [this] {
      Sail.smoothRoach = smoothRoach->isChecked() ? 1 : 0;
      Repaint();
    });
    connect(FullLength, &QCheckBox::clicked, this, [this] {
      SetBattenFullLength(FullLength->isChecked());
      Refresh();
    });
    WatchEdits(Edits(), [this](QLineEdit*) { SyncBattenEdits(false); });
    Shape1->onMouseDown = [this](IntPoint p, int) { MouseDown(p); };
    Shape1->onMouseMove = [this](IntPoint p) {
      BattenMouseMove(p);
      Shape1->update();
    };
    Shape1->onMouseUp = [this](IntPoint p) {
      if (BattenMouseUp(p)) SyncBattenEdits(true);
      Shape1->update();
    };
    Shape1->onResize = [this] {
      // The layout can resize the sketch before the editor was ever opened; with no canvas there
      // is nothing to fit.
      if (!BattenEd.canvas) return;
      BattenEd.area = Shape1->Rect();
      GraphRect = BattenEd.area;
      MarkerRegion = {0, 0, Shape1->canvas.Width(), Shape1->canvas.Height()};
      // The area must be set before this call, and the views fitted before the repaint that draws
      // through them.
      FitBattenViews();
      Repaint();
    };
  }

  void Open() {
    if (BattenEditorMaximised.get()) setWindowState(windowState() | Qt::WindowMaximized);
    // Comes before the controls are filled, since it sets up the editor state they are read from
    // and takes the copy for Cancel.
    OpenBattenEditor(&Shape1->canvas, Shape1->Rect());
    smoothRoach->setVisible(false);
    smoothRoach->setChecked(Sail.smoothRoach == 1);
    roachItems->button(Sail.roachFromBackOfHead ? 1 : 0)->setChecked(true);
    ShowUnitSuffix();
    {
      // The factor in dims[10] becomes a bar position in tenths above 1: a factor of 3.5 gives 25,
      // and 1.25 gives 2.5, rounded to 3. Without the blocker, setValue would call SetRoachScale
      // with the rounded position although the user moved nothing.
      QSignalBlocker quiet(scaleScroll);
      scaleScroll->setValue(static_cast<int>(std::lround((Sail.dims[10] - 1) * 10)));
    }
    bool any = Sail.battenCount > 0;
    ShowBattenControls(any);
    SetHollowLabels(false);
    RoachFrom->setVisible(any && Sail.sailType != SailTypeGaff);
    HollowIcon->setVisible(any);
    straightIcon->setChecked(BattenDisplayMould.get() == 0);
    smoothIcon->setChecked(BattenDisplayMould.get() != 0);
    // Text typed but abandoned in an earlier run could still be marked as modified, and would then
    // be written into a batten by the next sync.
    for (QLineEdit* e : Edits())
      e->setModified(false);
    SyncBattenEdits(true);
    lastEdit = EditLeech;
    PaintBattenEditor();
    FocusEdit(this, EditLeech);
  }

  // The selected batten's values into the edits (show), or the first one modified back.
  bool SyncBattenEdits(bool show) {
    // A selected segment goes before a selected batten. With neither there is nothing to read or
    // refuse, so the answer is true and OK may go on.
    int32_t b = SelectedBatten();
    int32_t k = SelectedSegment();
    if (b < 1 && k < 1) return true;
    bool untouched = true, valid = true;
    double luff = Sail.luffFactor * Sail.luffLength;
    // In hollow mode EditRoach carries the segment's hollow, written straight through the
    // reference from SegmentHollow; the other edits are left alone. The limits are passed as
    // maximum, then minimum, here and in the calls below.
    if (k >= 1) {
      if (show || EditRoach->isModified())
        SyncFractionEdit(this, EditRoach, show, untouched, valid, SegmentHollow(k),
                         RoachSegmentLength(k), 50, -10);
      if (!show) Repaint();
      return valid;
    }
    BattenRec& r = Sail.battens[b];
    double leechLength = BattenLeechLength();
    // The edits count positions from the opposite end to the record: a leechPos of 0.7 shows as
    // 0.3, and 0.25 typed is stored as 0.75. These two and the roach are local copies, so a typed
    // value reaches the record only through the assignments further down. Length and angle are
    // bound to the record directly.
    double downLeech = 1 - r.leechPos;
    double downLuff = 1 - r.luffPos;
    double roach = r.roach;
    double foot = Sail.dims[0];
    // A full-length batten with length 0 has no length worked out yet, so it is calculated before
    // an edit is read.
    if (!show && r.fullLength && r.length == 0) FullLengthBattenLength(b);
    auto leechEdit = [&] {
      SyncFractionEdit(this, EditLeech, show, untouched, valid, downLeech, leechLength, 99, 1);
    };
    auto roachEdit = [&] {
      // A full-length batten passes 0 instead of its length as the reference for the roach.
      SyncLengthEdit(this, EditRoach, show, untouched, valid, roach, r.fullLength ? 0 : r.length,
                     foot, -foot);
    };
    auto lengthEdit = [&] {
      SyncLengthEdit(this, EditLength, show, untouched, valid, r.length, 0, 1.2 * luff, 0);
    };
    auto angleEdit = [&](QLineEdit* e) {
      SyncUnitEdit(this, e, show, untouched, valid, r.angle, DegreeUnit, 170, 30);
    };
    auto luffEdit = [&] {
      SyncFractionEdit(this, EditLuffPos, show, untouched, valid, downLuff, luff, 99, 1);
    };
    if (show) {
      leechEdit();
      roachEdit();
      lengthEdit();
      angleEdit(EditAngle);
      angleEdit(EditLuffAngle);
      luffEdit();
      return true;
    }
    // One call takes over only the first modified edit in this order. Refresh then calls this
    // method again with show set, which returns above, so the recursion ends after one level.
    if (EditLeech->isModified()) {
      leechEdit();
      // A point within 0.01 of its neighbour is refused; the edit shows where it stays.
      if (valid && !SetBattenLeechPos(1 - downLeech)) valid = false;
      Refresh();
    } else if (EditRoach->isModified()) {
      roachEdit();
      // A refused roach never reaches SetBattenRoach, and the Refresh below shows the stored one
      // again. With Scale checked the other battens' roaches change too.
      if (valid) SetBattenRoach(roach, Scale->isChecked());
      Refresh();
    } else if (EditLength->isModified()) {
      lengthEdit();
      Repaint();
    } else if (EditAngle->isModified() || EditLuffPos->isModified() ||
               EditLuffAngle->isModified()) {
      // Both angle edits write the same r.angle; posMode decides which of them is visible.
      if (EditAngle->isModified())
        angleEdit(EditAngle);
      else if (EditLuffPos->isModified())
        luffEdit();
      else
        angleEdit(EditLuffAngle);
      // Reached for the angle edits too, where downLuff is unchanged and the position is simply
      // put back.
      if (valid) r.luffPos = 1 - downLuff;
      // Moving the batten's line changes where it meets the luff, so full-length battens need new
      // lengths before the edits are shown again.
      ResetFullLengthBattens();
      SyncBattenEdits(true);
      Repaint();
    }
    return valid;
  }

  void ShowBattenControls(bool on) {
    // The caller passes false in hollow mode. The controls in the second list then stay visible,
    // because the hollow is typed in the roach edit.
    bool hollow = BattenEd.hollowMode != 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{Delete, EditLeech, EditLength, LabelLeech, LabelLength,
                                         FullLength, Scale, IMSGirths, GeneralGirths})
      w->setVisible(on);
    for (QWidget* w : std::initializer_list<QWidget*>{Units, EditRoach, LabelRoach, scaleScroll})
      w->setVisible(on || hollow);
    RoachFrom->setVisible(on && Sail.sailType != SailTypeGaff);
    smoothRoach->setVisible(hollow);
    int32_t b = SelectedBatten();
    bool radios = on && !hollow && b >= 1;
    radioLuffPos->setVisible(radios);
    radioLeechAngle->setVisible(radios);
    RadioLuffAngle->setVisible(radios);
    // The 1 only fills in when no batten is selected; the edits below also need radios, which is
    // false then.
    uint8_t mode = b >= 1 ? Sail.battens[b].posMode : 1;
    EditLuffPos->setVisible(radios && mode == 0);
    EditAngle->setVisible(radios && mode == 1);
    EditLuffAngle->setVisible(radios && mode == 2);
    if (radios) {
      QRadioButton* r[] = {radioLuffPos, radioLeechAngle, RadioLuffAngle};
      // The limit keeps the index inside the array: a mode above 2 checks the last radio, while
      // none of the three edits matches it.
      r[std::min<int>(mode, 2)]->setChecked(true);
      FullLength->setChecked(Sail.battens[b].fullLength != 0);
      // The length of a full-length batten is calculated, so it cannot be typed.
      EditLength->setEnabled(!Sail.battens[b].fullLength);
    }
  }

  void SetHollowLabels(bool hollow) {
    for (QWidget* w : std::initializer_list<QWidget*>{Backstay, Install, Add, IMS})
      w->setVisible(!hollow);
    LabelRoach->setText(hollow ? "Hollow" : "Roach");
    // Open calls this before the window is first shown; the visibility test then leaves the focus
    // alone.
    if (Sail.battenCount > 0 && isVisible()) FocusEdit(this, EditRoach);
  }

  void Refresh() {
    // Brings the controls and edits in line with Sail and the selection. It only asks the widget
    // to update; Repaint is the one that draws the editor again on the canvas.
    bool any = Sail.battenCount > 0;
    HollowIcon->setVisible(any);
    ShowBattenControls(any && !BattenEd.hollowMode);
    if (BattenEd.hollowMode) ShowBattenControls(false);
    SyncBattenEdits(true);
    Shape1->update();
  }
  void Repaint() {
    PaintBattenEditor();
    Shape1->update();
  }

  template <class F> void Command(F f) {
    // A half-placed batten is dropped before the command runs, so the command never meets the
    // placing state.
    EndPendingAdd();
    f();
    Refresh();
    FocusEdit(this, lastEdit);
  }

  void MouseDown(IntPoint p) {
    // The typed value belongs to the batten selected now, so it must be stored before the click
    // can select another. While placing, the click sets a new batten and the edits are left alone.
    if (BattenEd.mouseState != MousePlacing) SyncBattenEdits(false);
    bool wasEmpty = Sail.battenCount == 0;
    BattenMouseDown(p, Scale->isChecked());
    // The first batten of an empty sail brings back the normal labels and moves the focus to its
    // roach.
    if (wasEmpty && Sail.battenCount > 0) SetHollowLabels(false);
    Refresh();
  }

  void AddClick() {
    if (Sail.battenCount >= MaxEditorBattens) return;
    // The rubber band starts at the middle of the Add button, converted to sketch coordinates. The
    // button stands beside the sketch, so the point lies outside it.
    QPoint c = Add->mapTo(this, Add->rect().center());
    QPoint s = Shape1->mapFrom(this, c);
    StartAddBatten({s.x(), s.y()});
    Shape1->update();
  }

  void DefaultClick() {
    EndPendingAdd();
    SyncBattenEdits(false);
  }

  void InstallClick() {
    EndPendingAdd();
    // The dialog starts from the present number of battens, or from 1 on a sail without any.
    int32_t count = std::max<int32_t>(Sail.battenCount, 1);
    bool full = false;
    if (!RunEvenBattensDia(count, full)) return;
    InstallEvenBattens(count, full);
    SetHollowLabels(false);
    Refresh();
  }

  void BackstayClick() {
    EndPendingAdd();
    if (RunBackstayDia()) {
      FitBattenViews();
      Repaint();
    }
  }

  void IMSGirthsClick() {
    EndPendingAdd();
    SyncBattenEdits(false);
    if (RunIMSGirthDialog(BattenEd.girthLines)) {
      // The roaches are taken from the curve first, because the full-length battens' lengths
      // follow from them.
      RoachFromCurveAll();
      UpdateFullLengthBattens();
      ResetFullLengthBattens();
      BattenEd.girthsShown = true;
    }
    // Done after Cancel in the girth dialog as well, so the sketch and views are always rebuilt.
    BuildBattenSketch();
    FitBattenViews();
    Refresh();
    Repaint();
  }

  void GeneralGirthsClick() {
    EndPendingAdd();
    SyncBattenEdits(false);
    // The interfaces must be empty before RecalcSailShape, so that the girth dialog opens on a
    // shape calculated without them.
    EmptyLayoutInterfaces();
    RecalcSailShape();
    ShowGirthDialog();
    BuildBattenSketch();
    FitBattenViews();
    Repaint();
  }

  void UnitsClick() {
    // A typed number must be read in the unit it was typed in; after the toggle the same digits
    // would mean another length.
    SyncBattenEdits(false);
    ToggleUnits();
    SyncBattenEdits(true);
    FocusEdit(this, lastEdit);
  }

  void DisplayClick(int mould) {
    SyncBattenEdits(false);
    BattenDisplayMould.set(static_cast<uint8_t>(mould));
    // The three icons exclude one another, so choosing a display also leaves hollow mode. This has
    // to precede Refresh, which reads hollowMode to pick the controls.
    SetHollowMode(false);
    SetHollowLabels(false);
    Refresh();
  }

  void HollowIconClick() {
    if (Sail.battenCount < 1) return;
    // EditRoach serves both roach and hollow. A typed roach must be stored before the mode
    // changes, or it would be taken as the hollow of a segment.
    SyncBattenEdits(false);
    SetHollowMode(true);
    ShowBattenControls(false);
    SetHollowLabels(true);
    smoothRoach->setVisible(true);
    smoothRoach->setChecked(Sail.smoothRoach == 1);
    SyncBattenEdits(true);
    Shape1->update();
  }

  void RadioClick(int mode) {
    if (SelectedBatten() >= 1) SetBattenPosMode(static_cast<uint8_t>(mode));
    // Refresh makes the edit of the new mode visible, so it has to come before the focus moves
    // there.
    Refresh();
    QLineEdit* e[] = {EditLuffPos, EditAngle, EditLuffAngle};
    FocusEdit(this, e[mode]);
  }

  void RoachFromClick(int k) {
    // Button 0 is the front of the head and 1 the back. Clicking the reference already in use asks
    // nothing.
    if (k == Sail.roachFromBackOfHead) return;
    platform::ScreenPoint m = platform::MousePos();
    if (MessageBoxAt("This will change the location and angle of battens.  Hence the leech curve "
                     "will change.",
                     true, false, 7, m.y, m.x) != platform::mrYes) {
      // Qt has checked the clicked button by now, so a refusal must check the old one again.
      // setChecked does not raise idClicked, so the question is not repeated.
      roachItems->button(Sail.roachFromBackOfHead ? 1 : 0)->setChecked(true);
      return;
    }
    SwitchRoachReference(k == 1);
    Refresh();
  }

  // Used to watch the edits, to clear their modified marks and to detect typing on OK. A new edit
  // must be added here and in SyncBattenEdits.
  std::vector<QLineEdit*> Edits() const {
    return {EditLeech, EditRoach, EditLength, EditAngle, EditLuffPos, EditLuffAngle};
  }

  // The constructor creates all of these. Units, Ok, Cancel and lastEdit are not declared here;
  // they are inherited.
  TSketchArea* Shape1;
  QToolButton *straightIcon, *smoothIcon, *HollowIcon;
  QLabel *LabelLeech, *LabelLength, *LabelRoach;
  QLineEdit *EditLeech, *EditLuffPos, *EditAngle, *EditLuffAngle, *EditLength, *EditRoach;
  QRadioButton *radioLuffPos, *radioLeechAngle, *RadioLuffAngle;
  QCheckBox *FullLength, *Scale, *smoothRoach;
  QGroupBox* RoachFrom;
  QButtonGroup* roachItems;
  QScrollBar* scaleScroll;
  QPushButton *Delete, *Install, *Add, *Backstay, *IMSGirths, *GeneralGirths, *IMS, *Default;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    TSailDia::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
      auto* k = static_cast<QKeyEvent*>(event);
      // Inside an edit these keys step through the battens instead of moving the caret; returning
      // true keeps them from the edit.
      if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right) {
        keyPressEvent(k);
        return true;
      }
    }
    return false;
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Returning without the base class keeps Enter from reaching the dialog's own default button
      // handling as well.
      DefaultClick();
      return;
    case Qt::Key_Left:
    case Qt::Key_Right:
      // Stores the typed value while its batten is still selected. Left steps up the leech, Right
      // down.
      SyncBattenEdits(false);
      StepSelection(event->key() == Qt::Key_Left);
      Refresh();
      return;
    default:
      TSailDia::keyPressEvent(event);
    }
  }
  // While a batten is being placed the rubber band follows the mouse over the whole window.
  void mouseMoveEvent(QMouseEvent* event) override {
    if (BattenEd.mouseState == MousePlacing) {
      QPoint p = Shape1->mapFrom(this, event->position().toPoint());
      BattenMouseMove({p.x(), p.y()});
      Shape1->update();
    }
    TSailDia::mouseMoveEvent(event);
  }
  void done(int r) override {
    // Runs for OK and Cancel alike, before the base class closes the window; Open reads the
    // setting back.
    BattenEditorMaximised.set(isMaximized() ? 1 : 0);
    TSailDia::done(r);
  }

private:
  QToolButton* Icon(QHBoxLayout* row, const char* name, const char* caption, const char* hint) {
    QToolButton* b = NewSpeedButton(name, caption, hint);
    row->addWidget(b);
    return b;
  }
  QLabel* Label(QGridLayout* grid, int row, const char* name, const char* caption) {
    return NewControl<QLabel>(name, caption, grid, row, 0);
  }
  QLineEdit* Edit(QGridLayout* grid, int row, const char* name) {
    return NewControl<QLineEdit>(name, {}, grid, row, 1);
  }
  QRadioButton* Radio(QGridLayout* grid, int row, const char* name, const char* caption) {
    auto* r = NewControl<QRadioButton>(name, caption, grid, row, 0);
    // Without focus of its own, a clicked radio leaves the keyboard in the edit until RadioClick
    // moves it.
    r->setFocusPolicy(Qt::NoFocus);
    return r;
  }
  QCheckBox* Box(QVBoxLayout* into, const char* name, const char* caption) {
    auto* b = NewControl<QCheckBox>(name, caption);
    into->addWidget(b);
    return b;
  }
  QPushButton* Button(QGridLayout* grid, int row, int column, const char* name,
                      const char* caption) {
    auto* b = NewControl<QPushButton>(name, caption, grid, row, column);
    // Otherwise Qt would make a focused button the default one, and Enter would press it.
    b->setAutoDefault(false);
    return b;
  }
};

} // namespace

namespace {
// The first call builds the window, so the Qt application object must already exist.
TBattenDia& BattenForm() {
  static TBattenDia* form = new TBattenDia; // created once and kept for the run
  return *form;
}
} // namespace

platform::Form& BattenEditorWindow() {
  return BattenForm();
}

bool ShowBattenDialog() {
  TBattenDia* form = &BattenForm();
  form->Open();
  bool ok = form->RunModal() == mrOk;
  // The close routine must run after Cancel too, as it restores the copy. Its answer is returned
  // instead of ok because it can be true even then.
  return CloseBattenEditor(ok);
}
