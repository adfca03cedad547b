/*
 * Builds and runs the Qt windows of the text imports: the HP-GL settings, one common dialog for
 * Eastman, Verarov and ASCII, the help text with its printing, and the reading progress. Each
 * window is created at its first use and kept, so its fields must be loaded again before each
 * showing. Values travel from the preference record into members of the form, from there into the
 * edit fields, and back the same way on confirmation. The sync functions do the middle part in
 * both directions: true writes the members into the fields, false reads and checks the fields. A
 * field that fails the check keeps its dialog open.
 */
#include "panels/import/ImportPrefsForms.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefImport.h"
#include "core/PrefRecord.h"
#include "core/UnitEditsForms.h"
#include "panels/import/ImportPrefs.h"
#include "panels/import/ImportRuns.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;
using platform::mrYes;

namespace {

constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// Unit codes handed to SyncUnitEdit, the first for the smooth angle and the second for the
// units-per-mm scale.
constexpr int DegreeUnit = 7;
constexpr int NumberUnit = 8;

// The parent owns the new widget and deletes it with itself, as in the other helpers here.
// Positions are fixed pixels, without a layout.
QLabel* NewLabel(const char* text, QWidget* parent, int x, int y, int w = 110) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(x, y, w, 20);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, int x, int y, int w = 90) {
  auto* edit = new QLineEdit(parent);
  edit->setGeometry(x, y, w, 24);
  return edit;
}

QCheckBox* NewCheck(const char* text, QWidget* parent, int x, int y, int w = 230) {
  auto* box = new QCheckBox(text, parent);
  box->setGeometry(x, y, w, 22);
  return box;
}

QComboBox* NewList(std::initializer_list<const char*> items, QWidget* parent, int x, int y,
                   int w = 130) {
  auto* list = new QComboBox(parent);
  for (const char* item : items)
    list->addItem(item);
  list->setGeometry(x, y, w, 24);
  return list;
}

QColor WindowsColour(int32_t colour) {
  // Red sits in the low byte: 0x808000 gives red 0, green 128, blue 128, which is teal.
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace

// ---------------------------------------------------------------------------------------

ThpPrintDia::ThpPrintDia() {
  setWindowTitle("Print");
  auto* layout = new QVBoxLayout(this);
  Dialog = new QPrintDialog(&printer, this);
  // Without this flag the print dialog would open as a window of its own instead of sitting in the
  // layout.
  Dialog->setWindowFlags(Qt::Widget);
  layout->addWidget(Dialog);
  // OK gets mrNone because its handler must first let the embedded dialog accept; it then sets
  // mrOk itself.
  OK = AddButton("OK", mrNone);
  Cancel = AddButton("Cancel", mrCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  layout->addLayout(buttons);
  connect(OK, &QPushButton::clicked, this, [this] {
    // The dialog's choice goes to the printer only when it is confirmed.
    Dialog->accept();
    SetModalResult(mrOk);
  });
}

bool ThpPrintDia::Execute() {
  // accept() hides a QDialog, so the one confirmed last time would leave its place empty. Each run
  // therefore puts a new one on the same printer object.
  auto* fresh = new QPrintDialog(&printer, this);
  fresh->setWindowFlags(Qt::Widget);
  // replaceWidget hands back the layout item of the old dialog, which the caller has to delete;
  // the old dialog itself is not deleted by it and goes in the next step.
  delete layout()->replaceWidget(Dialog, fresh);
  delete Dialog;
  Dialog = fresh;
  SetDialogFont(this);
  return ShowModal() == mrOk;
}

ThpPrintDia& HelpPrintDialog() {
  // Never deleted, so no widget is destroyed after the application object at exit. The printer
  // inside keeps its settings from one printout to the next.
  static ThpPrintDia* form = new ThpPrintDia;
  return *form;
}

// ---------------------------------------------------------------------------------------

ThpHelpDia::ThpHelpDia() {
  setWindowTitle("hpHelpDia");
  setMinimumSize(300, 100);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QStringList lines;
  for (const std::string& line : HPHelpLines())
    lines << platform::ToQString(line);
  Memo1->setPlainText(lines.join('\n'));
  OK = AddButton("OK", mrOk);
  // mrNone keeps the help window open while its text is printed.
  Print = AddButton("Print", mrNone);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OK);
  buttons->addWidget(Print);
  layout->addLayout(buttons);
  connect(Print, &QPushButton::clicked, this, [this] { PrintClick(); });
  resize(520, 420);
}

void ThpHelpDia::PrintClick() {
  ThpPrintDia& d = HelpPrintDialog();
  if (!d.Execute()) return;
  QPainter painter;
  // A printer that cannot be started ends the printing here, without a message.
  if (!painter.begin(&d.printer)) return;
  QFont font = painter.font();
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  // Measured for the printer rather than the screen, so that the line pitch and the ascent fit the
  // text as it is drawn there.
  QFontMetrics metrics(font, &d.printer);
  const std::vector<std::string>& lines = HPHelpLines();
  // The printable height in printer pixels, the same unit as the font height that HelpPrintLayout
  // gets.
  const int pageHeight = d.printer.pageLayout().paintRectPixels(d.printer.resolution()).height();
  std::vector<PrintedLine> layout =
      HelpPrintLayout(static_cast<int>(lines.size()), metrics.height(), pageHeight);
  int page = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The layout names a page for each line, so pages are turned until the printer has caught up
    // with it. This also covers a first line that is already placed on page 1.
    while (page < layout[i].page) {
      d.printer.newPage();
      ++page;
    }
    // The line's top at y, as text is placed on the system's canvases.
    painter.drawText(1, layout[i].y + metrics.ascent(), platform::ToQString(lines[i]));
  }
  painter.end();
}

