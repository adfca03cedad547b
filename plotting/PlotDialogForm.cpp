// The plot dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefPlot.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "panels/NestList.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"
#include "plotting/PlotDialog.h"
#include "plotting/PlotJob.h"
#include "plotting/SpeedDialog.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Gives a length held in millimetres as text in the user's unit and number of decimals, for the
// frame boundaries and the lifts.
std::string LengthText(double mm) {
  std::string s;
  LengthToStr(LengthUnit.get(), Decimals.get(), 0, mm, s);
  return s;
}

// Run asks this once before showing the form, to decide whether "Plot Selected Panels" can be
// pressed; an empty nest gives false.
bool AnyPanelSelected() {
  for (const Panel2D* p = NestList; p; p = p->next)
    if (p->selected) return true;
  return false;
}

// The "All" choice is kept from one run to the next.
bool allChosen = true;

// The plot dialog a nest job shows before it runs.
class TPlotFrom2 : public platform::Form {
public:
  // Builds the widgets and connections once; Run fills in the values for each job. The buttons are
  // connected through clicked, which Qt sends for a user's click but not for setChecked, so
  // filling the form does not start the handlers.
  TPlotFrom2() {
    setWindowTitle("Plot");
    auto* all = new QVBoxLayout(this);
    auto* frames = new QGroupBox("frames", this);
    auto* fl = new QGridLayout(frames);
    All = new QRadioButton("All", frames);
    All->setObjectName("All");
    From = new QRadioButton("From", frames);
    From->setObjectName("From");
    EditFrom = Edit(frames, "EditFrom");
    Label2 = new QLabel("to", frames);
    EditTo = Edit(frames, "EditTo");
    fromMM = new QLabel(frames);
    fromMM->setObjectName("fromMM");
    ToMM = new QLabel(frames);
    ToMM->setObjectName("ToMM");
    fl->addWidget(All, 0, 0, 1, 4);
    fl->addWidget(From, 1, 0);
    fl->addWidget(EditFrom, 1, 1);
    fl->addWidget(Label2, 1, 2);
    fl->addWidget(EditTo, 1, 3);
    fl->addWidget(fromMM, 2, 1);
    fl->addWidget(ToMM, 2, 3);
    all->addWidget(frames);

    auto* lines = new QGroupBox("lines", this);
    auto* ll = new QHBoxLayout(lines);
    plot = Box(lines, ll, "plot", "plot");
    cut = Box(lines, ll, "cut", "cut");
    back = Box(lines, ll, "back", "back");
    back->setToolTip("consider lines that are marked as Back in Tolvenrand shaping.  Normaly not "
                     "ticked.");
    all->addWidget(lines);

    cutLinesGroup = new QGroupBox("cut lines", this);
    cutLinesGroup->setObjectName("cutLinesGroup");
    auto* cl = new QHBoxLayout(cutLinesGroup);
    // The order is the tool number stored in CutLineTool: 0 pen, 1 rotary blade, 2 straight blade.
    // ToolClick, SetTool and Tool use the same index.
    const char* names[3] = {"penBladeRadio", "rotaryBladeRadio", "straightBladeRadio"};
    const char* captions[3] = {"pen", "rotary blade", "straight blade"};
    for (int i = 0; i < 3; ++i) {
      tool[i] = new QRadioButton(captions[i], cutLinesGroup);
      tool[i]->setObjectName(names[i]);
      // With Qt's own exclusion off, SetTool can check and uncheck each button freely. A click on
      // the checked button would then uncheck it, which ToolClick undoes by setting that tool
      // again.
      tool[i]->setAutoExclusive(false);
      cl->addWidget(tool[i]);
      QObject::connect(tool[i], &QRadioButton::clicked, this, [this, i] { ToolClick(i); });
    }
    all->addWidget(cutLinesGroup);

    auto* penRow = new QHBoxLayout;
    LabelPen = new QLabel("pen", this);
    PenList = new QComboBox(this);
    PenList->setObjectName("PenList");
    penRow->addWidget(LabelPen);
    penRow->addWidget(PenList);
    all->addLayout(penRow);
    screenplot = Box(this, all, "screenplot", "screen plot only");
    DontHome = Box(this, all, "DontHome", "don't home");
    dontHomeX = Box(this, all, "dontHomeX", "don't home X");

    auto* display = new QGroupBox(this);
    display->setObjectName("display");
    auto* dl = new QGridLayout(display);
    PenSpeed = Value(display, dl, 0, "PenSpeed", "pen speed", PenSpeedLabel);
    PenLift = Value(display, dl, 1, "PenLift", "pen lift", PenLiftLabel);
    cutSpeed = Value(display, dl, 2, "cutSpeed", "cut speed", cutSpeedLabel);
    knifeLift = Value(display, dl, 3, "knifeLift", "blade lift", knifeLiftLabel);
    all->addWidget(display);

    // The three buttons with mrNone leave closing to their handlers: PlotClick sets mrOk itself,
    // once the frame range has passed its checks.
    PlotButton = AddButton("Plot", mrNone);
    PlotButton->setObjectName("PlotButton");
    PlotButton->setDefault(true);
    PlotSelected = AddButton("Plot Selected Panels", mrNone);
    PlotSelected->setObjectName("PlotSelected");
    PlotOptions = AddButton("Plot Options", mrNone);
    PlotOptions->setObjectName("PlotOptions");
    Cancel = AddButton("Cancel", mrCancel);
    Cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {PlotButton, PlotSelected, PlotOptions, Cancel})
      buttons->addWidget(b);
    all->addLayout(buttons);

