/*
 * Builds the Qt forms for the display preferences and connects their controls to the preference
 * record. The preferences dialog edits a copy: RunColorPrefDialog fills choices from the record,
 * the controls and click handlers change it, and OK stores it. The 3-D view settings window has no
 * OK; its track bars write to the record as they move, its colours once the colour dialog is
 * accepted, and ModelViewRedraw tells the design window to draw again. The font being edited is
 * the global DialogFont, so Cancel has to put it back. Each form is a single instance that keeps
 * its controls between uses, so they are filled again each time it is shown or run.
 */
#include "core/DisplayPrefsForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Globals.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "platform/ui/Hints.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrOk;
using platform::mrYes;

namespace {

// The low byte is red, so 0x00FFFF becomes red 255, green 255, blue 0, which is yellow. The top
// byte is ignored.
QColor ToQColor(uint32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// The reverse of ToQColor. Alpha is dropped, so the top byte of the result is 0.
uint32_t FromQColor(const QColor& q) {
  return static_cast<uint32_t>(q.red()) | static_cast<uint32_t>(q.green()) << 8 |
         static_cast<uint32_t>(q.blue()) << 16;
}

// The form's OK and Cancel below the embedded dialog.
void AddOkCancel(platform::Form& form, QWidget* body) {
  // The embedded Qt dialogs are set up without buttons of their own, so these two end the form,
  // and their codes are what Execute compares the result of ShowModal with.
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(form.AddButton("OK", mrOk));
  buttons->addWidget(form.AddButton("Cancel", mrCancel));
  layout->addLayout(buttons);
}

} // namespace

void SetApplicationHints(bool on) {
  platform::SetHintsShown(on);
}

bool ApplicationHints() {
  return platform::HintsShown();
}

// ---------------------------------------------------------------------------------------

ColourPanel::ColourPanel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
  setAlignment(Qt::AlignCenter);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Without this a child label lets its parent's background show through, and the Window colour
  // set in SetPanelColor would not be painted.
  setAutoFillBackground(true);
  setMinimumSize(110, 28);
}

void ColourPanel::SetPanelColor(uint32_t colour) {
  colour_ = colour;
  QPalette p = palette();
  p.setColor(QPalette::Window, ToQColor(colour));
  // The caption colour is worked out anew from each panel colour, so that the text stays readable
  // on it.
  p.setColor(QPalette::WindowText, ToQColor(ContrastColor(colour, true)));
  setPalette(p);
}

void ColourPanel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // The handler may open a modal dialog, in which case this returns after that dialog has closed.
  // A panel without a handler ignores the click.
  if (onClick) onClick();
}

TColorDialog::TColorDialog(QWidget* parent) : platform::Form(parent) {
  setWindowTitle("Color");
  Dialog = new QColorDialog(this);
  // A QColorDialog is a window by itself; the Widget flag makes it an ordinary child that the
  // layout can hold. The native dialog cannot be embedded this way, hence DontUseNativeDialog.
  Dialog->setWindowFlags(Qt::Widget);
  Dialog->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
  AddOkCancel(*this, Dialog);
}

bool TColorDialog::Execute() {
  // Qt keeps one set of custom colours for the whole application, so this dialog's own list is
  // loaded before each run. An empty list leaves the colours Qt holds at that moment.
  for (size_t i = 0; i < CustomColors.size() && i < 16; ++i)
    QColorDialog::setCustomColor(static_cast<int>(i), ToQColor(CustomColourValue(CustomColors[i])));
  Dialog->setCurrentColor(ToQColor(Color));
  // Color and CustomColors are both input and result; after Cancel they still hold what the caller
  // put in.
  if (ShowModal() != mrOk) return false;
  Color = FromQColor(Dialog->currentColor());
  CustomColors.clear();
  for (int i = 0; i < 16; ++i)
    CustomColors.push_back(CustomColourEntry(i, FromQColor(QColorDialog::customColor(i))));
  return true;
}

