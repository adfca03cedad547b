// The girth-limits dialog "Girths" and the "IMS" information window.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "sail/IMSGirths.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"

using platform::mrNone;
using platform::mrOk;

namespace {

// Edits the factors, the mode and the rule bits directly in Sail, so that measuring and enforcing
// see each change at once; Open saves them and Restore puts them back. The measured lines are a
// copy that RunIMSGirthDialog hands back on OK. Changes that affect the measured lines go through
// Measure, while a new factor needs only ShowMargins.
class TBGirth : public TSailDia {
public:
  TBGirth() : TSailDia("Girths") {
    auto* all = new QVBoxLayout(this);
    auto* modes = new QHBoxLayout;
    all->addLayout(modes);
    auto* group = new QButtonGroup(this);
    for (int m = 0; m < 2; ++m) {
      mode[m] = NewSpeedButton(
          m == 0 ? "SpeedButton1" : "SpeedButton2", m == 0 ? "square to luff" : "along luff",
          m == 0 ? "girth square to the luff" : "girth at its share of the luff");
      group->addButton(mode[m]);
      modes->addWidget(mode[m]);
      // The button's index is the value stored in Sail.imsGirthMode.
      connect(mode[m], &QToolButton::clicked, this, [this, m] { ModeClick(m); });
    }
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    grid->addWidget(new QLabel("IMS max.", this), 0, 0);
    grid->addWidget(new QLabel("Desired max.", this), 0, 1);
    grid->addWidget(new QLabel("Safety", this), 0, 2);
    for (int g = 0; g < IMSGirthCount; ++g) {
      std::string name = IMSGirthName(g);
      box[g] = new QCheckBox(this);
      box[g]->setObjectName(platform::ToQString(name));
      grid->addWidget(box[g], g + 1, 0);
      edit[g] = new QLineEdit(this);
      edit[g]->setObjectName(platform::ToQString("Edit" + name));
      grid->addWidget(edit[g], g + 1, 1);
      safety[g] = new QLabel(this);
      safety[g]->setObjectName(platform::ToQString("safety" + name));
      grid->addWidget(safety[g], g + 1, 2);
      connect(box[g], &QCheckBox::clicked, this, [this, g] { GirthClick(g); });
    }
    Enforce = new QPushButton("Enforce", this);
    Enforce->setObjectName("Enforce");
    Enforce->setAutoDefault(false);
    all->addWidget(Enforce);
    AddUnitsOkCancel(all);
    connect(Enforce, &QPushButton::clicked, this, [this] { EnforceClick(); });
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    // One handler serves all the edits, because EditExit finds the modified one itself.
    WatchEdits({edit, edit + IMSGirthCount}, [this](QLineEdit*) { EditExit(); });
  }

  void Open(const IMSGirthLines& given) {
    // Saved before anything can be changed, since IMSGirthFactor returns a reference into Sail.
    for (int g = 0; g < IMSGirthCount; ++g)
      savedFactor[g] = IMSGirthFactor(g);
    savedMode = Sail.imsGirthMode;
    savedOff = Sail.girthRuleOff;
    enforced = false;
    lines = given;
    for (int g = 0; g < IMSGirthCount; ++g) {
      box[g]->setText(platform::ToQString(std::string(IMSGirthName(g)) + " " +
                                          LengthToText(IMSGirthLimit(g), 0)));
      box[g]->setChecked(IMSGirthOn(g));
      edit[g]->setModified(false);
    }
    ShowUnitSuffix();
    SyncEdits(true);
    mode[0]->setChecked(Sail.imsGirthMode == 0);
    mode[1]->setChecked(Sail.imsGirthMode == 1);
    Enforce->setVisible(false);
    Measure();
    FocusEdit(this, edit[MGT]);
  }

  void Restore() {
    // Writes through the returned references, straight into Sail.
    for (int g = 0; g < IMSGirthCount; ++g)
      IMSGirthFactor(g) = savedFactor[g];
    Sail.imsGirthMode = savedMode;
    Sail.girthRuleOff = savedOff;
  }

  void Measure() {
    MeasureIMSGirths(lines, Sail.imsGirthMode);
    ShowMargins();
  }

  // Shows the margins from lengths already measured. With a limit of 1100, a factor of 0.98 and a
  // girth of 1070 the label gives 1078 - 1070 = 8; a margin smaller than 1 shows as 0. Girths
  // switched off show neither edit nor margin.
  void ShowMargins() {
    for (int g = 0; g < IMSGirthCount; ++g) {
      bool on = IMSGirthOn(g);
      edit[g]->setVisible(on);
      safety[g]->setVisible(on);
      safety[g]->setText(on ? platform::ToQString(LengthToText(IMSGirthMargin(lines, g), 0)) : "");
    }
    // Offered only while some girth that is switched on is off its target by 1 or more.
    Enforce->setVisible(IMSEnforceUseful(lines));
  }