    QObject::connect(All, &QRadioButton::clicked, this, [this] { ChooseAll(true); });
    QObject::connect(From, &QRadioButton::clicked, this, [this] { ChooseAll(false); });
    QObject::connect(cut, &QCheckBox::clicked, this, [this] { CutClick(); });
    QObject::connect(PlotButton, &QPushButton::clicked, this, [this] { PlotClick(false); });
    QObject::connect(PlotSelected, &QPushButton::clicked, this, [this] { PlotClick(true); });
    QObject::connect(PlotOptions, &QPushButton::clicked, this, [this] { PlotOptionsClick(); });
    // Leaving either frame edit reads both of them, so the lengths below follow the typed numbers
    // before Plot is pressed.
    auto* exits = NewEditExitFilter(this, [this] { UpdateFrameRange(false); });
    EditFrom->installEventFilter(exits);
    EditTo->installEventFilter(exits);
  }

  // Fills the form from the settings, shows it, and on OK stores the choices and hands the frame
  // range back. Returns true only for OK with at least one frame in the range; after Cancel the
  // settings from the check boxes and tool buttons are not written.
  bool Run(int32_t& first, int32_t& last, double& frameStart, uint8_t forceScreen,
           uint8_t& backLines, uint8_t saveButton, uint8_t& selectedOnly, double& frameEnd) {
    // The form lives on between jobs, so the range and the selected flag of the last job must be
    // reset here.
    from = 1;
    selected = 0;
    PlotButton->setText(saveButton ? "Save" : "Plot");
    // Asked once for each run; the tool group, the speed display and the pen offsets all rely on
    // this copy.
    cutter = IsCutter();
    cutSpeedLabel->setVisible(cutter);
    knifeLiftLabel->setVisible(cutter);
    tool[2]->setVisible(cutter && StraightBlade.get() != 0);
    screenplot->setEnabled(!forceScreen);
    // Must come before the box is filled from the setting: the disabled box then shows a tick, and
    // OK writes the same 1 back.
    if (forceScreen) ScreenPlotOnly.set(1);
    // The tool has to be set before UpdateSpeedDisplay, which reads it back from the buttons. A
    // stored 2 without a straight blade fitted shows as 1, so the hidden third button is not the
    // checked one.
    SetTool(ShownCutTool(CutLineTool.get(), StraightBlade.get() != 0));
    LabelPen->setVisible(cutter);
    PenList->setVisible(cutter);
    screenplot->setChecked(ScreenPlotOnly.get() != 0);
    plot->setChecked(PlotPlotLines.get() != 0);
    cut->setChecked(PlotCutLines.get() != 0);
    back->setChecked(backLines != 0);
    // The check box member hides the setting of the same name, so the setting needs the leading
    // ::.
    DontHome->setChecked(::DontHome.get() != 0);
    dontHomeX->setChecked(DontHomeX.get() != 0);
    ShowCutGroup();
    UpdateSpeedDisplay();
    CountFrames(count);
    to = count;
    All->setText(QString::fromStdString(AllFramesCaption(count)));
    All->setChecked(allChosen);
    From->setChecked(!allChosen);
    PenList->clear();
    // At least one pen is listed even when the stored count is 0, matching ChosenPen. A current
    // pen of 0 is raised to 1 and so selects index 0.
    int32_t pens = std::clamp<int32_t>(PenCount.get(), 1, MaxPens);
    for (int32_t p = 1; p <= pens; ++p)
      PenList->addItem(QString::fromLatin1(PenName(p).get().c_str()));
    PenList->setCurrentIndex(std::clamp<int32_t>(CurrentPen.get(), 1, pens) - 1);
    EditFrom->setModified(false);
    EditTo->setModified(false);
    // Needs count, from and to as set above: it puts the full range into the edits and the
    // matching lengths below them.
    UpdateFrameRange(true);
    UpdateFrameControls();
    // Frame n lies between boundaries n - 1 and n, so frames 2 to 3 run from boundary 1 to
    // boundary 3. The caller's two positions are filled for the full range here and again after OK
    // for the chosen one.
    FrameBoundaryAt(from - 1, frameStart);
    FrameBoundaryAt(to, frameEnd);
    PlotSelected->setEnabled(AnyPanelSelected());
    SetDialogFont(this);
    int result = ShowModal();
    bool ok = false;
    if (result == mrOk) {
      // For a typed range PlotClick has already refused from > to. With "All" a count of 0 gives
      // the range 1 to 0, and the result is false although the choices below are still stored.
      ok = to >= from;
      ScreenPlotOnly.set(screenplot->isChecked());
      PlotPlotLines.set(plot->isChecked());
      PlotCutLines.set(cut->isChecked());
      backLines = back->isChecked();
      // Without a cutter the tool buttons are hidden, so CutLineTool keeps its stored value and
      // the cut lines go to the pen. On a cutter, tool 0 means the pen as well.
      if (cutter) {
        int t = Tool();
        CutLineTool.set(static_cast<uint8_t>(t));
        UsePenForKnife.set(t == 0);
      } else {
        UsePenForKnife.set(1);
      }
      first = from;
      last = to;
      FrameBoundaryAt(from - 1, frameStart);
      FrameBoundaryAt(to, frameEnd);
      selectedOnly = selected;
      ::DontHome.set(DontHome->isVisible() && DontHome->isChecked());
      DontHomeX.set(dontHomeX->isVisible() && dontHomeX->isChecked());
    }
    // Remembered after Cancel too, unlike the settings above.
    allChosen = All->isChecked();
    PenList->clear();
    return ok;
  }

  void ChooseAll(bool chooseAll) {
    if (!isVisible()) return;
    All->setChecked(chooseAll);
    From->setChecked(!chooseAll);
    UpdateFrameControls();
  }

  // Exchanges the range with the two edits, filling them when show is true, and rewrites the
  // lengths. Both edits share one valid flag, so false means that at least one was refused;
  // PlotClick then stays in the dialog.
  bool UpdateFrameRange(bool show) {
    bool untouched = true;
    bool valid = true;
    // The edit helper works on 16-bit words, so the range goes through copies and is taken back
    // afterwards.
    uint16_t f = static_cast<uint16_t>(from);
    uint16_t t = static_cast<uint16_t>(to);
    SyncWordEdit(this, EditFrom, show, untouched, valid, f, count, 1);
    SyncWordEdit(this, EditTo, show, untouched, valid, t, count, 1);
    from = f;
    to = t;
    double x = 0;
    // The start of the first frame is the boundary before it, the end of the last frame its own
    // boundary: 2 to 3 shows boundaries 1 and 3.
    FrameBoundaryAt(from - 1, x);
    fromMM->setText(QString::fromStdString(LengthText(x)));
    FrameBoundaryAt(to, x);
    ToMM->setText(QString::fromStdString(LengthText(x)));
    return valid;
  }

  // The edits, their lengths and the "to" label show only for a typed range, and the two homing
  // boxes only in debug mode. Run calls this before showing the form, ChooseAll after each change.
  void UpdateFrameControls() {
    bool range = From->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(EditFrom), static_cast<QWidget*>(EditTo),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(fromMM),
                       static_cast<QWidget*>(ToMM)})
      w->setVisible(range);
    if (range) FocusEdit(this, EditFrom);
    DontHome->setVisible(DebugOn());
    dontHomeX->setVisible(DebugOn());
  }

  // Reads the tool and the cut box from the form, not from the settings, so it must follow each
  // change of either.
  void UpdateSpeedDisplay() {
    PenSpeed->setText(QString::number(::PenSpeed.get()));
    PenLift->setText(QString::fromStdString(LengthText(::PenLift.get())));
    int t = Tool();
    // Speed and lift of a blade apply only when a cutter really cuts with one: tool 0, a pen
    // plotter or an unticked cut box hides all four labels.
    bool shown = cut->isChecked() && cutter && (t == 1 || t == 2);
    if (shown) {
      cutSpeed->setText(QString::number(t == 1 ? RotarySpeed.get() : StraightSpeed.get()));
      knifeLift->setText(QString::fromStdString(
          LengthText(t == 1 ? RotaryKnifeLift.get() : StraightKnifeLift.get())));
    }
    for (QWidget* w : {static_cast<QWidget*>(cutSpeed), static_cast<QWidget*>(knifeLift),
                       static_cast<QWidget*>(cutSpeedLabel), static_cast<QWidget*>(knifeLiftLabel)})
      w->setVisible(shown);
  }

  void ShowCutGroup() { cutLinesGroup->setVisible(cutter && cut->isChecked()); }

  // The box has already changed when this runs, so isChecked is the new state. On a pen plotter,
  // unticking needs a Yes; with another answer the tick is put back before the display is updated.
  void CutClick() {
    if (!isVisible()) return;
    if (!cutter && !cut->isChecked()) {
      if (MessageBoxAt("cut is normally ticked even if using a pen plotter.  Are you sure you "
                       "want to turn off?",
                       false, true, 0, -1, -1) != platform::mrYes)
        cut->setChecked(true);
    }
    ShowCutGroup();
    UpdateSpeedDisplay();
  }

  void ToolClick(int i) {
    if (!isVisible()) return;
    SetTool(i);
    UpdateSpeedDisplay();
  }

  // Checks the range, then stores the pen and closes with mrOk; Run stores the other choices. Both
  // early returns leave the dialog open with the settings untouched.
  void PlotClick(bool selectedPanels) {
    if (!isVisible()) return;
    // Enter can press the default button while an edit still has the focus, so the typed numbers
    // are read here first.
    if (!UpdateFrameRange(false)) return;
    // "All" overrides whatever numbers are left in the hidden edits.
    if (All->isChecked()) {
      from = 1;
      to = count;
    } else if (from > to) {
      // Closing would start nothing and say nothing.
      ShowMsg(FromAfterToText);
      FocusEdit(this, EditFrom);
      return;
    }
    if (selectedPanels) selected = 1;
    // The offsets in use must follow the pen just stored; on a plotter that is no cutter they
    // become 0.
    int32_t pen = ChosenPen(PenList->currentIndex(), PenCount.get());
    CurrentPen.set(pen);
    SetPenOffsetInUse(pen, cutter);
    SetModalResult(mrOk);
  }

  void PlotOptionsClick() {
    if (!isVisible()) return;
    // The options dialog can change these two gaps, so their values are kept to compare with and
    // put back.
    double gap = Fabric1078.get();
    double envelope = PanelGap.get();
    const QPoint corner = frameGeometry().topLeft();
    if (EditPlotOptionsAt(corner.x() + 100, corner.y() + 200)) {
      if (Fabric1078.get() != gap || PanelGap.get() != envelope) {
        ShowMsg("Sorry \"Gap between Panels\" can not be changed here.  You will need to go to "
                "the \"Fabric\" menu.");
        Fabric1078.set(gap);
        PanelGap.set(envelope);
      }
      // The options may have changed speeds and lifts that are on display.
      UpdateSpeedDisplay();
    }
  }

  // Checks one button, unchecks the other two and marks the checked one in red. The speed display
  // is not touched here, so callers update it afterwards.
  void SetTool(int t) {
    for (int i = 0; i < 3; ++i) {
      tool[i]->setChecked(i == t);
      tool[i]->setStyleSheet(i == t ? "color: red" : "");
    }
  }
  // With no button checked the rotary blade is taken, the same fallback as ShownCutTool.
  int Tool() const {
    for (int i = 0; i < 3; ++i)
      if (tool[i]->isChecked()) return i;
    return 1;
  }

  QRadioButton *All, *From;
  QLineEdit *EditFrom, *EditTo;
  QLabel *Label2, *fromMM, *ToMM, *LabelPen;
  QCheckBox *plot, *cut, *back, *screenplot, *DontHome, *dontHomeX;
  QGroupBox* cutLinesGroup;
  QRadioButton* tool[3];
  QComboBox* PenList;
  QLabel *PenSpeed, *PenLift, *cutSpeed, *knifeLift;
  QLabel *PenSpeedLabel, *PenLiftLabel, *cutSpeedLabel, *knifeLiftLabel;
  QPushButton *PlotButton, *PlotSelected, *PlotOptions, *Cancel;
  // The range counts from 1 and includes both ends; count is the number of frames in the nest,
  // renewed by each Run.
  int32_t from = 1, to = 1, count = 1;
  // Set by "Plot Selected Panels" and handed to the caller by Run.
  uint8_t selected = 0;
  bool cutter = false;