TFontDialog::TFontDialog(QWidget* parent) : platform::Form(parent) {
  setWindowTitle("Font");
  Dialog = new QFontDialog(this);
  Dialog->setWindowFlags(Qt::Widget);
  // Without buttons of its own, and not native, for the same reasons as in TColorDialog.
  Dialog->setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::NoButtons |
                     QFontDialog::ScalableFonts);
  AddOkCancel(*this, Dialog);
}

bool TFontDialog::Execute() {
  QFont start(platform::ToQString(Font.name), Font.size);
  start.setBold(Font.bold);
  Dialog->setCurrentFont(start);
  if (ShowModal() != mrOk) return false;
  QFont chosen = Dialog->currentFont();
  Font.name = platform::FromQString(chosen.family());
  // Holds the size to the range the dialog font may have: 20 becomes 14. A font set in pixels
  // reports -1 points and becomes 8. The charset in Font is not touched and stays as the caller
  // gave it.
  Font.size = std::clamp(chosen.pointSize(), 8, 14);
  Font.bold = chosen.bold();
  return true;
}

// ---------------------------------------------------------------------------------------
// Preferences

TColorPrefDia::TColorPrefDia() {
  setWindowTitle("Preferences");
  colour = new ColourPanel("window color", this);
  auto* group = new QGroupBox(this);
  luff = new ColourPanel("luff color", group);
  line = new ColourPanel("line color", group);
  leech = new ColourPanel("leech color", group);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(luff);
  groupLayout->addWidget(line);
  groupLayout->addWidget(leech);
  FontB = new QPushButton("window Fonts", this);
  Other = new QPushButton("other Fonts", this);
  UpDown1 = new QSpinBox(this);
  // The record stores the character in one byte, so the range must not go beyond 255.
  UpDown1->setRange(0, 255);
  Label1 = new QLabel(this);
  largeText = new QCheckBox("large window text", this);
  cquintar = new QCheckBox("always use preferences in c:\\quintarw ", this);
  cFullScreen = new QCheckBox("always start program in full screen", this);
  scrollbars360 = new QCheckBox("scroll bars 360 degrees", this);
  enableHints = new QCheckBox("show pop up hints when mouse is over items", this);
  enableCentreDialogs = new QCheckBox("centre all windows", this);
  Default = new QPushButton("Default Settings", this);
  OK = AddButton("OK", mrOk);
  Cancel = AddButton("Cancel", mrCancel);
  ColorDialog1 = new TColorDialog(this);
  FontDialog1 = new TFontDialog(this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(colour, 0, 0);
  grid->addWidget(group, 1, 0, 3, 1);
  grid->addWidget(FontB, 0, 1);
  grid->addWidget(Other, 1, 1);
  auto* degree = new QHBoxLayout;
  degree->addWidget(Label1);
  degree->addWidget(UpDown1);
  grid->addLayout(degree, 2, 1);
  // Rows 1 to 3 of the first column belong to the colour group, so the check boxes start at row 4.
  int row = 4;
  for (QCheckBox* box :
       {largeText, cquintar, cFullScreen, scrollbars360, enableHints, enableCentreDialogs})
    grid->addWidget(box, row++, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Default);
  buttons->addStretch();
  buttons->addWidget(OK);
  buttons->addWidget(Cancel);
  grid->addLayout(buttons, row, 0, 1, 2);
  // A fixed dialog, whose size follows the dialog font.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  colour->onClick = [this] { colour2Click(); };
  luff->onClick = [this] { luff2Click(); };
  leech->onClick = [this] { leech2Click(); };
  line->onClick = [this] { Line2Click(); };
  connect(FontB, &QPushButton::clicked, this, [this] { FontBClick(); });
  connect(Other, &QPushButton::clicked, this, [this] { OtherClick(); });
  // This signal also comes when ShowChoices sets the value from code; the handler then writes back
  // the number it was given, which changes nothing.
  connect(UpDown1, &QSpinBox::valueChanged, this, [this] { UpDown1Click(); });
  connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
}

void TColorPrefDia::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  // A spontaneous show event comes from the window system, such as when a minimized window is
  // restored; the panels need no new colours then.
  if (!event->spontaneous()) FormShow();
}