  // Shows every edit, or reads back the first one modified; false when it was refused.
  bool SyncEdits(bool show) {
    bool untouched = true, valid = true;
    for (int g = 0; g < IMSGirthCount; ++g) {
      if (!show && !edit[g]->isModified()) continue;
      // The factor is passed as Sail's own variable, so an accepted entry takes effect there at
      // once.
      SyncFractionEdit(this, edit[g], show, untouched, valid, IMSGirthFactor(g), IMSGirthLimit(g),
                       200, 50);
      // One modified edit is handled per call.
      if (!show) break;
    }
    return valid;
  }

  // True when nothing was typed or the entry was taken.
  bool EditExit() {
    bool typed = false;
    for (QLineEdit* e : edit)
      typed = typed || e->isModified();
    // Leaving an edit without typing keeps `enforced`, so a finished enforcement still counts.
    if (!typed) return true;
    bool valid = SyncEdits(false);
    // A factor moves the desired maximum but not the girth, so the lengths need no new
    // measurement.
    ShowMargins();
    enforced = false;
    return valid;
  }

  void GirthClick(int g) {
    if (!isVisible()) return;
    // A set bit means the girth is off: for g = 2 the mask is 4, so the first click takes 0 to 4
    // and the next takes it back to 0.
    Sail.girthRuleOff ^= static_cast<uint8_t>(1 << g);
    enforced = false;
    // A girth just switched on has no current length, because Measure skips the lengths of those
    // that are off.
    Measure();
  }

  void ModeClick(int m) {
    if (Sail.imsGirthMode == m) return;
    Sail.imsGirthMode = static_cast<uint8_t>(m);
    Measure();
  }

  void EnforceClick() {
    // The callback refreshes the labels after each scaling of the roach. It is not called when the
    // girths already fit, so the margins are shown once more afterwards.
    EnforceIMSGirths(lines, [this] { ShowMargins(); });
    ShowMargins();
    enforced = true;
  }

  // Closes in two stages: the first OK enforces the girths and leaves the window open with the
  // resulting margins, and the next one accepts them. A typed entry or a switched girth clears
  // `enforced`, so OK then enforces again. A refused entry stops it at the start.
  void OkClick() {
    if (!EditExit()) return;
    if (enforced) {
      SetModalResult(mrOk);
      return;
    }
    EnforceClick();
  }

  void UnitsClick() {
    // Reads a typed entry in the unit it was typed in, before the switch.
    EditExit();
    ToggleUnits();
    SyncEdits(true);
    ShowMargins();
  }

  QToolButton* mode[2];
  QCheckBox* box[IMSGirthCount];
  QLineEdit* edit[IMSGirthCount];
  QLabel* safety[IMSGirthCount];
  QPushButton* Enforce;
  // Kept apart from the caller's lines, so a cancelled dialog leaves those as they were.
  IMSGirthLines lines;
  bool enforced = false;
  double savedFactor[IMSGirthCount] = {};
  uint8_t savedMode = 0, savedOff = 0;
};

// A read-only window around the fixed text of AboutIMSLines.
class TAboutIMS : public TSailDia {
public:
  TAboutIMS() : TSailDia("IMS") {
    auto* all = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    QString text;
    for (const std::string& line : AboutIMSLines())
      text += platform::ToQString(line) + "\n";
    // Drops the line break after the last line, which would show as an empty line.
    text.chop(1);
    Memo1->setPlainText(text);
    all->addWidget(Memo1);
    QPushButton* ok = AddButton("OK", mrOk);
    ok->setObjectName("Ok");
    all->addWidget(ok);
  }
  QPlainTextEdit* Memo1;
};

} // namespace

// The caller's lines are replaced only on OK. Any other result restores the saved settings in Sail
// and returns false.
bool RunIMSGirthDialog(IMSGirthLines& lines) {
  static TBGirth* form = new TBGirth; // created once and kept for the run
  form->Open(lines);
  if (form->RunModal() != mrOk) {
    form->Restore();
    return false;
  }
  lines = form->lines;
  return true;
}

void ShowAboutIMS() {
  static TAboutIMS* form = new TAboutIMS; // created once and kept for the run
  form->RunModal();
}
