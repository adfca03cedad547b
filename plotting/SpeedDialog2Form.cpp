// The nesting window's plot options dialog, with a page per tool.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "core/FabricData.h"
#include "core/MachineTypes.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/PrefFiles.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/UnitEditsForms.h"
#include "machine/setup/Hardware.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"
#include "plotting/OptionPagesForm.h"
#include "plotting/SpeedDialog.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr int DegreeUnit = 7;
// The values are used as tab indexes, so their order must match the order of the AddOptionPage
// calls in the constructor.
enum Page { General = 0, Speed, Pen, Rotary, Straight };

// Remembers the number field that last took the focus, so that the option boxes and the
// file buttons can give it back.
class OptionsEnterFilter : public QObject {
public:
  OptionsEnterFilter(QObject* parent, std::function<void(QLineEdit*)> onEnter)
      : QObject(parent), onEnter_(std::move(onEnter)) {}
  // Returns false in every case, so the watched field still handles the focus event itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn)
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) onEnter_(edit);
    return false;
  }

private:
  std::function<void(QLineEdit*)> onEnter_;
};

// One number field of the record: how it is shown and read.
struct NumberField {
  // The helpers fill this struct by position, so a change in the order of its members must be
  // followed in each push_back on fields.
  QLineEdit* edit = nullptr;
  enum Kind { Word, Length, Angle } kind = Length;
  int offset = 0;                              // in the fabric record
  // With a shift of 1000, a stored 90 is held and shown as 1090, and saving takes the 1000 off
  // again.
  double shift = 0;                            // shown = stored + shift
  // Called afresh at each Sync, because some limits depend on the debug setting or the machine.
  // The maximum comes first.
  std::function<void(double&, double&)> range; // (max, min) now
};

