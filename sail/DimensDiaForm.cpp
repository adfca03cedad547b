// The sail's "Dimensions" dialog.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/Messages.h"
#include "core/UnitEditsForms.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "sail/DimensDia.h"
#include "sail/SailDiaForms.h"
#include "sail/SailModel.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr double MaxLength = 100000;
constexpr int DegreeUnit = 7;

// Edits the working copy c and never the sail itself. Sync moves values between the edits and c,
// ShowLayout fits the controls to the sail type and modes, and RunDimensDia stores c after OK. One
// object serves every run, so whatever must start fresh belongs in Open, not in the constructor.
class TDimensDia : public TSailDia {
public:
  TDimensDia() : TSailDia("Dimensions") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    int row = 0;
    IEdit = Row(grid, row++, "I", "ILabel");
    JEdit = Row(grid, row++, "J", "JLabel");
    // The luff, foot and leech rows pass row unchanged, so that their icons land beside the edit
    // in columns 2 and 3; the second icon then moves on to the next row.
    LuffEdit = Row(grid, row, "Luff", "LuffLabel");
    LuffEdit->setObjectName("LuffEdit");
    forestayIcon = Icon(grid, row, 2, "forestayIcon", "forestay", "");
    luffIcon = Icon(grid, row++, 3, "luffIcon", "luff", "around luff");
    Group({forestayIcon, luffIcon});
    FootEdit = Row(grid, row, "Foot", "footLabel");
    footLabel = Label("footLabel");
    footIcon = Icon(grid, row, 2, "footIcon", "foot", "foot");
    LPIcon = Icon(grid, row++, 3, "LPIcon", "LP", "LP");
    Group({footIcon, LPIcon});
    LeechEdit = Row(grid, row, "Leech", "leechLabel");
    leechLabel = Label("leechLabel");
    leechIcon = Icon(grid, row, 2, "leechIcon", "leech", "");
    clewIcon = Icon(grid, row++, 3, "clewIcon", "clew", "clew up");
    Group({leechIcon, clewIcon});
    HeadEdit = Row(grid, row++, "Head", "headLabel");
    headLabel = Label("headLabel");
    // The head angle of a mainsail shares the diagonal's row.
    diagonalEdit = Row(grid, row, "Diagonal", "DiagonalLabel");
    DiagonalLabel = Label("DiagonalLabel");
    headAngleLabel = new QLabel("Head angle", this);
    headAngleLabel->setObjectName("headAngleLabel");
    // Both edits can share the cells because no layout shows the two together: the diagonal is for
    // the gaff sail, the head angle for the mainsail.
    grid->addWidget(headAngleLabel, row, 0);
    headAngleEdit = new QLineEdit(this);
    grid->addWidget(headAngleEdit, row++, 1);
    headboardEdit = Row(grid, row++, "Headboard", "headboardLabel");
    headboardLabel = Label("headboardLabel");
    IEdit->setObjectName("IEdit");
    JEdit->setObjectName("JEdit");
    FootEdit->setObjectName("FootEdit");
    LeechEdit->setObjectName("LeechEdit");
    HeadEdit->setObjectName("HeadEdit");
    diagonalEdit->setObjectName("diagonalEdit");
    headAngleEdit->setObjectName("headAngleEdit");
    headboardEdit->setObjectName("headboardEdit");

    highAspect = Box(all, "highAspect", "high aspect ratio");
    gaffAngle = Box(all, "gaffAngle", "gaff angle");
    footAngle = Box(all, "footAngle", "foot angle");
    LuffNote = Note(all, "LuffNote");
    LeechNote = Note(all, "LeechNote");

