// The scale dialog of the nesting window.
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/UnitsDia.h"
#include "nesting/ScaleDialog.h"
#include "panels/NestList.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

constexpr double MaxEntry = 100000000;
constexpr int16_t PlainNumberUnit = 8;
constexpr int16_t AreaDecimals = 3;

// The nest's "scale" dialog.
class Tscaledia : public platform::Form {
public:
  Tscaledia() {
    setWindowTitle("scale");
    auto* all = new QVBoxLayout(this);

    direction = new QGroupBox("direction", this);
    direction->setObjectName("direction");
    directionItems = new QButtonGroup(direction);
    auto* items = new QVBoxLayout(direction);
    directionLayout = items;
    // Only three directions are built here; Open adds the fourth.
    for (const char* item : {"horizontal", "vertical", "both"})
      AddDirectionItem(item);
    QObject::connect(directionItems, &QButtonGroup::idClicked, this,
                     [this](int index) { DirectionClick(index); });
    all->addWidget(direction);

    auto* measures = new QHBoxLayout;
    height = NewButton("height", measures);
    width = NewButton("width", measures);
    Area = NewButton("Area", measures);
    // The measure is read at the click and not when the handler is connected, so it belongs to the
    // panel of the latest Open.
    QObject::connect(height, &QPushButton::clicked, this, [this] { CopyMeasure(m.height); });
    QObject::connect(width, &QPushButton::clicked, this, [this] { CopyMeasure(m.width); });
    QObject::connect(Area, &QPushButton::clicked, this,
                     [this] { CopyMeasure(ScaleAreaInUnit(m.area, unit)); });
    all->addLayout(measures);

    auto* ratio = new QHBoxLayout;
    ratio->addWidget(new QLabel("scale =", this));
    upper = new QLineEdit(this);
    upper->setObjectName("upper");
    ratio->addWidget(upper);
    ratio->addWidget(new QLabel("/", this));
    lower = new QLineEdit(this);
    lower->setObjectName("lower");
    ratio->addWidget(lower);
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Label4->setTextFormat(Qt::PlainText);
    ratio->addWidget(Label4);
    all->addLayout(ratio);
    // Both fields report their focus changes to eventFilter, which remembers the last one used and
    // reads the entries when one is left.
    for (QLineEdit* e : {upper, lower})
      e->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    Units = NewButton("Units", buttons);
    QObject::connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    buttons->addStretch();
    // OK closes only once both entries were read back within their range.
    OK = AddButton("OK", mrNone);
    OK->setObjectName("OK");
    OK->setDefault(true);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
    buttons->addWidget(OK);
    Cancel = AddButton("Cancel", mrCancel);
    Cancel->setObjectName("Cancel");
    buttons->addWidget(Cancel);
    all->addLayout(buttons);
  }

  void AddDirectionItem(const char* caption) {
    auto* b = new QRadioButton(caption, direction);
    // The id is the number of buttons before this one is added, so the items get 0, 1 and 2 and
    // "area" gets 3, the values ScaleDirection uses.
    directionItems->addButton(b, static_cast<int>(directionItems->buttons().size()));
    directionLayout->addWidget(b);
  }

  void Open(const Panel2D* panel, int index) {
    // The form is reused between runs, so the count keeps the item from being added a second time.
    if (directionItems->buttons().size() == 3) AddDirectionItem("area");
    m = GetScaleMeasures(panel);
    // Read before ApplyDirection, which in area mode overwrites both settings; RestoreUnit puts
    // back exactly these copies.
    unit = LengthUnit.get();
    decimals = Decimals.get();
    upperValue = lowerValue = 100;
    lastEdit = upper;
    upper->setModified(false);
    lower->setModified(false);
    // Checking a button from code does not emit idClicked, so ApplyDirection has to be called here
    // as well.
    directionItems->button(index)->setChecked(true);
    ApplyDirection(index);
    upper->setFocus();
  }

  int Direction() const { return directionItems->checkedId(); }

  // Area mode enters and shows plain numbers; the other modes lengths in the user's unit.
  void ApplyDirection(int index) {
    // LengthUnit and Decimals are settings shared beyond this dialog. They have to be changed
    // before ShowMeasures and ShowEntries, which format by them.
    if (index == 3) {
      LengthUnit.set(PlainNumberUnit);
      Decimals.set(AreaDecimals);
    } else {
      RestoreUnit();
    }
    height->setVisible(index != 3);
    width->setVisible(index != 3);
    Area->setVisible(index == 3);
    ShowMeasures();
    ShowEntries();
  }

  void RestoreUnit() {
    LengthUnit.set(unit);
    Decimals.set(decimals);
  }

  void DirectionClick(int index) { ApplyDirection(index); }