// The nesting window's plot options dialog, a page per tool.
class TspeedDia2 : public platform::Form {
public:
  // Builds the widgets once and fills in no values; that is left to Open, which runs before each
  // showing. Len, Word, Speedf, Ang and Cusp also enter their field in the fields table, which
  // then drives loading, checking and saving.
  TspeedDia2() {
    auto* all = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setMaximumHeight(60);
    all->addWidget(Memo1);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    all->addWidget(PageControl);

    auto* g = AddOptionPage(PageControl, "General");
    // Not in the fields table, because the record keeps a factor of the table length instead of a
    // length. Open, Sync and SavePlotOptions therefore each handle it separately.
    frameLength = AddLabelledEdit(g, "frameLength", "table size");
    edgeshift = Len(g, "edgeshift", "fabric edge shift", EdgeShift.offset, 1000, 0);
    TableY = AddLabelledEdit(g, "TableY", "table width");
    TableY->setReadOnly(true);
    EnvelopeGap = Len(g, "EnvelopeGap", "gap between panels", PanelGap.offset, 1000, 0);
    warnCutting = AddOptionBox(g, "warnCutting", "warn before cutting");
    PartialCutting = AddOptionBox(g, "PartialCutting", "partial cutting");
    PlotLength = Len(g, "PlotLength", "plot", PlotSectionLength.offset, 100000, 0);
    CutLength = Len(g, "CutLength", "cut", CutSectionLength.offset, 100000, 0);
    ZHome = Ang(g, "ZHome", "z-home Angle", ZHomeAngle.offset, 1000, 1000000, 45);
    bounceDown = AddOptionBox(g, "bounceDown", "down");
    cutBounceDown = Word(g, "cutBounceDown", "", BounceDownValue.offset, 200, 0);
    bounceUp = AddOptionBox(g, "bounceUp", "up");
    cutBounceUp = Word(g, "cutBounceUp", "", BounceUpValue.offset, 200, 0);

    auto* s = AddOptionPage(PageControl, "Speed");
    // The leading :: is needed since the member of the same name hides the global record field
    // inside this class.
    MoveSpeed = Speedf(s, "MoveSpeed", "move speed", ::MoveSpeed.offset);
    PenSpeed = Speedf(s, "PenSpeed", "pen speed", ::PenSpeed.offset);
    RotarySpeed = Speedf(s, "RotarySpeed", "rotary speed", ::RotarySpeed.offset);
    StraightSpeed = Speedf(s, "StraightSpeed", "straight speed", ::StraightSpeed.offset);
    PenDelay = Word(s, "PenDelay", "pen delay", ::PenDelay.offset, 4000, 0);
    rotaryDelay = Word(s, "rotaryDelay", "rotary delay", RotaryDelay.offset, 4000, 0);
    straightDelay = Word(s, "straightDelay", "straight delay", StraightDelay.offset, 4000, 0);
    // The position of an item is its meaning: ShownAccelIndex picks the button, and
    // SavePlotOptions turns the index back into step and half. New items can't simply be put in
    // between.
    accel = AddOptionRadios(s, "accel", "acceleration", {"1.0", "1.5", "2.0", "2.5", "3.0"});
    stoprate = AddOptionRadios(s, "stoprate", "stop rate", {"1", "2", "3"});

    auto* p = AddOptionPage(PageControl, "Pen");
    PenLift = Len(p, "PenLift", "fabric edge pen lift", ::PenLift.offset, 1000, -10);
    penCuspAngle = Cusp(p, "penCuspAngle", PenCuspAngle.offset, 60);
    penSmoothControl = Smooth(p, "penSmoothControl");

    auto* r = AddOptionPage(PageControl, "Rotary blade");
    knifeLift = Len(r, "knifeLift", "knife lift", RotaryKnifeLift.offset, 1000, -10);
    StartUnder = Len(r, "StartUnder", "start", RotaryStartUnder.offset, 100, -20);
    EndUnder = Len(r, "EndUnder", "end", RotaryEndUnder.offset, 100, -20);
    ExtraUnder = Len(r, "ExtraUnder", "concave extra", RotaryExtraUnder.offset, 100, 0);
    radiusCompensate = AddOptionBox(r, "radiusCompensate", "radius compensation");
    rotaryCuspAngle = Cusp(r, "rotaryCuspAngle", RotaryCuspAngle.offset, 75);
    rotaryMinRadius = AddLabelledEdit(r, "rotaryMinRadius", "minimum radius");
    // Entered by hand because the lower limit is not fixed: normally 10, but 0.1 with debug on or
    // with a hot knife.
    fields.push_back({rotaryMinRadius, NumberField::Length, RotaryMinRadius.offset, 0,
                      [](double& max, double& min) {
                        max = 200;
                        min = DebugOn() || IsHotKnife() ? 0.1 : 10;
                      }});
    rotarySmoothControl = Smooth(r, "rotarySmoothControl");

    auto* t = AddOptionPage(PageControl, "Straight blade");
    StraightKnifeLift =
        Len(t, "StraightKnifeLift", "knife lift", ::StraightKnifeLift.offset, 1000, -10);
    straightStartUnder = Len(t, "straightStartUnder", "start", StraightStartUnder.offset, 100, -20);
    straightEndUnder = Len(t, "straightEndUnder", "end", StraightEndUnder.offset, 100, -20);
    StraightExtraUnder =
        Len(t, "StraightExtraUnder", "concave extra", ::StraightExtraUnder.offset, 100, 0);
    straightCuspAngle = Cusp(t, "straightCuspAngle", StraightCuspAngle.offset, 60);
    straightMinRadius =
        Len(t, "straightMinRadius", "minimum radius", StraightMinRadius.offset, 200, 0);
    StraightSmoothControl = Smooth(t, "StraightSmoothControl");

    // Qt emits clicked for the user's clicks but not for setChecked, so Open has to call
    // ShowBounce and ShowPartial itself.
    QObject::connect(bounceDown, &QCheckBox::clicked, this, [this] { ShowBounce(); });
    QObject::connect(bounceUp, &QCheckBox::clicked, this, [this] { ShowBounce(); });
    QObject::connect(PartialCutting, &QCheckBox::clicked, this, [this] {
      ShowPartial();
      // The focus goes to the plot length just revealed, or to the panel gap when the box was
      // cleared and the plot length is hidden.
      if (PageControl->currentIndex() == General)
        FocusEdit(this, PlotLength->isVisible() ? PlotLength : EnvelopeGap);
    });
    // Reads the fields back into values through Sync(false), without storing anything in the
    // record copy.
    auto* exits = NewEditExitFilter(this, [this] { Sync(false); });
    auto* enters = new OptionsEnterFilter(this, [this](QLineEdit* e) { focused = e; });
    // Must come after all pages are built, since only fields already in the table get the two
    // filters.
    for (const NumberField& f : fields) {
      f.edit->installEventFilter(exits);
      f.edit->installEventFilter(enters);
    }
    frameLength->installEventFilter(exits);
    frameLength->installEventFilter(enters);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(warnCutting),
                               static_cast<QAbstractButton*>(radiusCompensate)})
      QObject::connect(b, &QAbstractButton::clicked, this, [this] { FocusRemembered(); });
    for (auto* group : {&accel, &stoprate})
      for (QRadioButton* r : *group)
        QObject::connect(r, &QAbstractButton::clicked, this, [this] { FocusRemembered(); });

    OpenButton = AddButton("Open", mrNone);
    OpenButton->setObjectName("Open");
    QObject::connect(OpenButton, &QPushButton::clicked, this, [this] { OpenClick(); });
    SaveAs = AddButton("Save As...", mrNone);
    SaveAs->setObjectName("SaveAs");
    QObject::connect(SaveAs, &QPushButton::clicked, this, [this] { SaveAsClick(); });

    Save = AddButton("Save", mrNone);
    Save->setObjectName("Save");
    // Save carries mrNone, so the modal result is set here, and only after SavePlotOptions
    // succeeded. A refused entry or a failed write leaves the dialog open.
    QObject::connect(Save, &QPushButton::clicked, this, [this] {
      if (SavePlotOptions()) SetModalResult(mrOk);
    });
    Cancel = AddButton("Cancel", mrCancel);
    Cancel->setObjectName("Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OpenButton);
    buttons->addStretch();
    buttons->addWidget(Save);
    buttons->addWidget(SaveAs);
    buttons->addWidget(Cancel);
    all->addLayout(buttons);
  }

  // The remembered field may sit on another page or have been hidden since, so it gets the focus
  // only while it can be seen.
  void FocusRemembered() {
    if (isVisible() && focused && focused->isVisible()) FocusEdit(this, focused);
  }
  // Replaces the whole record with the chosen file and refills the dialog, so entries not yet
  // saved are lost. An empty path, meaning Cancel, changes nothing.
  void OpenClick() {
    std::string path = AskFabricFileToOpen();
    if (!path.empty()) {
      FabricFileName.set(path);
      ReadWriteFabricFile(true);
      // Open can hide fields or switch the page, which may move the focus and so overwrite focused
      // through the enter filter. The field is kept aside and put back.
      QLineEdit* keep = focused;
      Open();
      focused = keep;
    }
    FocusRemembered();
  }
  void SaveAsClick() {
    std::string path = AskFabricFileToSave();
    if (!path.empty()) {
      // The name is set before saving because ReadWriteFabricFile is given no path. No modal
      // result is set here, so the dialog stays open after Save As.
      FabricFileName.set(path);
      ShowTitle();
      SavePlotOptions();
    }
    FocusRemembered();
  }
  void ShowTitle() {
    // For "a/b.PST" the last separator is at 1, so the name starts at 2. Without a separator npos
    // + 1 wraps to 0 and the whole name is shown.
    std::string name = FabricFileName.get();
    setWindowTitle(QString::fromLatin1(
        ("plot options : " + name.substr(name.find_last_of("/\\") + 1)).c_str()));
  }

  // Loads the dialog from the global record: first the copy, then which pages and fields this
  // machine shows, then the boxes, and last the numbers through Sync(true). Everything that
  // follows reads the copy, so the memcpy has to come first.
  void Open() {
    ShowTitle();
    std::memcpy(copy, FabricRec, FabricRecSize);
    bool machine = CurrentMachine() != MachineKind::NoPlotter;
    bool cutter = IsCutter();
    // The straight blade counts only on a cutter, whatever the setting itself says.
    bool straight = cutter && StraightBlade.get() != 0;
    PageControl->setTabVisible(Speed, machine);
    PageControl->setTabVisible(Pen, machine);
    PageControl->setTabVisible(Rotary, cutter);
    PageControl->setTabVisible(Straight, straight);
    ShowWithLabel(this, RotarySpeed, cutter);
    ShowWithLabel(this, rotaryDelay, cutter);
    ShowWithLabel(this, StraightSpeed, straight);
    ShowWithLabel(this, straightDelay, straight);
    for (QWidget* w : {static_cast<QWidget*>(warnCutting), static_cast<QWidget*>(PartialCutting),
                       static_cast<QWidget*>(bounceDown), static_cast<QWidget*>(bounceUp)})
      w->setVisible(cutter);
    ShowWithLabel(this, ZHome, cutter);
    // ShownAccelIndex and ShownStopRate turn a value too large for the radio items into 0, which
    // keeps these lookups inside the vectors.
    accel[ShownAccelIndex(copy)]->setChecked(true);
    stoprate[ShownStopRate(copy)]->setChecked(true);
    bounceDown->setChecked(BounceDown.get(copy) != 0);
    bounceUp->setChecked(BounceUp.get(copy) != 0);
    warnCutting->setChecked(WarnBeforeCutting.get(copy) != 0);
    // The record has no flag for partial cutting. A plot length above this small threshold means
    // it is on, and SavePlotOptions writes 0 to turn it off.
    PartialCutting->setChecked(PlotSectionLength.get(copy) > 0.00001);
    radiusCompensate->setVisible(IsPicMachine());
    radiusCompensate->setChecked(RadiusCompensation.get(copy) != 0);
    // These two must follow both the setVisible and the setChecked calls above, because they look
    // at each box's hidden state as well as its check mark.
    ShowBounce();
    ShowPartial();
    penSmoothControl->setValue(::PenSmoothing.get(copy));
    rotarySmoothControl->setValue(::RotarySmoothing.get(copy));
    StraightSmoothControl->setValue(::StraightSmoothing.get(copy));
    int page = lastPage;
    // lastPage outlives a change of machine or blade, so the remembered page may no longer be
    // shown.
    if (page == Straight && !straight) page = General;
    if (!cutter && page > Speed) page = General;
    if (!machine) page = General;
    PageControl->setCurrentIndex(page);
    Memo1->setPlainText(QString::fromLatin1(FabricComment5Text(copy).c_str()));
    // A factor of 0.5 on a table length of 2000 gives 1000. Saving divides by the table length
    // again.
    frameLengthValue = FrameFactor.get(copy) * TableLength.get();
    for (NumberField& f : fields) {
      // values holds numbers as shown, with the shift included, while Stored and Store deal in the
      // record's own numbers.
      values[f.edit] = Stored(f) + f.shift;
      f.edit->setModified(false);
    }
    frameLength->setModified(false);
    untouched = true;
    valid = true;
    // Needs frameLengthValue and values to be filled already, as it writes their contents into the
    // edit fields.
    Sync(true);
    SetDialogFont(this);
  }

  // Reads from the copy and leaves the shift to the caller. Words are fetched with memcpy because
  // a byte offset in the record need not be aligned for a uint16_t; lengths and angles are kept as
  // Real48.
  double Stored(const NumberField& f) const {
    if (f.kind == NumberField::Word) {
      uint16_t w;
      std::memcpy(&w, copy + f.offset, 2);
      return w;
    }
    return Real48ToDouble(copy + f.offset);
  }
  void Store(const NumberField& f, double v) {
    if (f.kind == NumberField::Word) {
      // Loses nothing, because Sync has already passed each Word value through a uint16_t.
      uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(copy + f.offset, &w, 2);
    } else {
      DoubleToReal48(v, copy + f.offset);
    }
  }

  // Moves numbers between the edit fields and values: show true fills the fields, false reads them
  // back. The record copy is not touched in either direction. The untouched and valid flags go
  // along to each call, and SavePlotOptions judges the outcome by them.
  void Sync(bool show) {
    double table = TableLength.get();
    // Lives until Sync returns, so the percentage display is off for the loop below too, and the
    // destructor restores it on the way out.
    PercentOff off;
    // The frame length may run from a hundredth of the table to its full length, so 20 to 2000 for
    // a table length of 2000.
    SyncLengthEdit(this, frameLength, show, untouched, valid, frameLengthValue, 0, table,
                   table / 100);
    double width = TableWidth.get();
    // The table width is for information only: it is written to the field when showing, never read
    // back, and goes through a local variable.
    if (show) SyncLengthEdit(this, TableY, true, untouched, valid, width, 0, 1e9, 0);
    for (NumberField& f : fields) {
      double max = 0, min = 0;
      f.range(max, min);
      double& v = values[f.edit];
      if (f.kind == NumberField::Word) {
        // SyncWordEdit works on a uint16_t while values holds doubles, so the number goes through
        // w and is copied back afterwards.
        uint16_t w = static_cast<uint16_t>(v);
        SyncWordEdit(this, f.edit, show, untouched, valid, w, max, min);
        v = w;
      } else if (f.kind == NumberField::Angle) {
        SyncUnitEdit(this, f.edit, show, untouched, valid, v, DegreeUnit, max, min);
      } else {
        SyncLengthEdit(this, f.edit, show, untouched, valid, v, 0, max, min);
      }
    }
  }

  // Works in two stages. First the entries and the comment are checked, and any refusal returns
  // before a number is stored; then the copy is filled, put over the global record and written to
  // disk. False means the dialog should stay open.
  bool SavePlotOptions() {
    // Both flags may still carry the result of an earlier Sync, run when a field was left, so they
    // are reset before this reading is judged.
    untouched = true;
    valid = true;
    Sync(false);
    if (!untouched || !valid) return false;
    // Latin-1 gives one byte per character, which makes the byte count compared in
    // SetFabricComment5 a count of characters.
    if (!SetFabricComment5(copy, Memo1->toPlainText().toLatin1().toStdString())) return false;
    for (const NumberField& f : fields)
      Store(f, values[f.edit] - f.shift);
    FrameFactor.set(copy, frameLengthValue / TableLength.get());
    int a = 0;
    for (size_t i = 0; i < accel.size(); ++i)
      if (accel[i]->isChecked()) a = static_cast<int>(i);
    // Item 3, shown as 2.5, becomes step 1 and half 1, from which ShownAccelIndex gets 2 * 1 + 1 =
    // 3 again.
    AccelStep.set(copy, static_cast<uint16_t>(a / 2));
    AccelHalf.set(copy, static_cast<uint8_t>(a % 2));
    for (size_t i = 0; i < stoprate.size(); ++i)
      if (stoprate[i]->isChecked()) StopRate.set(copy, static_cast<uint16_t>(i));
    BounceDown.set(copy, bounceDown->isChecked());
    BounceUp.set(copy, bounceUp->isChecked());
    WarnBeforeCutting.set(copy, warnCutting->isChecked());
    RadiusCompensation.set(copy, radiusCompensate->isChecked());
    ::PenSmoothing.set(copy, static_cast<uint16_t>(penSmoothControl->value()));
    ::RotarySmoothing.set(copy, static_cast<uint16_t>(rotarySmoothControl->value()));
    ::StraightSmoothing.set(copy, static_cast<uint16_t>(StraightSmoothControl->value()));
    // Has to come after the loop over fields, which has just stored the number still standing in
    // the hidden plot length. The cut length keeps its value.
    if (!PartialCutting->isChecked()) PlotSectionLength.set(copy, 0);
    // Up to here only the copy has changed, so cancelling before any save leaves the global record
    // as it was.
    std::memcpy(FabricRec, copy, FabricRecSize);
    // A save that failed has said why; the dialog stays open with what was entered, so that
    // it can be saved elsewhere ("Save As...") or saved again once the cause is mended.
    bool fabricSaved = ReadWriteFabricFile(false);
    // Called on a line of its own so that the preferences are written even when the fabric file
    // could not be; joining both calls with && would skip it.
    bool prefsSaved = ReadWritePrefsFile(false);
    return fabricSaved && prefsSaved;
  }

  // Asks isHidden instead of isVisible because Open runs before the dialog is up, when no child
  // counts as visible. isHidden tells only whether the box itself was hidden.
  void ShowBounce() {
    cutBounceDown->setVisible(bounceDown->isChecked() && !bounceDown->isHidden());
    cutBounceUp->setVisible(bounceUp->isChecked() && !bounceUp->isHidden());
  }
  void ShowPartial() {
    bool on = PartialCutting->isChecked() && !PartialCutting->isHidden();
    ShowWithLabel(this, PlotLength, on);
    ShowWithLabel(this, CutLength, on);
  }

  // Goes by the current tab, so Open must have chosen the page already.
  void FocusFirst() {
    int page = PageControl->currentIndex();
    QLineEdit* e = page == General  ? EnvelopeGap
                   : page == Speed  ? MoveSpeed
                   : page == Pen    ? penCuspAngle
                   : page == Rotary ? rotaryCuspAngle
                                    : straightCuspAngle;
    FocusEdit(this, e);
  }

  QPlainTextEdit* Memo1;
  QTabWidget* PageControl;
  QLineEdit *frameLength, *edgeshift, *TableY, *EnvelopeGap, *PlotLength, *CutLength, *ZHome,
      *cutBounceDown, *cutBounceUp, *MoveSpeed, *PenSpeed, *RotarySpeed, *StraightSpeed, *PenDelay,
      *rotaryDelay, *straightDelay, *PenLift, *penCuspAngle, *knifeLift, *StartUnder, *EndUnder,
      *ExtraUnder, *rotaryCuspAngle, *rotaryMinRadius, *StraightKnifeLift, *straightStartUnder,
      *straightEndUnder, *StraightExtraUnder, *straightCuspAngle, *straightMinRadius;
  QCheckBox *warnCutting, *PartialCutting, *bounceDown, *bounceUp, *radiusCompensate;
  QScrollBar *penSmoothControl, *rotarySmoothControl, *StraightSmoothControl;
  std::vector<QRadioButton*> accel, stoprate;
  QPushButton *Save, *Cancel, *OpenButton, *SaveAs;
  // The number field that last had the focus while the dialog was up.
  QLineEdit* focused = nullptr;
  // Static, so it belongs to the class and not to one form.
  static inline int lastPage = General;