ThpHelpDia& hpHelpDia() {
  static ThpHelpDia* form = new ThpHelpDia;
  return *form;
}

// ---------------------------------------------------------------------------------------

THPPrefDialog::THPPrefDialog() {
  setWindowTitle("HPGL importing");
  hpLabel = NewLabel("HPGL", this, 16, 16, 60);
  // The index of an entry is what hpFlavour stores, so the order has to match the flavour
  // constants.
  hplist = NewList({"Standard", "Dravik", "Vostrel", "SailMaker", "Solmek", "Other", "Extended"},
                   this, 80, 14);
  unitLabel = NewLabel("Units :", this, 16, 48, 60);
  // The index is stored in hpUnits; the last entry is HPUnitsPerMm, the one that needs the scale
  // field beside it.
  unitList = NewList({"1/mm", "1016/inch", "1020/inch", "units/mm"}, this, 80, 46);
  EditHpScale = NewEdit(this, 220, 46, 100);
  useSavedScale = NewCheck("use saved units if available", this, 16, 78);
  oneColour = NewCheck("one color per panel", this, 16, 104);
  smoothLabel = NewLabel("max. smooth angle", this, 16, 136, 130);
  EditMaxSmooth = NewEdit(this, 150, 134);
  seamLabel = NewLabel("seam width", this, 16, 168, 130);
  EditSeamWidth = NewEdit(this, 150, 166);

  // Created before the controls that lie in it: later siblings are stacked above earlier ones, so
  // the frame stays behind them. The separation frame below follows the same rule.
  cutLineFrame = new QFrame(this);
  cutLineFrame->setFrameShape(QFrame::StyledPanel);
  cutLineFrame->setGeometry(8, 200, 330, 72);
  cutPenID = NewCheck("internal cut lines", this, 16, 206, 150);
  cutPenLabel = NewLabel("color", this, 170, 208, 40);
  EditCutPen = NewEdit(this, 210, 206, 50);
  swatch = new QLabel(this);
  swatch->setGeometry(266, 206, 24, 24);
  swatch->setAutoFillBackground(true);
  lookColors = AddButton("look for colors", mrNone);
  lookColors->setGeometry(170, 238, 120, ButtonHeight);
  // Takes the same place as "internal cut lines". The two do not meet, since one shows for the
  // flavour Other and the other for Extended.
  cutLabel = NewLabel("cut pen ID", this, 16, 208, 80);
  EditCut = NewEdit(this, 100, 206, 50);

  separationFrame = new QFrame(this);
  separationFrame->setFrameShape(QFrame::StyledPanel);
  separationFrame->setGeometry(8, 280, 330, 150);
  separate = NewCheck("separate closed shapes", this, 16, 286);
  maxGapLabel = NewLabel("max. Gap", this, 16, 316, 80);
  maxGapEdit = NewEdit(this, 100, 314);
  clipSeamLabel = NewLabel("clip seam", this, 16, 346, 80);
  clipSeamEdit = NewEdit(this, 100, 344);
  MultiColorClosed = NewCheck("closed shapes can be multi-color", this, 16, 374, 300);
  PanelEqualFileName = NewCheck("use filename as panel name", this, 16, 400, 300);

  // Radio buttons exclude each other within one parent, so the group box holds just these two.
  RadioGroupVersion = new QGroupBox(this);
  RadioGroupVersion->setGeometry(8, 436, 330, 36);
  version1 = new QRadioButton("version 1", RadioGroupVersion);
  version1->setGeometry(8, 8, 100, 22);
  version2 = new QRadioButton("version 2", RadioGroupVersion);
  version2->setGeometry(120, 8, 100, 22);
  ignoreFrame = NewCheck("ignore frame command", this, 16, 476);

  HelpButton = AddButton("Help", mrNone);
  HelpButton->setGeometry(260, 14, ButtonWidth, ButtonHeight);
  // The buttons of this row get mrNone because their handlers first check the fields or restore
  // the record, and then set the result.
  Ok = AddButton("OK", mrNone);
  Ok->setGeometry(16, 506, ButtonWidth, ButtonHeight);
  Cancel = AddButton("Cancel", mrNone);
  Cancel->setGeometry(100, 506, ButtonWidth, ButtonHeight);
  OktoAll = AddButton("Ok to All", mrNone);
  OktoAll->setGeometry(184, 506, ButtonWidth, ButtonHeight);
  CancelToAll = AddButton("Cancel All", mrNone);
  CancelToAll->setGeometry(268, 506, ButtonWidth, ButtonHeight);

  connect(hplist, &QComboBox::currentIndexChanged, this, [this] { UpdateHPPrefControls(); });
  // A choice by the user moves the focus to the scale field; FormShow passes false, so opening the
  // dialog does not.
  connect(unitList, &QComboBox::currentIndexChanged, this, [this] { UpdateUnitsField(true); });
  connect(cutPenID, &QCheckBox::toggled, this, [this] { UpdateHPPrefControls(); });
  connect(separate, &QCheckBox::toggled, this, [this] { UpdateHPPrefControls(); });
  // One connection is enough: the two buttons exclude each other, so choosing either one toggles
  // version1.
  connect(version1, &QRadioButton::toggled, this, [this] { UpdateHPPrefControls(); });
  connect(EditCutPen, &QLineEdit::textChanged, this, [this] { UpdateSwatch(); });
  // clicked comes from the user and not from setChecked, so loading the form writes nothing. The
  // value goes into the record at once, and CancelClick takes it back with the saved copy.
  connect(oneColour, &QCheckBox::clicked, this,
          [](bool on) { hpOneColourPerPanel.set(on ? 1 : 0); });
  connect(ignoreFrame, &QCheckBox::clicked, this, [](bool on) { hpIgnoreFrame.set(on ? 1 : 0); });
  // Any answer but Yes takes the tick away again. That setChecked emits no clicked, so the
  // question is not asked twice.
  connect(MultiColorClosed, &QCheckBox::clicked, this, [this](bool on) {
    if (!on || !MultiColorClosed->isVisible()) return;
    platform::ScreenPoint mouse = platform::MousePos();
    if (MessageBoxAt("Are you sure you want to select this (see \"Help\" for problems)", false,
                     true, 7, mouse.y, mouse.x) != mrYes)
      MultiColorClosed->setChecked(false);
  });
  connect(lookColors, &QPushButton::clicked, this, [this] { lookColorsClick(); });
  connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
  connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(OktoAll, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(Cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
  connect(CancelToAll, &QPushButton::clicked, this, [this] { CancelClick(); });
  // ShowHPPrefDialog calls FormClose as well; the second call finds an empty copy and changes
  // nothing.
  connect(this, &QDialog::finished, this, [this] { FormClose(); });

  // Leaving any one of these fields checks the whole set, with just one of the two cut pen fields
  // among them.
  OnExit(EditHpScale, [this] { SyncHPPrefEdits(false); });
  OnExit(EditMaxSmooth, [this] { SyncHPPrefEdits(false); });
  OnExit(EditSeamWidth, [this] { SyncHPPrefEdits(false); });
  OnExit(EditCutPen, [this] { SyncHPPrefEdits(false); });
  OnExit(EditCut, [this] { SyncHPPrefEdits(false); });
  OnExit(maxGapEdit, [this] { SyncHPPrefEdits(false); });
  OnExit(clipSeamEdit, [this] { SyncHPPrefEdits(false); });
  resize(350, 544);
}

// Two fields stand for the single value cutPen, and this gives the one that counts for the chosen
// flavour.
QLineEdit* THPPrefDialog::CutPenEdit() const {
  return hplist->currentIndex() == HPOther ? EditCut : EditCutPen;
}

void THPPrefDialog::FormShow() {
  // Setting the controls fires their change signals. While showing_ is true the two update
  // functions return at once, so they do not act on a half-loaded form.
  showing_ = true;
  SetDialogFont(this);
  // The copy that CancelClick restores, taken anew at each showing. RunHPPrefDialog holds an older
  // one from before the first showing, which also undoes a colour scan in between.
  saved_.assign(PrefRec, PrefRec + PrefRecSize);
  // Both buttons stay hidden here; plain OK already sets ImportOkToAll through StoreSettings.
  OktoAll->hide();
  CancelToAll->hide();
  // The stored value is clipped because it is used as a list index.
  hplist->setCurrentIndex(ClipHPFlavour(hpFlavour.get()));
  unitList->setCurrentIndex(ClipHPUnits(hpUnits.get()));
  useSavedScale->setChecked(hpUseSavedUnits.get() != 0);
  oneColour->setChecked(hpOneColourPerPanel.get() != 0);
  cutPenID->setChecked(importInternalCutLines.get() != 0);
  separate->setChecked(importSeparateShapes.get() != 0);
  // Hidden while it is set, so that setting it asks nothing.
  MultiColorClosed->hide();
  MultiColorClosed->setChecked(importMultiColourShapes.get() != 0);
  PanelEqualFileName->setChecked(importNameFromFile.get() != 0);
  ignoreFrame->setChecked(hpIgnoreFrame.get() != 0);
  if (ClipHPReaderVersion(hpReaderVersion.get()) == 1)
    version1->setChecked(true);
  else
    version2->setChecked(true);
  unitsPerMm = hpUnitsPerMm.get();
  smoothAngle = importSmoothAngle.get();
  seamWidth = hpSeamWidth.get();
  cutPen = hpCutPen.get();
  maxGap = importMaxGap.get();
  clipSeam = importClipSeam.get();
  showing_ = false;
  // Called directly, after showing_ is cleared, because the signals during loading were ignored
  // and a control that kept its state sent none.
  UpdateHPPrefControls();
  UpdateUnitsField(false);
  // The fields count as unedited from here on; this has to be reset before the sync below fills
  // them.
  untouched = true;
  valid = true;
  for (QLineEdit* e :
       {EditHpScale, EditMaxSmooth, EditSeamWidth, EditCutPen, EditCut, maxGapEdit, clipSeamEdit})
    e->setModified(false);
  SyncHPPrefEdits(true);
  UpdateSwatch();
}

// Passes each field with its limits, the highest value first, to the sync helpers, which share
// untouched and valid. The result is what they leave in valid.
bool THPPrefDialog::SyncHPPrefEdits(bool show) {
  valid = true;
  {
    // The braces end the six-decimal setting before the angle is handled, so it applies to the
    // scale alone.
    DecimalsFor six(6);
    SyncUnitEdit(this, EditHpScale, show, untouched, valid, unitsPerMm, NumberUnit, 10000, 1);
  }
  SyncUnitEdit(this, EditMaxSmooth, show, untouched, valid, smoothAngle, DegreeUnit, 60, 0);
  SyncLengthEdit(this, EditSeamWidth, show, untouched, valid, seamWidth, 0, 1000, -1000);
  // Both cut pen fields are filled, but just the one in use is read. With 5 typed into EditCutPen
  // and 3 still standing in the hidden EditCut, reading both could put the old 3 back into cutPen.
  if (show) {
    SyncIntegerEdit(this, EditCutPen, true, untouched, valid, cutPen, 100, 1);
    SyncIntegerEdit(this, EditCut, true, untouched, valid, cutPen, 100, 1);
  } else {
    SyncIntegerEdit(this, CutPenEdit(), false, untouched, valid, cutPen, 100, 1);
  }
  SyncLengthEdit(this, maxGapEdit, show, untouched, valid, maxGap, 0, 10, 0);
  SyncLengthEdit(this, clipSeamEdit, show, untouched, valid, clipSeam, 0, 10, -10);
  return valid;
}

void THPPrefDialog::UpdateHPPrefControls() {
  if (showing_) return;
  // The rules are in HPPrefControlsVisible; this function only applies them, and has to run after
  // a change of flavour, version or either check box.
  HPPrefVisibility v = HPPrefControlsVisible(hplist->currentIndex(), version1->isChecked() ? 1 : 2,
                                             cutPenID->isChecked(), separate->isChecked());
  oneColour->setVisible(v.oneColour);
  for (QWidget* w :
       std::initializer_list<QWidget*>{cutPenID, separate, PanelEqualFileName, HelpButton,
                                       RadioGroupVersion, cutLineFrame, separationFrame})
    w->setVisible(v.extended);
  for (QWidget* w : std::initializer_list<QWidget*>{EditCutPen, cutPenLabel, swatch, lookColors})
    w->setVisible(v.cutPenColour);
  for (QWidget* w : std::initializer_list<QWidget*>{maxGapEdit, maxGapLabel, MultiColorClosed})
    w->setVisible(v.maxGap);
  clipSeamEdit->setVisible(v.clipSeam);
  clipSeamLabel->setVisible(v.clipSeam);
  EditCut->setVisible(v.otherCutPen);
  cutLabel->setVisible(v.otherCutPen);
  ignoreFrame->setVisible(v.ignoreFrame);
}

void THPPrefDialog::UpdateUnitsField(bool focus) {
  if (showing_) return;
  bool perMm = unitList->currentIndex() == HPUnitsPerMm;
  // Hiding the field does not drop its value: unitsPerMm is still synced and stored with the other
  // units.
  EditHpScale->setVisible(perMm);
  if (perMm && focus) FocusEdit(this, EditHpScale);
}

void THPPrefDialog::UpdateSwatch() {
  bool ok = false;
  int pen = EditCutPen->text().trimmed().toInt(&ok);
  // Black is 0 and "no colour" is -1, so the test below must be "less than 0". Pen 7 gives black,
  // while pen 8, an empty field or "2a" gives the button face.
  int32_t colour = ok ? CutPenSwatchColour(pen) : -1;
  QPalette p = swatch->palette();
  p.setColor(QPalette::Window,
             colour < 0 ? palette().color(QPalette::Button) : WindowsColour(colour));
  swatch->setPalette(p);
}

// Moves the form into the preference record, hidden controls included, so settings of another
// flavour are not lost. Both OK and "look for colors" come through here.
bool THPPrefDialog::StoreSettings() {
  // Checked before the writes below, so a bad field does not leave them half done.
  if (!SyncHPPrefEdits(false)) return false;
  // While this is set, RunHPPrefDialog takes the stored settings for the next files without
  // showing the dialog.
  ImportOkToAll = true;
  const int flavour = hplist->currentIndex();
  hpReaderVersion.set(static_cast<int16_t>(version1->isChecked() ? 1 : 2));
  hpUnitsPerMm.set(unitsPerMm);
  importSmoothAngle.set(smoothAngle);
  hpSeamWidth.set(seamWidth);
  hpCutPen.set(cutPen);
  importMaxGap.set(maxGap);
  importClipSeam.set(clipSeam);
  hpFlavour.set(static_cast<int16_t>(flavour));
  hpUnits.set(static_cast<uint8_t>(unitList->currentIndex()));
  hpUseSavedUnits.set(useSavedScale->isChecked());
  hpOneColourPerPanel.set(oneColour->isChecked());
  importInternalCutLines.set(cutPenID->isChecked());
  importSeparateShapes.set(separate->isChecked());
  importMultiColourShapes.set(MultiColorClosed->isChecked());
  importNameFromFile.set(PanelEqualFileName->isChecked());
  // Overrides the check box value stored just above, since these flavours do not work with one
  // colour per panel and the box is hidden for them.
  if (flavour == HPSolmek || flavour == HPOther || flavour == HPExtended)
    hpOneColourPerPanel.set(0);
  // Stored as on whatever the check box says; HPPrefControlsVisible keeps that box hidden.
  hpIgnoreFrame.set(1);
  return true;
}

void THPPrefDialog::OkClick() {
  if (StoreSettings()) SetModalResult(mrOk);
}

void THPPrefDialog::CancelClick() {
  ImportCancelToAll = true;
  // After FormClose the copy is empty; the size test then leaves the record as it is.
  if (saved_.size() == static_cast<size_t>(PrefRecSize))
    std::memcpy(PrefRec, saved_.data(), PrefRecSize);
  SetModalResult(mrCancel);
}

void THPPrefDialog::lookColorsClick() {
  // The fields are stored before the window closes because the scan takes its settings from the
  // record, and FormShow fills the next showing from it. Otherwise the user's entries would be
  // lost.
  if (StoreSettings()) SetModalResult(mrYes);
}

void THPPrefDialog::HelpButtonClick() {
  ThpHelpDia& help = hpHelpDia();
  SetDialogFont(&help);
  help.ShowModal();
}

// Escape and the window's close button arrive as Rejected while the dialog is visible. They are
// sent through CancelClick so that the record is restored and the caller gets mrCancel.
void THPPrefDialog::done(int r) {
  // Closing the window counts as Cancel.
  if (r == QDialog::Rejected && isVisible()) {
    CancelClick();
    return;
  }
  TImportEntryForm::done(r);
}

void THPPrefDialog::FormClose() {
  // clear keeps the memory of the vector; shrink_to_fit asks for it to be given back while the
  // form lives on.
  saved_.clear();
  saved_.shrink_to_fit();
}

void THPPrefDialog::keyPressEvent(QKeyEvent* event) {
  // Keys that MoveFocusByArrowKey does not take go on to the usual handling of the form.
  if (!MoveFocusByArrowKey(this, nullptr, event)) platform::Form::keyPressEvent(event);
}

THPPrefDialog& HPPrefDialogForm() {
  static THPPrefDialog* form = new THPPrefDialog;
  return *form;
}

int ShowHPPrefDialog() {
  THPPrefDialog& f = HPPrefDialogForm();
  // Must come before ShowModal: it loads the record into the form and takes the copy for Cancel.
  f.FormShow();
  int result = f.ShowModal();
  f.FormClose();
  return result;
}

// ---------------------------------------------------------------------------------------

TSeparateImportDialog::TSeparateImportDialog(const char* caption, std::vector<const char*> units,
                                             bool shiftNotches, double clipSeamLimit)
    : clipSeamLimit_(clipSeamLimit) {
  // Rows are stacked by y, and optional ones are left out without a gap. ASCII has neither units
  // nor notches, so the check box is at 16, the gap at 46, the clip seam at 78 and the buttons at
  // 118. Eastman has both, which puts its buttons at 184.
  setWindowTitle(caption);
  int y = 16;
  // Without units no list is created, and the code below tests unitList before using it.
  // EditShiftNicks is treated alike.
  if (!units.empty()) {
    unitLabel = NewLabel("Units :", this, 16, y + 2, 60);
    unitList = new QComboBox(this);
    for (const char* u : units)
      unitList->addItem(u);
    unitList->setGeometry(90, y, 100, 24);
    y += 34;
  }
  cseparate = NewCheck("separate closed shapes", this, 16, y);
  y += 30;
  maxGapLabel = NewLabel("max. Gap", this, 16, y + 2, 70);
  EditMaxGap = NewEdit(this, 90, y);
  y += 32;
  clipSeamLabel = NewLabel("clip seam", this, 16, y + 2, 70);
  EditClipSeam = NewEdit(this, 90, y);
  y += 32;
  if (shiftNotches) {
    shiftLabel = NewLabel("Shift Notches", this, 16, y + 2, 70);
    EditShiftNicks = NewEdit(this, 90, y);
    y += 32;
  }
  OK = AddButton("OK", mrNone);
  OK->setGeometry(16, y + 8, ButtonWidth, ButtonHeight);
  // Cancel needs no handler, because the preference record is written only after the dialog has
  // returned mrOk.
  Cancel = AddButton("Cancel", mrCancel);
  Cancel->setGeometry(106, y + 8, ButtonWidth, ButtonHeight);
  connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(cseparate, &QCheckBox::toggled, this, [this] { cseparateClick(); });
  OnExit(EditMaxGap, [this] { EditMaxGapExit(); });
  OnExit(EditClipSeam, [this] { SyncEdits(false); });
  if (EditShiftNicks) OnExit(EditShiftNicks, [this] { SyncEdits(false); });
  // Wide enough for every control, the check box's text included.
  int width = 220;
  // right() is the last pixel inside a widget, so 17 more leaves a margin of 16. The check box
  // runs from 16 to 245 and asks for a width of 262.
  for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    width = std::max(width, w->geometry().right() + 17);
  resize(width, y + 48);
}

bool TSeparateImportDialog::SyncEdits(bool show) {
  valid = true;
  SyncLengthEdit(this, EditMaxGap, show, untouched, valid, maxGap, 0, 10, 0);
  // The clip seam may go either way, so the same limit serves as highest and, negated, as lowest
  // value.
  SyncLengthEdit(this, EditClipSeam, show, untouched, valid, clipSeam, 0, clipSeamLimit_,
                 -clipSeamLimit_);
  if (EditShiftNicks)
    SyncLengthEdit(this, EditShiftNicks, show, untouched, valid, shiftNotches, 0, 20, -20);
  return valid;
}

// Expects the members to be filled by the caller, with units already inside the list, and shows
// them.
void TSeparateImportDialog::FormShow() {
  SetDialogFont(this);
  if (unitList) unitList->setCurrentIndex(units);
  cseparate->setChecked(separateShapes);
  // toggled is not sent when the box already had this state, so the visibility is set directly.
  cseparateClick();
  untouched = true;
  valid = true;
  for (QLineEdit* e : {EditMaxGap, EditClipSeam, EditShiftNicks})
    if (e) e->setModified(false);
  SyncEdits(true);
}

void TSeparateImportDialog::cseparateClick() {
  // Units and notch shift do not depend on the separation and stay visible. The hidden fields are
  // still synced and keep their values.
  bool on = cseparate->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{maxGapLabel, EditMaxGap, clipSeamLabel, EditClipSeam})
    w->setVisible(on);
}

void TSeparateImportDialog::EditMaxGapExit() {
  SyncEdits(false);
}

void TSeparateImportDialog::OkClick() {
  if (!SyncEdits(false)) return;
  // The check box and the unit list are taken over only once the edit fields have passed.
  separateShapes = cseparate->isChecked();
  if (unitList) units = unitList->currentIndex();
  SetModalResult(mrOk);
}

TEastmanDialog::TEastmanDialog()
    : TSeparateImportDialog("Eastman Importing", {"mm", "cm", "inch"}, true, 100) {}

TVerarovDialog::TVerarovDialog()
    : TSeparateImportDialog("Verarov Importing", {"mm", "inch"}, false, 100) {}

TASCIIDialog::TASCIIDialog() : TSeparateImportDialog("ASCII Importing", {}, false, 100) {}

TEastmanDialog& EastmanDialogForm() {
  static TEastmanDialog* form = new TEastmanDialog;
  return *form;
}

TVerarovDialog& VerarovDialogForm() {
  static TVerarovDialog* form = new TVerarovDialog;
  return *form;
}

TASCIIDialog& ASCIIDialogForm() {
  static TASCIIDialog* form = new TASCIIDialog;
  return *form;
}

bool RunEastmanDialog() {
  TEastmanDialog& f = EastmanDialogForm();
  // Limited to the three entries of the list before it becomes a list index.
  f.units = std::min<int>(eastmanUnits.get(), 2);
  f.separateShapes = eastmanSeparateShapes.get() != 0;
  f.maxGap = eastmanMaxGap.get();
  f.clipSeam = eastmanClipSeam.get();
  f.shiftNotches = eastmanShiftNotches.get();
  f.FormShow();
  // The form may still hold edited values after Cancel, but the next run loads its members from
  // the record again.
  if (f.ShowModal() != mrOk) return false;
  eastmanUnits.set(static_cast<uint8_t>(f.units));
  eastmanSeparateShapes.set(f.separateShapes);
  eastmanMaxGap.set(f.maxGap);
  eastmanClipSeam.set(f.clipSeam);
  eastmanShiftNotches.set(f.shiftNotches);
  return true;
}

bool RunVerarovDialog() {
  TVerarovDialog& f = VerarovDialogForm();
  // This list has two entries, so 1 is the highest index.
  f.units = std::min<int>(verarovUnits.get(), 1);
  f.separateShapes = verarovSeparateShapes.get() != 0;
  f.maxGap = verarovMaxGap.get();
  f.clipSeam = verarovClipSeam.get();
  f.FormShow();
  if (f.ShowModal() != mrOk) return false;
  verarovUnits.set(static_cast<uint8_t>(f.units));
  verarovSeparateShapes.set(f.separateShapes);
  verarovMaxGap.set(f.maxGap);
  verarovClipSeam.set(f.clipSeam);
  return true;
}

bool RunASCIIDialog() {
  TASCIIDialog& f = ASCIIDialogForm();
  // This dialog has no unit list and no notch field, so three values make the round trip.
  f.separateShapes = asciiSeparateShapes.get() != 0;
  f.maxGap = asciiMaxGap.get();
  f.clipSeam = asciiClipSeam.get();
  f.FormShow();
  if (f.ShowModal() != mrOk) return false;
  asciiSeparateShapes.set(f.separateShapes);
  asciiMaxGap.set(f.maxGap);
  asciiClipSeam.set(f.clipSeam);
  return true;
}

// ---------------------------------------------------------------------------------------

Thpdisplay::Thpdisplay() {
  setWindowTitle("reading HP file");
  pointsLabel = NewLabel("points :", this, 16, 16, 70);
  points = NewLabel("0", this, 90, 16, 120);
  curvesLabel = NewLabel("curves : ", this, 16, 42, 70);
  curves = NewLabel("0", this, 90, 42, 120);
  resize(230, 76);
}

void Thpdisplay::FormShow() {
  SetDialogFont(this);
}

Thpdisplay& hpdisplay() {
  static Thpdisplay* form = new Thpdisplay;
  return *form;
}

void HPReadingDisplay(HPReadingStep step, const std::string& text) {
  // A read does not let the message loop run, so the window is repainted by hand, a few
  // times a second while the points come in.
  static int64_t paintedAt = 0;
  // In hundredths of a second: after a repaint at 1000, points arriving at 1015 are not painted,
  // while those at 1020 are. That makes at most about five repaints a second.
  constexpr int64_t RepaintInterval = 20;
  Thpdisplay& f = hpdisplay();
  switch (step) {
  case HPReadingStep::Show:
    // The window is reused, so the title and counters of the last read are reset before it
    // appears.
    f.setWindowTitle("reading HP file");
    f.points->setText("0");
    f.curves->setText("0");
    f.FormShow();
    f.show();
    break;
  case HPReadingStep::Points:
    f.points->setText(platform::ToQString(text));
    // The label already has the new text, so a skipped repaint loses nothing; the next one shows
    // the latest count.
    if (platform::ClockHundredths() - paintedAt < RepaintInterval) return;
    break;
  case HPReadingStep::Section:
    // Here the text is the title, and the counts come from the shared counters. A new section is
    // painted without waiting for the interval.
    f.setWindowTitle(platform::ToQString(text));
    f.points->setText(QString::number(ImportPointCount));
    f.curves->setText(QString::number(ImportCurveCount));
    break;
  case HPReadingStep::Close:
    f.hide();
    return;
  }
  f.repaint();
  // Show and Section count as repaints too, so the interval for the points also runs from them.
  paintedAt = platform::ClockHundredths();
}