    AddUnitsOkCancel(all);

    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    // Both icons of a pair set the same mode, one of them with its state negated. They listen to
    // clicked, which Qt does not emit for setChecked, so Open can set the icons without running
    // these handlers.
    connect(LPIcon, &QToolButton::clicked, this,
            [this] { ModeClick(c.modeFlag, LPIcon->isChecked()); });
    connect(footIcon, &QToolButton::clicked, this,
            [this] { ModeClick(c.modeFlag, !footIcon->isChecked()); });
    connect(leechIcon, &QToolButton::clicked, this,
            [this] { ModeClick(c.clewUpMode, !leechIcon->isChecked()); });
    connect(clewIcon, &QToolButton::clicked, this,
            [this] { ModeClick(c.clewUpMode, clewIcon->isChecked()); });
    connect(forestayIcon, &QToolButton::clicked, this,
            [this] { LuffModeClick(!forestayIcon->isChecked()); });
    connect(luffIcon, &QToolButton::clicked, this,
            [this] { LuffModeClick(luffIcon->isChecked()); });
    connect(highAspect, &QCheckBox::clicked, this, [this] { BoxClick(c.modeFlag, highAspect); });
    connect(gaffAngle, &QCheckBox::clicked, this, [this] { BoxClick(c.gaffAngleMode, gaffAngle); });
    connect(footAngle, &QCheckBox::clicked, this, [this] { BoxClick(c.footAngleMode, footAngle); });
    // Edits() hands over the pointers as they are now, so this must come after every edit has been
    // created.
    WatchEdits(Edits(), [this](QLineEdit*) { Sync(false); });
  }

  void Open() {
    c = TakeDimensCopies();
    lastEdit = LuffEdit;
    // Clears the marks of an earlier run, so that text left in the edits does not count as typed.
    for (QLineEdit* e : Edits())
      e->setModified(false);
    // modeFlag sets the luff icons, the foot icons and the aspect box alike; a sail type shows at
    // most one of these, so the hidden ones do no harm.
    forestayIcon->setChecked(c.modeFlag == 0);
    luffIcon->setChecked(c.modeFlag == 1);
    footIcon->setChecked(c.modeFlag == 0);
    LPIcon->setChecked(c.modeFlag == 1);
    leechIcon->setChecked(c.clewUpMode == 0);
    clewIcon->setChecked(c.clewUpMode == 1);
    highAspect->setChecked(c.modeFlag != 0);
    gaffAngle->setChecked(c.gaffAngleMode != 0);
    footAngle->setChecked(c.footAngleMode != 0);
    ShowLayout();
    ShowUnitSuffix();
    Sync(true);
    FocusEdit(this, LuffEdit);
  }

  // Fills the shown edits from the copies (show) or reads back the modified ones; false when
  // an entry was refused.
  bool Sync(bool show) {
    // The flags of this pass are kept apart from the members, which are only ever lowered here.
    // The members thus gather the outcome of several passes until OkClick raises them again.
    bool untouchedHere = true, validHere = true;
    auto length = [&](QLineEdit* e, double& v, double reference, double max, double min) {
      SyncLengthEdit(this, e, show, untouchedHere, validHere, v, reference, max, min);
    };
    auto degrees = [&](QLineEdit* e, double& v, double max, double min) {
      SyncUnitEdit(this, e, show, untouchedHere, validHere, v, DegreeUnit, max, min);
    };
    DimensLayout l = DimensDiaLayout(c);
    bool jib = c.sailType == SailTypeJib, main = c.sailType == SailTypeMain;
    bool gaff = c.sailType == SailTypeGaff;
    if (l.IJ) {
      length(IEdit, c.I, 0, MaxLength, 1);
      length(JEdit, c.J, 0, MaxLength, 1);
    }
    if (main) degrees(headAngleEdit, c.headAngle, 150, 30);
    if (main || gaff) {
      length(LuffEdit, c.luffLength, 0, MaxLength, 1);
      c.enteredLuff = c.luffLength;
      c.luffFactor = 1.0;
    } else {
      c.luffLength = std::sqrt(c.I * c.I + c.J * c.J);
      SyncFractionEdit(this, LuffEdit, show, untouchedHere, validHere, c.luffFactor, c.luffLength,
                       1010, 1);
    }
    if (jib && c.modeFlag) {
      // The limits move with J: for a J of 4000 the LP may run from 40 to 12000.
      length(FootEdit, c.LP, c.J, 3 * c.J, 0.01 * c.J);
    } else {
      // Kept because length() may overwrite c.foot. On a mainsail a clew rise of -200 at a foot of
      // 4000 becomes -250 at 5000, and this happens before the leech field below is handled.
      double oldFoot = c.foot;
      length(FootEdit, c.foot, 0, MaxLength, 1);
      // The boom droop is a share of the foot and keeps that share.
      if (main && c.foot != oldFoot && oldFoot > 0) c.clewRise *= c.foot / oldFoot;
    }
    switch (DimensLeechField(c)) {
    case LeechField::BoomDroop: {
      // The field shows the droop as a positive number for a negative rise: a rise of -150 reads
      // 150. Subtracting from 0 keeps a zero from turning into -0. The limits are symmetric, so
      // the change of sign does not alter the allowed range.
      double droop = 0 - c.clewRise;
      length(LeechEdit, droop, c.foot, 0.9 * c.foot, -0.9 * c.foot);
      c.clewRise = 0 - droop;
      break;
    }
    case LeechField::ClewRise:
      length(LeechEdit, c.clewRise, c.foot, 0.9 * c.foot, -0.9 * c.foot);
      break;
    case LeechField::GaffAngle:
      degrees(LeechEdit, c.gaffAngle, 90, -30);
      break;
    case LeechField::Leech:
      length(LeechEdit, c.leech, 0, MaxLength, 1);
      break;
    }
    length(HeadEdit, c.head, 0, MaxLength, 1);
    if (l.diagonal) {
      // One edit serves two values, and the mode alone decides whether its text is an angle or a
      // length.
      if (c.footAngleMode)
        degrees(diagonalEdit, c.footAngle, 150, 10);
      else
        length(diagonalEdit, c.diagonal, 0, MaxLength, 1);
    }
    if (l.headboard) length(headboardEdit, c.headboardWidth, 0, 1000, 1);
    if (!untouchedHere) untouched = false;
    if (!validHere) valid = false;
    return validHere;
  }

  // Changes visibility and captions only. When a mode gives an edit another value to hold,
  // Sync(true) must follow or the old number stays under the new caption.
  void ShowLayout() {
    DimensLayout l = DimensDiaLayout(c);
    for (QWidget* w :
         std::initializer_list<QWidget*>{IEdit, JEdit, Label("ILabel"), Label("JLabel")})
      w->setVisible(l.IJ);
    diagonalEdit->setVisible(l.diagonal);
    DiagonalLabel->setVisible(l.diagonal);
    headboardEdit->setVisible(l.headboard);
    headboardLabel->setVisible(l.headboard);
    headAngleEdit->setVisible(l.headAngle);
    headAngleLabel->setVisible(l.headAngle);
    forestayIcon->setVisible(l.luffIcons);
    luffIcon->setVisible(l.luffIcons);
    footIcon->setVisible(l.footIcons);
    LPIcon->setVisible(l.footIcons);
    leechIcon->setVisible(l.leechIcons);
    clewIcon->setVisible(l.leechIcons);
    highAspect->setVisible(l.gaffBoxes);
    gaffAngle->setVisible(l.gaffBoxes);
    footAngle->setVisible(l.gaffBoxes);
    footLabel->setText(platform::ToQString(l.footLabel));
    headLabel->setText(platform::ToQString(l.headLabel));
    DiagonalLabel->setText(platform::ToQString(l.diagonalLabel));
    leechLabel->setText(platform::ToQString(l.leechLabel));
    LuffNote->setText(platform::ToQString(l.luffNote));
    LeechNote->setText(platform::ToQString(l.leechNote));
  }

  // A mode button: typed values are taken in the mode they were typed in, then the edits show
  // the new mode's fields.
  void ModeClick(uint8_t& mode, bool on) {
    // Must come before the mode changes: 5000 typed as a jib's foot goes to c.foot here, but after
    // the switch the same edit stands for c.LP.
    Sync(false);
    mode = on ? 1 : 0;
    ShowLayout();
    Sync(true);
  }

  // Needs no Sync, since on a gennaker, the one type that shows these icons, the flag changes only
  // the note and not what an edit holds.
  void LuffModeClick(bool aroundLuff) {
    c.modeFlag = aroundLuff ? 1 : 0;
    ShowLayout();
    if (!aroundLuff) ShowMsg("Please note that this is not the length around the luff");
  }

  void BoxClick(uint8_t& mode, QCheckBox* box) {
    if (!isVisible()) return;
    // Qt has already toggled the box when clicked arrives, so its state is the new mode.
    ModeClick(mode, box->isChecked());
  }

  void UnitsClick() {
    // Typed text is read in the unit it was typed in; after the toggle the same digits would mean
    // another length.
    Sync(false);
    ToggleUnits();
    Sync(true);
    FocusEdit(this, lastEdit);
  }

  void OkClick() {
    // Earlier passes may have lowered both flags, so they are raised first and tell only about the
    // pass below. A refused entry keeps the dialog open, and so does a newly applied one, until OK
    // is pressed again.
    untouched = true;
    valid = true;
    Sync(false);
    if (!valid) return;
    if (!untouched) {
      // Values that follow from the one applied (the droop from the foot) show before the
      // second OK.
      Sync(true);
      return;
    }
    std::string question = GaffAspectQuestion(c);
    if (!question.empty()) {
      platform::ScreenPoint m = platform::MousePos();
      // The call takes y before x. Any answer but yes returns to the dialog with the entries kept.
      if (MessageBoxAt(question, false, true, 7, m.y, m.x) != platform::mrYes) return;
    }
    SetModalResult(mrOk);
  }

  // Open and WatchEdits both work from this list, so a new edit must be added here; hidden edits
  // are included.
  std::vector<QLineEdit*> Edits() const {
    return {IEdit,    JEdit,        LuffEdit,      FootEdit,     LeechEdit,
            HeadEdit, diagonalEdit, headAngleEdit, headboardEdit};
  }

  QLineEdit *IEdit, *JEdit, *LuffEdit, *FootEdit, *LeechEdit, *HeadEdit, *diagonalEdit,
      *headAngleEdit, *headboardEdit;
  QLabel *footLabel, *leechLabel, *headLabel, *DiagonalLabel, *headboardLabel, *headAngleLabel;
  QLabel *LuffNote, *LeechNote;
  QToolButton *forestayIcon, *luffIcon, *footIcon, *LPIcon, *leechIcon, *clewIcon;
  QCheckBox *highAspect, *gaffAngle, *footAngle;
  // The mode references passed to ModeClick point into this copy, and RunDimensDia reads it after
  // OK.
  DimensCopies c;
  bool untouched = true;
  bool valid = true;