protected:
  void hideEvent(QHideEvent* event) override {
    lastPage = PageControl->currentIndex();
    // The next showing starts without a remembered field, so a box clicked before any number field
    // has had the focus doesn't send it to a field from last time.
    focused = nullptr;
    platform::Form::hideEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Arrow keys get the first chance to move the focus within the current page; whatever is not
    // used for that goes on to the form.
    if (!MoveFocusByArrowKey(this, PageControl->currentWidget(), event))
      platform::Form::keyPressEvent(event);
  }

private:
  // The frame length is always a length, never a percentage.
  struct PercentOff {
    // The initializer runs before the constructor body, so the old setting is saved before it is
    // set to 0.
    uint8_t saved = PercentDisplay.get();
    PercentOff() { PercentDisplay.set(0); }
    ~PercentOff() { PercentDisplay.set(saved); }
  };

  // The working record: filled by Open, changed by SavePlotOptions, and copied back over FabricRec
  // only there.
  uint8_t copy[FabricRecSize] = {};
  std::vector<NumberField> fields;
  // The current number of each entry in fields, keyed by its edit field and with the shift added.
  // The frame length has its own variable below.
  std::map<QLineEdit*, double> values;
  double frameLengthValue = 0;
  bool untouched = true;
  bool valid = true;

  QLineEdit* Len(QGridLayout* g, const char* name, const char* caption, int offset, double max,
                 double min) {
    QLineEdit* e = AddLabelledEdit(g, name, caption);
    // The limits are captured by value, as the lambda is called long after this method has
    // returned.
    fields.push_back({e, NumberField::Length, offset, 0, [max, min](double& a, double& b) {
                        a = max;
                        b = min;
                      }});
    return e;
  }
  QLineEdit* Word(QGridLayout* g, const char* name, const char* caption, int offset, double max,
                  double min) {
    QLineEdit* e = AddLabelledEdit(g, name, caption);
    fields.push_back({e, NumberField::Word, offset, 0, [max, min](double& a, double& b) {
                        a = max;
                        b = min;
                      }});
    return e;
  }
  QLineEdit* Speedf(QGridLayout* g, const char* name, const char* caption, int offset) {
    QLineEdit* e = AddLabelledEdit(g, name, caption);
    // Looks the limits up at each call, so a change of machine or debug setting applies without
    // rebuilding the form.
    fields.push_back({e, NumberField::Word, offset, 0, [](double& a, double& b) {
                        uint16_t lo = 0, hi = 0;
                        GetSpeedLimits(lo, hi);
                        a = hi;
                        b = lo;
                      }});
    return e;
  }
  QLineEdit* Ang(QGridLayout* g, const char* name, const char* caption, int offset, double shift,
                 double max, double min) {
    QLineEdit* e = AddLabelledEdit(g, name, caption);
    fields.push_back({e, NumberField::Angle, offset, shift, [max, min](double& a, double& b) {
                        a = max;
                        b = min;
                      }});
    return e;
  }
  QLineEdit* Cusp(QGridLayout* g, const char* name, int offset, double debugMax) {
    QLineEdit* e = AddLabelledEdit(g, name, "cusp angle");
    fields.push_back({e, NumberField::Angle, offset, 0, [debugMax](double& a, double& b) {
                        // The usual limit is 20. With debug on it rises to the caller's value, for
                        // example 75 for the rotary blade.
                        a = DebugOn() ? debugMax : 20;
                        b = 0;
                      }});
    return e;
  }
  QScrollBar* Smooth(QGridLayout* grid, const char* name) {
    auto* s = new QScrollBar(Qt::Horizontal, grid->parentWidget());
    s->setObjectName(name);
    // QScrollBar keeps its value within the range, so a stored 0 appears as 1 and is saved as 1.
    s->setRange(1, 5);
    grid->addWidget(new QLabel("smoothing", grid->parentWidget()), grid->rowCount(), 0);
    // Adding the label has made the grid one row longer, so the same row is now rowCount() - 1.
    // With 3 rows before, label and bar both land in row 3.
    grid->addWidget(s, grid->rowCount() - 1, 1);
    return s;
  }
};

} // namespace

