#pragma once
// The forms of the display preferences: the colour and window preferences dialog, the 3-D
// view settings window and the check report, with the colour and font dialogs they open.
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>

#include <functional>
#include <string>
#include <vector>

#include "core/DisplayPrefs.h"
#include "platform/ui/Form.h"

// A panel that shows a colour (and its caption in a contrasting colour) and reacts to a
// click.
class ColourPanel : public QLabel {
public:
  explicit ColourPanel(const QString& caption, QWidget* parent = nullptr);
  std::function<void()> onClick;
  // Red in the low byte.
  uint32_t Colour() const { return colour_; }
  void SetPanelColor(uint32_t colour);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  uint32_t colour_ = 0;
};

// The colour dialog, fully open, with its 16 custom colours as "colorA=..." entries.
class TColorDialog : public platform::Form {
public:
  explicit TColorDialog(QWidget* parent = nullptr);
  QColorDialog* Dialog;
  uint32_t Color = 0;
  std::vector<std::string> CustomColors;
  bool Execute();
};

// The font dialog: scalable fonts, sizes 8 to 14.
class TFontDialog : public platform::Form {
public:
  explicit TFontDialog(QWidget* parent = nullptr);
  QFontDialog* Dialog;
  platform::FontSpec Font;
  bool Execute();
};

// The colour and window preferences dialog ("Preferences"): colours, fonts, hints, window
// placement, the fixed data folder.
class TColorPrefDia : public platform::Form {
public:
  TColorPrefDia();

  ColourPanel* colour;
  ColourPanel* luff;
  ColourPanel* line;
  ColourPanel* leech;
  QPushButton* FontB;
  QPushButton* Other;
  QSpinBox* UpDown1;
  QLabel* Label1;
  QCheckBox* largeText;
  QCheckBox* cquintar;
  QCheckBox* cFullScreen;
  QCheckBox* scrollbars360;
  QCheckBox* enableHints;
  QCheckBox* enableCentreDialogs;
  QPushButton* Default;
  QPushButton* OK;
  QPushButton* Cancel;
  TColorDialog* ColorDialog1;
  TFontDialog* FontDialog1;

  // The copies the dialog works on while it is open.
  ColorPrefChoices choices;

  void FormShow();
  void colour2Click();
  void luff2Click();
  void leech2Click();
  void Line2Click();
  void FontBClick();
  void OtherClick();
  void UpDown1Click();
  void DefaultClick();

  // The choices into the controls and back.
  void ShowChoices();
  void TakeChoices();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ChooseColour(ColourPanel* panel, uint32_t& copy);
};

// The 3-D view's settings window: light, transparency, model and background colours.
class TViewPrefDia : public platform::Form {
public:
  TViewPrefDia();

  QSlider* ambient;
  QSlider* transparent;
  ColourPanel* colorButton;
  ColourPanel* backButton;
  QPushButton* Default;
  TColorDialog* ColorDialog1;

  void FormShow();
  void FormClose();
  void ambientChange();
  void transparentChange();
  void colorButtonClick();
  void backButtonClick();
  void DefaultClick();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The check report ("check preferences"): the settings that look wrong for the job, listed.
class TCheckPrefD : public platform::Form {
public:
  TCheckPrefD();

  QPlainTextEdit* Memo1;
  QStatusBar* StatusBar1;
};

// The forms, created on first use and kept for the whole run.
TColorPrefDia& ColorPrefDia();
TViewPrefDia& ViewPrefDia();
TCheckPrefD& CheckPrefD();