private:
  QLineEdit* Row(QGridLayout* grid, int row, const char* caption, const char* labelName) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(labelName);
    grid->addWidget(label, row, 0);
    auto* e = new QLineEdit(this);
    grid->addWidget(e, row, 1);
    return e;
  }
  // Finds a label by the object name Row gave it, so it works only after that Row call; an unknown
  // name gives a null pointer.
  QLabel* Label(const char* name) { return findChild<QLabel*>(name); }
  QToolButton* Icon(QGridLayout* grid, int row, int column, const char* name, const char* caption,
                    const char* hint) {
    return NewSpeedButton(name, caption, hint, grid, row, column);
  }
  // Exclusive, so checking one button clears the other and a click on the checked one leaves it
  // checked.
  void Group(std::initializer_list<QToolButton*> buttons) {
    auto* g = new QButtonGroup(this);
    g->setExclusive(true);
    for (QToolButton* b : buttons)
      g->addButton(b);
  }
  QCheckBox* Box(QVBoxLayout* into, const char* name, const char* caption) {
    auto* b = NewControl<QCheckBox>(name, caption);
    into->addWidget(b);
    return b;
  }
  QLabel* Note(QVBoxLayout* into, const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(name);
    // Keeps Qt from guessing at rich text in the notes.
    l->setTextFormat(Qt::PlainText);
    into->addWidget(l);
    return l;
  }
};

} // namespace

// The form is built at the first call, when the application object must already exist. On cancel
// its copy is simply dropped, and the next Open overwrites it.
bool RunDimensDia() {
  static TDimensDia* form = new TDimensDia; // created once and kept for the run
  form->Open();
  if (form->RunModal() != mrOk) return false;
  StoreDimensCopies(form->c);
  return true;
}