namespace {

TspeedDia2& SpeedDia2() {
  // Created at first use and never deleted, so the same form serves each call and no widget is
  // destroyed after the application object at exit.
  static TspeedDia2* form = new TspeedDia2;
  return *form;
}

} // namespace

bool EditPlotOptions() {
  TspeedDia2& form = SpeedDia2();
  // The form is reused, so it must be loaded again each time, and FocusFirst relies on the page
  // that Open selects.
  form.Open();
  form.FocusFirst();
  return form.ShowModal() == mrOk;
}

bool EditPlotOptionsAt(int x, int y) {
  // The same form that EditPlotOptions fetches, so moving it here decides where that call shows
  // it.
  TspeedDia2& form = SpeedDia2();
  form.move(x, y);
  bool ok = EditPlotOptions();
  // Other callers find it in the middle of the screen again.
  const platform::ScreenRect area = platform::WorkArea();
  // In a work area 1920 wide starting at 0, a form 800 wide is put at 560.
  form.move(area.left + (area.Width() - form.width()) / 2,
            area.top + (area.Height() - form.height()) / 2);
  return ok;
}

// The nesting window's "Preferences": internal curves and rename after duplicate.
class TWinPref : public platform::Form {
public:
  TWinPref() {
    setWindowTitle("Preferences");
    auto* all = new QVBoxLayout(this);
    internal = new QCheckBox("Draw Internal Curves", this);
    internal->setObjectName("internal");
    all->addWidget(internal);
    Rename = new QCheckBox("Rename after Duplicate", this);
    Rename->setObjectName("Rename");
    all->addWidget(Rename);
    AddOkCancelRow(all, OK, Cancel);
  }
  QCheckBox *internal, *Rename;
  QPushButton *OK, *Cancel;
};

bool RunWinPrefDialog() {
  static TWinPref* form = new TWinPref;
  // The form is kept between calls, so the boxes are set from the preferences each time; otherwise
  // ticks from a cancelled showing would still be there.
  form->internal->setChecked(DrawInternalCurves.get() != 0);
  form->Rename->setChecked(RenameAfterDuplicate.get() != 0);
  SetDialogFont(form);
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(*form, mouse.x, mouse.y, 7);
  // Leaves before either preference is set, and the false tells WindowPrefClick to skip the
  // refresh.
  if (form->ShowModal() != mrOk) return false;
  DrawInternalCurves.set(form->internal->isChecked());
  RenameAfterDuplicate.set(form->Rename->isChecked());
  return true;
}