void TColorPrefDia::FormShow() {
  colour->SetPanelColor(choices.window);
  luff->SetPanelColor(choices.luff);
  leech->SetPanelColor(choices.leech);
  line->SetPanelColor(choices.line);
}

void TColorPrefDia::ShowChoices() {
  UpDown1->setValue(choices.degreeChar);
  // Set here as well, because the spin box sends no signal when the new value equals the one it
  // already shows.
  Label1->setText(platform::ToQString(DegreeLabel(choices.degreeChar)));
  largeText->setChecked(choices.largeText);
  cquintar->setChecked(choices.fixedFolder);
  cFullScreen->setChecked(choices.fullScreen);
  scrollbars360->setChecked(choices.scrollBars360);
  enableHints->setChecked(choices.hints);
  enableCentreDialogs->setChecked(choices.centre);
  FormShow();
}

void TColorPrefDia::TakeChoices() {
  // The colours are not read here: ChooseColour has already written them into choices when they
  // were picked.
  choices.degreeChar = UpDown1->value();
  choices.largeText = largeText->isChecked();
  choices.fixedFolder = cquintar->isChecked();
  choices.fullScreen = cFullScreen->isChecked();
  choices.scrollBars360 = scrollbars360->isChecked();
  choices.hints = enableHints->isChecked();
  choices.centre = enableCentreDialogs->isChecked();
}

// The reference points into choices, so an accepted colour reaches the copy at once and the record
// only with OK. After Cancel in the colour dialog both the copy and the panel stay.
void TColorPrefDia::ChooseColour(ColourPanel* panel, uint32_t& copy) {
  ColorDialog1->Color = copy;
  if (!ColorDialog1->Execute()) return;
  copy = ColorDialog1->Color;
  panel->SetPanelColor(copy);
}

void TColorPrefDia::colour2Click() {
  ChooseColour(colour, choices.window);
}

void TColorPrefDia::luff2Click() {
  ChooseColour(luff, choices.luff);
}

void TColorPrefDia::leech2Click() {
  ChooseColour(leech, choices.leech);
}

void TColorPrefDia::Line2Click() {
  ChooseColour(line, choices.line);
}

void TColorPrefDia::FontBClick() {
  FontDialog1->Font = DialogFont;
  if (!FontDialog1->Execute()) return;
  platform::FontSpec chosen = FontDialog1->Font;
  if (IsCalibri(chosen.name)) {
    // Stored under the name the other systems know it by.
    chosen.name = "Calibri";
  } else {
    platform::ScreenPoint mouse = platform::MousePos();
    // Any answer but yes drops the whole choice, size and bold included, and DialogFont stays as
    // it was.
    if (MessageBoxAt(FontNameQuestion, false, true, 7, mouse.y, mouse.x) != mrYes) return;
  }
  // Takes effect on the open dialog at once, as a preview; RunColorPrefDialog restores the earlier
  // font if the dialog is cancelled.
  DialogFont = chosen;
  SetDialogFont(this);
}

void TColorPrefDia::OtherClick() {
  ShowMsg(OtherFontsNotice);
}

void TColorPrefDia::UpDown1Click() {
  choices.degreeChar = UpDown1->value();
  Label1->setText(platform::ToQString(DegreeLabel(choices.degreeChar)));
}

void TColorPrefDia::DefaultClick() {
  // Changes DialogFont as well as the choices, so the form needs the new font and the controls the
  // new values. The record is not touched until OK.
  ColorPrefDefaults(choices);
  SetDialogFont(this);
  ShowChoices();
}

