// The "DXF Preferences" dialog and its help window.
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "panels/RWPanel.h"
#include "panels/dxf/DXFPrefs.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportPrefsForms.h"
#include "panels/import/Separate.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;
using platform::mrYes;

namespace {

// Handed to SyncUnitEdit for the smooth angle, the one numeric field of the dialog that is not a
// length.
constexpr int DegreesUnit = 7;

// The help on the printer the print dialog chose: 12 points at the printer's resolution.
void PrintDXFHelp(QPrinter& printer) {
  // When the painter cannot start on the printer, the function returns and nothing is printed.
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // A point is 1/72 inch, so at 600 dots per inch 12 points give 12 * 600 / 72 = 100 pixels. The
  // same number sizes the font and spaces the lines in HelpPrintLayout, so the two must stay
  // equal.
  const int fontHeight = static_cast<int>(std::lround(12.0 * printer.resolution() / 72.0));
  QFont font(platform::ToQString(DialogFont.name));
  font.setPixelSize(fontHeight);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // Taken after setFont, so that it is the ascent of the printing font at the printer's
  // resolution.
  const int ascent = painter.fontMetrics().ascent();
  const std::vector<std::string>& lines = DXFHelpLines();
  // The printable height within the margins, in the printer's pixels like fontHeight.
  const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  std::vector<PrintedLine> places =
      HelpPrintLayout(static_cast<int>(lines.size()), fontHeight, pageHeight);
  // begin() has already opened page 0, so newPage is called only when a line's place lies on a
  // later page. This relies on the page numbers not falling from one line to the next: there is no
  // way back to an earlier page.
  int page = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    while (page < places[i].page) {
      printer.newPage();
      ++page;
    }
    // The line's top at y, as text is placed on the system's canvases.
    painter.drawText(1, places[i].y + ascent, platform::ToQString(lines[i]));
  }
  painter.end();
}