  void ShowMeasures() {
    height->setText(platform::ToQString(
        ScaleLengthCaption("height= ", m.height, LengthUnit.get(), Decimals.get())));
    width->setText(platform::ToQString(
        ScaleLengthCaption("width= ", m.width, LengthUnit.get(), Decimals.get())));
    // Uses the saved unit, because in area mode LengthUnit holds the plain-number unit, which is
    // not imperial and would show square metres to a user of feet.
    Area->setText(platform::ToQString(ScaleAreaCaption(m.area, unit)));
  }

  void ShowEntries() {
    bool untouched = true, valid = true;
    // The third argument gives the direction: true puts the stored values into the fields, false
    // in ReadEntries takes them from there.
    SyncLengthEdit(this, upper, true, untouched, valid, upperValue, 0, MaxEntry, 0);
    SyncLengthEdit(this, lower, true, untouched, valid, lowerValue, 0, MaxEntry, 0);
    Label4->setText(platform::ToQString(ScaleRatioText(upperValue, lowerValue)));
  }

  // False when an entry was refused.
  bool ReadEntries() {
    bool untouched = true, valid = true;
    SyncLengthEdit(this, upper, false, untouched, valid, upperValue, 0, MaxEntry, 0);
    SyncLengthEdit(this, lower, false, untouched, valid, lowerValue, 0, MaxEntry, 0);
    Label4->setText(platform::ToQString(ScaleRatioText(upperValue, lowerValue)));
    return valid;
  }

  void CopyMeasure(double value) {
    // The present measure goes below the line, leaving the upper field for the wanted one: a
    // height of 2000 copied here and 2500 entered above give 125.0%.
    lowerValue = value;
    lower->setModified(false);
    ShowEntries();
    // The button took the focus, so it goes back to the field the user was in.
    FocusEdit(this, lastEdit);
  }

  void UnitsClick() {
    // The units dialog has to start from the user's own unit and not from area mode's plain
    // numbers. A new choice becomes the one to restore later, and ApplyDirection then brings back
    // the plain numbers if area is still selected.
    RestoreUnit();
    if (ShowUnitsDialog()) {
      unit = LengthUnit.get();
      decimals = Decimals.get();
    }
    ApplyDirection(Direction());
  }

  void OkClick() {
    if (ReadEntries()) SetModalResult(mrOk);
  }

  QGroupBox* direction;
  QButtonGroup* directionItems;
  QPushButton* height;
  QPushButton* width;
  QPushButton* Area;
  QLineEdit* upper;
  QLineEdit* lower;
  QLabel* Label4;
  QPushButton* Units;
  QPushButton* OK;
  QPushButton* Cancel;

  ScaleMeasures m;
  double upperValue = 100;
  double lowerValue = 100;
  // The user's unit and decimals, put back whenever the dialog closes.
  int16_t unit = 0;
  int16_t decimals = 0;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Only the two fields are watched, so a click on a button leaves lastEdit at the field used
    // before it.
    if (edit && event->type() == QEvent::FocusIn) lastEdit = edit;
    // Only a move of the focus within the dialog leaves a field; a message box taking it
    // does not.
    if (edit && event->type() == QEvent::FocusOut && isVisible()) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) ReadEntries();
    }
    // Passed on in each case, so that the field still handles its own focus change.
    return platform::Form::eventFilter(watched, event);
  }

private:
  QVBoxLayout* directionLayout;
  QLineEdit* lastEdit = nullptr;

  QPushButton* NewButton(const char* name, QHBoxLayout* row) {
    auto* b = new QPushButton(name, this);
    b->setObjectName(name);
    // Keeps Enter for OK, the default button, even while one of these buttons has the focus.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  }
};

Tscaledia& ScaleDia() {
  // One form serves all runs and keeps its state, which is why Open has to reset the entries, the
  // focus and the direction.
  static Tscaledia* form = new Tscaledia;
  return *form;
}

} // namespace

bool RunScaleDialog() {
  Panel2D* panel = nullptr;
  if (!FirstSelectedPanel(panel)) return false;
  Tscaledia& f = ScaleDia();
  SetDialogFont(&f);
  // A remembered direction outside 0 to 3 would have no button, so it falls back to 2, both ways.
  const int index = ScaleDirection < 0 || ScaleDirection > 3 ? 2 : ScaleDirection;
  f.Open(panel, index);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  const int result = f.ShowModal();
  // Comes before the result is tested, since a cancelled dialog in area mode also leaves the
  // plain-number unit in the settings.
  f.RestoreUnit();
  if (result != mrOk) return false;
  // Remembered only after OK, so cancelling keeps the direction of the earlier run.
  ScaleDirection = f.Direction();
  bool horizontal = false, vertical = false;
  double factor = 1;
  // An entry of 0 lies within the range the fields accept but gives no usable factor; the run then
  // ends like a cancelled one, before any panel is touched.
  if (!ScaleFactors(ScaleDirection, f.upperValue, f.lowerValue, horizontal, vertical, factor))
    return false;
  ScaleSelectedPanels(horizontal, vertical, factor);
  return true;
}