bool RunColorPrefDialog(const std::string& luffCaption, const std::string& leechCaption) {
  TColorPrefDia& f = ColorPrefDia();
  // Taken before the dialog can change DialogFont, which its font button and "Default Settings" do
  // directly.
  const platform::FontSpec fontCopy = DialogFont;
  f.choices = ColorPrefFromRecord();
  f.ShowChoices();
  // The dialog font stands in for large text.
  f.largeText->hide();
  // An empty caption hides the panel, but its colour stays in choices and is stored again
  // unchanged.
  f.luff->setVisible(!luffCaption.empty());
  f.luff->setText(platform::ToQString(luffCaption));
  f.leech->setVisible(!leechCaption.empty());
  f.leech->setText(platform::ToQString(leechCaption));
  f.FontB->show();
  // Hints are on while the dialog is open, whatever the user's setting. OK applies the chosen
  // setting through StoreColorPrefs, and Cancel goes back to the recorded one.
  SetApplicationHints(true);
  // A hidden check box still holds the recorded value, so TakeChoices hands it back unaltered.
  f.cFullScreen->setVisible(!CuttingProgram);
  f.scrollbars360->setVisible(!CuttingProgram);
  SetDialogFont(&f);

  bool stored = false, centreChanged = false;
  RunUntilSaved([&] {
    if (f.ShowModal() != mrOk) return false;
    f.TakeChoices();
    // Joined with |= because on a second pass the record already holds the new centring choice,
    // and StoreColorPrefs would report no change.
    centreChanged |= StoreColorPrefs(f.choices);
    // Stays true if a later pass is cancelled: the record has been changed by then, so the font
    // must not be put back.
    stored = true;
    return true;
  });
  if (!stored) {
    DialogFont = fontCopy;
    SetApplicationHints(ShowHints.get() != 0);
    return false;
  }
  if (centreChanged) {
    // The list includes hidden widgets, so forms that are kept but closed are placed anew too when
    // they are next shown.
    for (QWidget* w : QApplication::allWidgets())
      if (auto* form = dynamic_cast<platform::Form*>(w)) form->placed = 0;
  }
  return true;
}

// ---------------------------------------------------------------------------------------
// 3-D view settings

TViewPrefDia::TViewPrefDia() {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  ambient = new QSlider(Qt::Horizontal, this);
  transparent = new QSlider(Qt::Horizontal, this);
  for (QSlider* s : {ambient, transparent}) {
    // The same 0..20 scale that LightSettingPosition and StoreLightSetting work with.
    s->setRange(0, 20);
    // No control keeps the focus: the keys belong to the 3-D view.
    s->setFocusPolicy(Qt::NoFocus);
  }
  colorButton = new ColourPanel("color", this);
  backButton = new ColourPanel("back", this);
  Default = new QPushButton("Default Light", this);
  Default->setFocusPolicy(Qt::NoFocus);
  ColorDialog1 = new TColorDialog(this);

  auto* grid = new QGridLayout(this);
  grid->addWidget(ambient, 0, 0, 1, 2);
  grid->addWidget(transparent, 1, 0, 1, 2);
  grid->addWidget(colorButton, 2, 0);
  grid->addWidget(backButton, 2, 1);
  grid->addWidget(Default, 3, 0, 1, 2);
  move(70, 50);
  // Fixed after the layout is filled, so that width and height are already right when
  // PlaceViewPrefWindow reads them before the first show.
  setFixedSize(sizeHint());

  connect(ambient, &QSlider::valueChanged, this, [this] { ambientChange(); });
  connect(transparent, &QSlider::valueChanged, this, [this] { transparentChange(); });
  colorButton->onClick = [this] { colorButtonClick(); };
  backButton->onClick = [this] { backButtonClick(); };
  connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
}

void TViewPrefDia::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TViewPrefDia::closeEvent(QCloseEvent* event) {
  platform::Form::closeEvent(event);
  // Runs on a close event; merely hiding the window sends none and leaves ViewPrefOpen at 1.
  FormClose();
}

void TViewPrefDia::FormShow() {
  colorButton->SetPanelColor(ModelColour.get());
  backButton->SetPanelColor(BackColour.get());
  // Showing the window only shows the settings: the rounded positions are not stored.
  const QSignalBlocker blockAmbient(ambient);
  const QSignalBlocker blockTransparent(transparent);
  // With signals on, a stored 0.43 would give position 9 and be overwritten with 0.45.
  ambient->setValue(LightSettingPosition(AmbientLight.get()));
  transparent->setValue(LightSettingPosition(Transparency.get()));
  ViewPrefOpen.set(1);
}