// The DXF import's help window.
class TdxfHelpDia : public platform::Form {
public:
  TdxfHelpDia() {
    setWindowTitle("dxfHelpDia");
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    setMinimumSize(300, 100);
    resize(520, 600);
    auto* all = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each help entry stays on one line, as it does in print; a longer one is reached by scrolling
    // sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const std::string& line : DXFHelpLines())
      lines << platform::ToQString(line);
    Memo1->setPlainText(lines.join('\n'));
    all->addWidget(Memo1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OK = AddButton("OK", mrOk);
    OK->setObjectName("OK");
    buttons->addWidget(OK);
    // With mrNone the button does not end the dialog, so the help stays open after printing.
    Print = AddButton("Print", mrNone);
    Print->setObjectName("Print");
    // Without this, Print would become the button that Enter presses whenever it has the focus.
    Print->setAutoDefault(false);
    buttons->addWidget(Print);
    QObject::connect(Print, &QPushButton::clicked, this, [] { PrintClick(); });
    all->addLayout(buttons);
  }

  static void PrintClick() {
    ThpPrintDia& d = HelpPrintDialog();
    if (d.Execute()) PrintDXFHelp(d.printer);
  }

  QPlainTextEdit* Memo1;
  QPushButton* OK;
  QPushButton* Print;
};

// Built at the first call and then kept. The pointer is never deleted, so no widget is destroyed
// at program exit after the application object is gone.
TdxfHelpDia& DxfHelpDia() {
  static TdxfHelpDia* form = new TdxfHelpDia;
  return *form;
}

// The DXF import preferences dialog.
class TDXFPrefDia4 : public platform::Form {
public:
  // Builds the controls once; what they show is filled in by Open before each showing.
  TDXFPrefDia4() {
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The grid row being filled; it moves on with the last widget of a row, so the unit list and
    // its "recommended" label share row 0 and the smooth angle follows in row 1.
    int row = 0;

    grid->addWidget(new QLabel("Units", this), row, 0);
    UnitList = new QComboBox(this);
    UnitList->setObjectName("UnitList");
    UnitList->addItems({"mm", "inch"});
    grid->addWidget(UnitList, row, 1);
    Recommended = new QLabel(this);
    Recommended->setObjectName("Recommended");
    grid->addWidget(Recommended, row++, 2);
    // Connected after addItems: filling an empty list selects its first entry, and that signal
    // would otherwise store mm as the units.
    QObject::connect(UnitList, &QComboBox::currentIndexChanged, this,
                     [this](int entry) { UnitChange(entry); });

    SmoothBox = NewCheckBox("max. smooth angle", "SmoothBox");
    grid->addWidget(SmoothBox, row, 0);
    SmoothEdit = NewEdit("SmoothEdit");
    grid->addWidget(SmoothEdit, row++, 1);

    SeparateBox = NewCheckBox("separate closed shapes", "SeparateBox");
    grid->addWidget(SeparateBox, row++, 0, 1, 3);
    GapLabel = new QLabel("max. Gap", this);
    grid->addWidget(GapLabel, row, 0);
    GapEdit = NewEdit("GapEdit");
    grid->addWidget(GapEdit, row++, 1);
    SeamLabel = new QLabel("clip seam", this);
    grid->addWidget(SeamLabel, row, 0);
    SeamEdit = NewEdit("SeamEdit");
    grid->addWidget(SeamEdit, row++, 1);
    MultiBox = NewCheckBox("closed shapes can be multi-layer", "MultiBox");
    grid->addWidget(MultiBox, row++, 0, 1, 3);
    TextNameBox = NewCheckBox("use Text as panel name", "TextNameBox");
    grid->addWidget(TextNameBox, row++, 0, 1, 3);
    FileNameBox = NewCheckBox("use filename as panel name", "FileNameBox");
    grid->addWidget(FileNameBox, row++, 0, 1, 3);
    for (QCheckBox* b : {SmoothBox, SeparateBox})
      QObject::connect(b, &QCheckBox::toggled, this, [this] { ShowVisibility(); });
    all->addLayout(grid);

    auto* buttons = new QGridLayout;
    // The one button that closes the dialog by its own result: no field is read back and no choice
    // stored, but the units already chosen stay in the record.
    ViewLayers = NewButton("View Layers", "ViewLayers", mrYes);
    // mrNone, because OkClick ends the dialog itself, and only once the fields have been accepted.
    OK = NewButton("OK", "OK", mrNone);
    OK->setDefault(true);
    Cancel = NewButton("Cancel", "Cancel", mrNone);
    OkToAll = NewButton("OK to All", "OkToAll", mrNone);
    CancelAll = NewButton("Cancel All", "CancelAll", mrNone);
    Help = NewButton("Help", "Help", mrNone);
    buttons->addWidget(ViewLayers, 0, 0);
    buttons->addWidget(Help, 0, 1);
    buttons->addWidget(OK, 1, 0);
    buttons->addWidget(Cancel, 1, 1);
    buttons->addWidget(OkToAll, 2, 0);
    buttons->addWidget(CancelAll, 2, 1);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(false); });
    QObject::connect(OkToAll, &QPushButton::clicked, this, [this] { OkClick(true); });
    QObject::connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(false); });
    QObject::connect(CancelAll, &QPushButton::clicked, this, [this] { CancelClick(true); });
    QObject::connect(Help, &QPushButton::clicked, this, [] { RunDXFHelpDialog(); });
    all->addLayout(buttons);
    // Creating the dialog starts a program run without a batch choice.
    ImportOkToAll = false;
    ImportCancelToAll = false;
  }

  // Prepares the single dialog object for one file. It must run before every showing, since the
  // controls and choices still hold what the last one left in them.
  void Open(const std::string& fileName, bool isBatch, int recommendedUnits) {
    batch = isBatch;
    recommended = recommendedUnits;
    // Taken before the units are limited below: stored units of 3 are shown as inch and set to 1,
    // yet a Cancel puts 3 back.
    unitsAtOpening = DXFUnits.get();
    setWindowTitle(platform::ToQString(fileName));
    // UnitChange cannot be relied on for this: if the list already stands on inch, setCurrentIndex
    // sends no signal and the record would keep the larger number.
    if (DXFUnits.get() > 1) DXFUnits.set(1);
    UnitList->setCurrentIndex(DXFUnitsEntry(DXFUnits.get()));
    choices = DXFPrefsFromRecord();
    SmoothBox->setChecked(choices.useSmoothAngle);
    SeparateBox->setChecked(choices.separate);
    TextNameBox->setChecked(choices.textAsPanelName);
    FileNameBox->setChecked(choices.nameFromFile);
    MultiBox->setChecked(choices.multiColour);
    // Called outright, because toggled is sent only when a box changes, and the batch state may
    // differ from the last showing with both boxes as they were.
    ShowVisibility();
    // An edit left from an earlier showing must not count as a change made in this one.
    for (QLineEdit* e : {SmoothEdit, GapEdit, SeamEdit})
      e->setModified(false);
    SyncFields(true);
    ShowRecommended();
  }

  // Shows the three fields, or reads back those the user changed; false when one was
  // refused.
  bool SyncFields(bool show) {
    bool untouched = true, valid = true;
    // Comes before SixDecimals, so the angle is shown and read with the user's own decimals.
    SyncUnitEdit(this, SmoothEdit, show, untouched, valid, choices.smoothAngle, DegreesUnit,
                 MaxDXFSmoothAngle, 0);
    // Lives until the return, covering both lengths below.
    SixDecimals decimals;
    SyncLengthEdit(this, GapEdit, show, untouched, valid, choices.maxGap, 0, MaxDXFGap, 0);
    // Unlike the gap, the seam may be negative: it runs from -10 to 10 mm, the gap from 0 to 10.
    SyncLengthEdit(this, SeamEdit, show, untouched, valid, choices.clipSeam, 0, MaxDXFClipSeam,
                   -MaxDXFClipSeam);
    return valid;
  }

  // One field, as it loses the focus.
  void EditExit(QLineEdit* edit) {
    // The outcome is not kept here; OkClick goes through the fields again and decides whether the
    // dialog may close.
    bool untouched = true, valid = true;
    if (edit == SmoothEdit) {
      SyncUnitEdit(this, SmoothEdit, false, untouched, valid, choices.smoothAngle, DegreesUnit,
                   MaxDXFSmoothAngle, 0);
      return;
    }
    SixDecimals decimals;
    if (edit == GapEdit)
      SyncLengthEdit(this, GapEdit, false, untouched, valid, choices.maxGap, 0, MaxDXFGap, 0);
    else if (edit == SeamEdit)
      SyncLengthEdit(this, SeamEdit, false, untouched, valid, choices.clipSeam, 0, MaxDXFClipSeam,
                     -MaxDXFClipSeam);
  }

  // Goes by the boxes and not by `choices`, which takes their states only on OK. Hiding a field
  // does not clear it, and SyncFields still covers it.
  void ShowVisibility() {
    DXFPrefVisibility v =
        DXFPrefControlsVisible(SmoothBox->isChecked(), SeparateBox->isChecked(), batch);
    SmoothEdit->setVisible(v.smoothAngleField);
    // The casts give the list one element type, which the range loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(GapLabel), static_cast<QWidget*>(GapEdit),
                       static_cast<QWidget*>(SeamLabel), static_cast<QWidget*>(SeamEdit),
                       static_cast<QWidget*>(MultiBox)})
      w->setVisible(v.gapAndSeam);
    OkToAll->setVisible(v.batchButtons);
    CancelAll->setVisible(v.batchButtons);
  }

  void ShowRecommended() {
    Recommended->setText(
        platform::ToQString(RecommendedUnitsText(UnitList->currentIndex(), recommended)));
  }

  // Writes to the record at once, which is why every way of cancelling has to restore
  // unitsAtOpening. An entry of -1 (nothing selected) becomes 0, mm; cast directly it would turn
  // into 255.
  void UnitChange(int entry) {
    DXFUnits.set(static_cast<uint8_t>(entry < 0 ? 0 : entry));
    ShowRecommended();
  }

  void OkClick(bool toAll) {
    // A refused field keeps the dialog open with nothing stored and no batch flag set.
    if (!SyncFields(false)) return;
    choices.useSmoothAngle = SmoothBox->isChecked();
    choices.separate = SeparateBox->isChecked();
    choices.textAsPanelName = TextNameBox->isChecked();
    choices.nameFromFile = FileNameBox->isChecked();
    choices.multiColour = MultiBox->isChecked();
    StoreDXFPrefs(choices);
    // Only a confirmed "OK to All" may carry the batch on without dialogs.
    if (toAll) ImportOkToAll = true;
    SetModalResult(mrOk);
  }

  // Only the units need undoing: the other choices live in `choices` until OK stores them.
  void CancelClick(bool toAll) {
    if (toAll) ImportCancelToAll = true;
    DXFUnits.set(unitsAtOpening);
    SetModalResult(mrCancel);
  }

  // The controls are children of the dialog, which owns and deletes them.
  QComboBox* UnitList;
  QLabel* Recommended;
  QCheckBox* SmoothBox;
  QLineEdit* SmoothEdit;
  QCheckBox* SeparateBox;
  QLabel* GapLabel;
  QLineEdit* GapEdit;
  QLabel* SeamLabel;
  QLineEdit* SeamEdit;
  QCheckBox* MultiBox;
  QCheckBox* TextNameBox;
  QCheckBox* FileNameBox;
  QPushButton* ViewLayers;
  QPushButton* OK;
  QPushButton* Cancel;
  QPushButton* OkToAll;
  QPushButton* CancelAll;
  QPushButton* Help;

  bool batch = false;
  // -1 while the file's own unit is unknown.
  int recommended = -1;
  uint8_t unitsAtOpening = 0;
  // The working copy: the fields are read into it as they are left, the boxes on OK.
  DXFPrefChoices choices;