protected:
  // Arrow keys that move the focus are used up here; other keys go on to the base form.
  void keyPressEvent(QKeyEvent* event) override {
    if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
  }

private:
  QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
  }
  QCheckBox* Box(QWidget* parent, QBoxLayout* into, const char* name, const char* caption) {
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    into->addWidget(b);
    return b;
  }
  // Adds a row of caption and value. The value label is returned and the caption comes back
  // through label, so that UpdateSpeedDisplay can hide both together.
  QLabel* Value(QWidget* parent, QGridLayout* grid, int row, const char* name, const char* caption,
                QLabel*& label) {
    label = new QLabel(caption, parent);
    auto* v = new QLabel(parent);
    v->setObjectName(name);
    grid->addWidget(label, row, 0);
    grid->addWidget(v, row, 1);
    return v;
  }
};

bool RunPlotDialogForm(int32_t& first, int32_t& last, double& frameStart, uint8_t forceScreen,
                       uint8_t& backLines, uint8_t saveButton, uint8_t& selectedOnly,
                       double& frameEnd) {
  // Built at the first call and then kept, so later jobs reuse the same widgets and the last "All"
  // or "From" choice is restored by Run.
  static TPlotFrom2* form = new TPlotFrom2;
  // Placed anew for every nest job, where the mouse is.
  form->placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(*form, mouse.x, mouse.y, 7);
  return form->Run(first, last, frameStart, forceScreen, backLines, saveButton, selectedOnly,
                   frameEnd);
}

} // namespace

// Only sets the hook; the form itself is not built until a job first calls it.
void InstallPlotDialog() {
  RunPlotDialogHook = RunPlotDialogForm;
}