void TViewPrefDia::FormClose() {
  ViewPrefOpen.set(0);
}

void TViewPrefDia::ambientChange() {
  StoreLightSetting(AmbientLight, ambient->value());
}

void TViewPrefDia::transparentChange() {
  StoreLightSetting(Transparency, transparent->value());
}

void TViewPrefDia::colorButtonClick() {
  ColorDialog1->Color = ModelColour.get();
  // The model and the background colour share one dialog but have separate custom colour lists, so
  // the right list must be loaded before each run.
  ColorDialog1->CustomColors = CustomColourEntries(CustomColours1);
  if (!ColorDialog1->Execute()) return;
  ModelColour.set(ColorDialog1->Color);
  colorButton->SetPanelColor(ModelColour.get());
  StoreCustomColourEntries(ColorDialog1->CustomColors, CustomColours1);
  ModelViewRedraw = true;
}

void TViewPrefDia::backButtonClick() {
  ColorDialog1->Color = BackColour.get();
  ColorDialog1->CustomColors = CustomColourEntries(CustomColours2);
  if (!ColorDialog1->Execute()) return;
  BackColour.set(AvoidMidGrey(ColorDialog1->Color));
  // Read back from the record, because AvoidMidGrey may have changed the picked colour and the
  // panel should show what the view uses.
  backButton->SetPanelColor(BackColour.get());
  StoreCustomColourEntries(ColorDialog1->CustomColors, CustomColours2);
  ModelViewRedraw = true;
}

void TViewPrefDia::DefaultClick() {
  {
    // Blocked so that the handlers do not run from setValue; they are called once each below. The
    // value 0.4 is position 8.
    const QSignalBlocker blockAmbient(ambient);
    const QSignalBlocker blockTransparent(transparent);
    ambient->setValue(LightSettingPosition(0.4));
    transparent->setValue(0);
  }
  // Stored even when the bars stood there already.
  ambientChange();
  transparentChange();
  // A copy is taken, so turning the light later leaves the defaults intact. The direction is then
  // calculated from the new angles.
  ViewLightAngles = DefaultLightAngles;
  CalcLightDirection(ViewLightAngles.a, ViewLightAngles.b);
  ModelViewRedraw = true;
}

void PlaceViewPrefWindow() {
  TViewPrefDia& f = ViewPrefDia();
  platform::ScreenPoint p = ViewPrefPosition(platform::WorkArea(), f.width(), f.height());
  // The window is moved even when it is not shown now, so that it opens at its stored place later.
  f.move(p.x, p.y);
  if (ViewPrefWanted()) f.show();
}

// ---------------------------------------------------------------------------------------
// check preferences

TCheckPrefD::TCheckPrefD() {
  setWindowTitle("check preferences");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  StatusBar1 = new QStatusBar(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Memo1);
  layout->addWidget(StatusBar1);
  setMinimumSize(300, 100);
  // Sized before it is first placed, so that it is placed by the size it shows with.
  resize(450, 300);
}

void RunCheckPrefDialog(const std::vector<std::string>& lines) {
  TCheckPrefD& f = CheckPrefD();
  SetDialogFont(&f);
  // The form is kept between reports; clearing this lets it be placed at the mouse position each
  // time.
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  f.Memo1->clear();
  for (const std::string& text : lines)
    f.Memo1->appendPlainText(platform::ToQString(text));
  f.ShowModal();
}

// ---------------------------------------------------------------------------------------

TColorPrefDia& ColorPrefDia() {
  // Created at the first call, which must come after the QApplication exists. It is never deleted,
  // so no widget is destroyed during static clean-up, when the application object may be gone. The
  // two functions below work the same way.
  static TColorPrefDia* form = new TColorPrefDia;
  return *form;
}

TViewPrefDia& ViewPrefDia() {
  static TViewPrefDia* form = new TViewPrefDia;
  return *form;
}

TCheckPrefD& CheckPrefD() {
  static TCheckPrefD* form = new TCheckPrefD;
  return *form;
}