protected:
  // Watches the three edits, on which NewEdit installs it, and reads a field back through EditExit
  // as the focus leaves it. A focus lost while the dialog is not visible is ignored.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only a move of the focus within the dialog leaves a field; a message box taking it
    // does not.
    if (edit && event->type() == QEvent::FocusOut && isVisible()) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) EditExit(edit);
    }
    // The event is passed on in either case, so the edit still does its own focus handling.
    return platform::Form::eventFilter(watched, event);
  }

private:
  QCheckBox* NewCheckBox(const char* caption, const char* name) {
    auto* b = new QCheckBox(caption, this);
    b->setObjectName(name);
    return b;
  }

  QLineEdit* NewEdit(const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->installEventFilter(this);
    return e;
  }

  // Auto-default is off so that Enter keeps pressing OK, whichever button has the focus.
  QPushButton* NewButton(const char* caption, const char* name, int result) {
    QPushButton* b = AddButton(caption, result);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  }
};

// One object serves the whole run, so its constructor clears the batch flags only once: an "OK to
// All" given for one file is not reset by opening the dialog for the next.
TDXFPrefDia4& DXFPrefDia4() {
  static TDXFPrefDia4* form = new TDXFPrefDia4;
  return *form;
}

} // namespace

int RunDXFPrefDialog(const std::string& fileName, bool batch, int recommendedUnits) {
  TDXFPrefDia4& f = DXFPrefDia4();
  SetDialogFont(&f);
  f.Open(fileName, batch, recommendedUnits);
  // The font and the visible controls both affect the dialog's size, so they are settled before it
  // is placed near the mouse.
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 6);
  int result = f.ShowModal();
  // Closed from its title bar, the dialog leaves the units as a Cancel does.
  if (result != mrOk && result != mrYes) DXFUnits.set(f.unitsAtOpening);
  return result;
}

void RunDXFHelpDialog() {
  TdxfHelpDia& f = DxfHelpDia();
  SetDialogFont(&f);
  PlaceDialog(f, 0, 0, 8);
  f.ShowModal();
}
