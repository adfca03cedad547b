// The fabric start dialog and the fabric dialog with its start and flaws tabs.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>

#include "core/MessagesForms.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/UnitEditsForms.h"
#include "nesting/FabricStart.h"
#include "platform/ui/Form.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Upper limit for the start's length along the table; its height is limited by the table width
// instead.
constexpr double MaxStartAcross = 10000;

// The strip seen from above with its near edge at the bottom, and the part the start cuts
// off.
QPixmap StartPicture(int mode) {
  QPixmap picture(44, 26);
  picture.fill(Qt::white);
  QPainter p(&picture);
  p.setPen(Qt::gray);
  p.drawRect(2, 2, 39, 21);
  if (mode != 0) {
    // Pixmap y grows downwards, so the near edge is the line at y 23 and the far edge the one at y
    // 2. Mode 1 lays the triangle on the former, mode 2 on the latter.
    QPolygon cut;
    if (mode == 1)
      cut << QPoint(2, 8) << QPoint(18, 23) << QPoint(2, 23);
    else
      cut << QPoint(2, 17) << QPoint(18, 2) << QPoint(2, 2);
    p.setBrush(QColor(0, 128, 128));
    p.setPen(Qt::black);
    p.drawPolygon(cut);
  }
  return picture;
}

// The three start buttons, the two start edits and their pictures.
struct StartControls {
  // Indexed by start mode, as are the button ids in the group, so a mode leads straight to its
  // button.
  std::array<QToolButton*, 3> speedButtons{};
  QButtonGroup* group = nullptr;
  QLabel* imageAcross = nullptr;
  QLabel* imageUp = nullptr;
  QLineEdit* across = nullptr;
  QLineEdit* up = nullptr;

  // Both dialogs build the same controls, but under different object names, which is why the names
  // are passed in. The labels and edits start out empty of values; Open fills them through
  // ShowMode and Sync.
  void Build(QWidget* parent, QLayout* into, const char* acrossName, const char* upName,
             const char* imageAcrossName, const char* imageUpName) {
    auto* buttons = new QHBoxLayout;
    group = new QButtonGroup(parent);
    group->setExclusive(true);
    for (int i = 0; i < 3; ++i) {
      auto* b = new QToolButton(parent);
      b->setObjectName(QString("SpeedButton%1").arg(i + 1));
      b->setCheckable(true);
      b->setIcon(QIcon(StartPicture(i)));
      b->setIconSize(QSize(44, 26));
      group->addButton(b, i);
      buttons->addWidget(b);
      speedButtons[i] = b;
    }
    buttons->addStretch();
    auto* edits = new QGridLayout;
    imageAcross = new QLabel("across", parent);
    imageAcross->setObjectName(imageAcrossName);
    imageUp = new QLabel("up", parent);
    imageUp->setObjectName(imageUpName);
    across = new QLineEdit(parent);
    across->setObjectName(acrossName);
    up = new QLineEdit(parent);
    up->setObjectName(upName);
    edits->addWidget(imageAcross, 0, 0);
    edits->addWidget(across, 0, 1);
    edits->addWidget(imageUp, 1, 0);
    edits->addWidget(up, 1, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(buttons);
    column->addLayout(edits);
    column->addStretch();
    // Only a box layout can take the column; both dialogs pass a QVBoxLayout.
    if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addLayout(column);
  }

  void ShowMode(int mode) {
    // setChecked does not emit clicked, so showing a mode does not run the SpeedButtonClick
    // handlers again.
    if (QAbstractButton* b = group->button(mode)) b->setChecked(true);
    // Without a cut-off triangle the two distances have no meaning, so their edits are hidden. The
    // values in the edit copy are left as they are and show again when mode 1 or 2 is chosen.
    const bool offsets = mode != 0;
    imageAcross->setVisible(offsets);
    imageUp->setVisible(offsets);
    across->setVisible(offsets);
    up->setVisible(offsets);
  }

  // With show true the values go from the copy to the edits, with false they are read back. Both
  // fields share the two flags, so the caller gets one answer for the pair.
  void Sync(platform::Form* form, bool show, bool& untouched, bool& valid, FabricStartEdit& edit) {
    SyncLengthEdit(form, across, show, untouched, valid, edit.across, 0, MaxStartAcross, 0);
    SyncLengthEdit(form, up, show, untouched, valid, edit.up, 0, TableWidth.get(), 0);
  }
};

// The "Fabric Start" dialog: where on the table the fabric starts.
class TFabricStart : public platform::Form {
public:
  // Leaving either edit reads both back through EditExit. The button row is given mrNone, and
  // OkClick sets mrOk itself after the fields have been read.
  TFabricStart() {
    setWindowTitle("Fabric Start");
    auto* all = new QVBoxLayout(this);
    start.Build(this, all, "EditAcross", "EditUp", "ImageAcross", "ImageUp");
    auto* exits = NewEditExitFilter(this, [this] { EditExit(); });
    start.across->installEventFilter(exits);
    start.up->installEventFilter(exits);
    for (int i = 0; i < 3; ++i)
      QObject::connect(start.speedButtons[i], &QToolButton::clicked, this,
                       [this, i] { SpeedButtonClick(i); });
    AddOkCancelRow(all, OK, Cancel, mrNone);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  }

  // The form object is reused from one run to the next, so the copy, the flags and the modified
  // marks of the edits are all set afresh here. It must run before ShowModal, or the form would
  // show what the previous run left.
  void Open() {
    LoadFabricStartEdit(edit);
    untouched = true;
    valid = true;
    start.across->setModified(false);
    start.up->setModified(false);
    start.ShowMode(edit.mode);
    start.Sync(this, true, untouched, valid, edit);
  }

  void SpeedButtonClick(int mode) {
    edit.mode = static_cast<int16_t>(mode);
    start.ShowMode(mode);
    start.Sync(this, true, untouched, valid, edit);
  }

  void EditExit() { start.Sync(this, false, untouched, valid, edit); }

  // The flags are reset so that they describe this last read alone. If the read clears untouched,
  // no modal result is set and the form stays open.
  void OkClick() {
    untouched = true;
    valid = true;
    start.Sync(this, false, untouched, valid, edit);
    if (untouched) SetModalResult(mrOk);
  }

  StartControls start;
  QPushButton* OK;
  QPushButton* Cancel;
  FabricStartEdit edit;
  bool untouched = true;
  bool valid = true;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    int key = event->key();
    // Up and Down move between the edits and stop here; other keys go on to the base form.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      ArrowKeyToEdit(this, nullptr, key);
      event->accept();
      return;
    }
    platform::Form::keyPressEvent(event);
  }
};

// The "Fabric" dialog: the fabric start and the fabric's flaws.
class TFabricStart2 : public platform::Form {
public:
  TFabricStart2() {
    setWindowTitle("Fabric");
    auto* all = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    all->addWidget(PageControl);

    StartSheet = new QWidget;
    StartSheet->setObjectName("StartSheet");
    auto* startLayout = new QVBoxLayout(StartSheet);
    start.Build(StartSheet, startLayout, "Edit1", "Edit2", "ImageStartAcross", "ImageStartUp");
    PageControl->addTab(StartSheet, "Start");

    FlawSheet = new QWidget;
    FlawSheet->setObjectName("FlawSheet");
    BuildFlawSheet();
    PageControl->addTab(FlawSheet, "Flaws");

    // The filter hands over the edit being left, because start fields and flaw fields are read
    // back by different routes.
    auto* exits = NewEditExitFilter(this, [this](QLineEdit* e) { EditExit(e); });
    for (QLineEdit* e : {start.across, start.up, EditAcross, EditUp, EditXTol, EditYTol})
      e->installEventFilter(exits);
    for (int i = 0; i < 3; ++i)
      QObject::connect(start.speedButtons[i], &QToolButton::clicked, this,
                       [this, i] { SpeedButtonClick(i); });

    AddOkCancelRow(all, OK, Cancel, mrNone);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { OkClick(); });
  }

  void Open() {
    LoadFabricStartEdit(edit);
    // The snapshot is taken after loading, so it holds the cleaned-up values. A stored mode of 5
    // loads as 0 and does not count as a change if it stays 0.
    before = edit;
    untouched = true;
    valid = true;
    for (QLineEdit* e : {start.across, start.up, EditAcross, EditUp, EditXTol, EditYTol})
      e->setModified(false);
    start.ShowMode(edit.mode);
    start.Sync(this, true, untouched, valid, edit);
    // The remembered page is clamped to the two tabs, 0 for the start and 1 for the flaws.
    PageControl->setCurrentIndex(std::clamp<int>(FabricDialogPage.get(), 0, 1));
    ShowFlaws();
  }

  // Exact comparison of the doubles works because both sides come from the same load and differ
  // only if a field was read back with another value. Flaws are not compared.
  bool StartChanged() const {
    return edit.mode != before.mode || edit.across != before.across || edit.up != before.up;
  }

  void SpeedButtonClick(int mode) {
    edit.mode = static_cast<int16_t>(mode);
    start.ShowMode(mode);
  }

  void EditExit(QLineEdit* e) {
    if (e == start.across || e == start.up)
      start.Sync(this, false, untouched, valid, edit);
    else
      ReadFlawEdits();
  }

  // Both tabs are read, whichever is visible. A changed flaw field clears untouched through
  // ReadFlawEdits and keeps the form open just as a start field does.
  void OkClick() {
    untouched = true;
    valid = true;
    start.Sync(this, false, untouched, valid, edit);
    ReadFlawEdits();
    if (untouched) SetModalResult(mrOk);
  }

  void AddClick() {
    if (!AddFlaw(edit)) return;
    ShowFlaws();
  }

  void DelClick() {
    if (!DeleteFlaw(edit)) return;
    ShowFlaws();
  }

  // The edits still belong to the flaw that was current, so they are read back before the index
  // changes. That read may re-sort the list, and the position then refers to the new order. The
  // flag stops the bar updates made by ShowFlaws from entering here again.
  void ScrollBar1Scroll(int position) {
    if (scrolling) return;
    scrolling = true;
    ReadFlawEdits();
    if (position >= 1 && position <= edit.count && position != edit.current) {
      edit.current = position;
    }
    ShowFlaws();
    scrolling = false;
  }

  // RunFabricDialog calls this after the modal loop whatever the result, so the page is remembered
  // on Cancel too.
  void FormClose() { FabricDialogPage.set(static_cast<int16_t>(PageControl->currentIndex())); }

  StartControls start;
  QTabWidget* PageControl;
  QWidget* StartSheet;
  QWidget* FlawSheet;
  QLineEdit* EditAcross;
  QLineEdit* EditUp;
  QLineEdit* EditXTol;
  QLineEdit* EditYTol;
  QLabel* ImageAcross;
  QLabel* ImageUp;
  QLabel* LabelXTol;
  QLabel* LabelYTol;
  QPushButton* Add;
  QPushButton* Del;
  QScrollBar* ScrollBar1;
  QPushButton* OK;
  QPushButton* Cancel;
  FabricStartEdit edit;
  // The values as loaded, kept for StartChanged.
  FabricStartEdit before;
  bool untouched = true;
  bool valid = true;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      ArrowKeyToEdit(this, PageControl->currentWidget(), key);
      event->accept();
      return;
    }
    platform::Form::keyPressEvent(event);
  }

private:
  // True while code, not the user, moves the bar; ScrollBar1Scroll then returns at once.
  bool scrolling = false;

  QLineEdit* NewEdit(const char* name) {
    auto* e = new QLineEdit(FlawSheet);
    e->setObjectName(name);
    return e;
  }
  QLabel* NewLabel(const char* name, const char* text) {
    auto* l = new QLabel(text, FlawSheet);
    l->setObjectName(name);
    return l;
  }

  void BuildFlawSheet() {
    auto* grid = new QGridLayout(FlawSheet);
    ImageAcross = NewLabel("ImageAcross", "across");
    ImageUp = NewLabel("ImageUp", "up");
    EditAcross = NewEdit("EditAcross");
    EditUp = NewEdit("EditUp");
    LabelXTol = NewLabel("LabelXTol", "+/-");
    LabelYTol = NewLabel("LabelYTol", "+/-");
    EditXTol = NewEdit("EditXTol");
    EditYTol = NewEdit("EditYTol");
    grid->addWidget(ImageAcross, 0, 0);
    grid->addWidget(EditAcross, 0, 1);
    grid->addWidget(LabelXTol, 0, 2);
    grid->addWidget(EditXTol, 0, 3);
    grid->addWidget(ImageUp, 1, 0);
    grid->addWidget(EditUp, 1, 1);
    grid->addWidget(LabelYTol, 1, 2);
    grid->addWidget(EditYTol, 1, 3);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, FlawSheet);
    ScrollBar1->setObjectName("ScrollBar1");
    grid->addWidget(ScrollBar1, 2, 0, 1, 4);
    Add = new QPushButton("Add", FlawSheet);
    Add->setObjectName("Add");
    Del = new QPushButton("Del", FlawSheet);
    Del->setObjectName("Del");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add);
    buttons->addWidget(Del);
    buttons->addStretch();
    grid->addLayout(buttons, 3, 0, 1, 4);
    // Row 4 is empty and takes the spare height, which keeps the controls together at the top.
    grid->setRowStretch(4, 1);
    QObject::connect(Add, &QPushButton::clicked, this, [this] { AddClick(); });
    QObject::connect(Del, &QPushButton::clicked, this, [this] { DelClick(); });
    QObject::connect(ScrollBar1, &QScrollBar::valueChanged, this,
                     [this](int v) { ScrollBar1Scroll(v); });
  }

  // Needs a current flaw, since index 0 has no record. The pointers lead into the edit copy
  // itself, so fields are read into the Real48 bytes in place. Positions and bands along the table
  // are limited by its length, those across it by its width.
  void SyncFlaw(bool show, bool& fieldUntouched) {
    uint8_t* flaw = FlawRecord(edit, edit.current);
    const double length = TableLength.get();
    const double width = TableWidth.get();
    SyncLength48Edit(this, EditAcross, show, fieldUntouched, valid, flaw + FlawAcross, 0, length,
                     0);
    SyncLength48Edit(this, EditUp, show, fieldUntouched, valid, flaw + FlawUp, 0, width, 0);
    SyncLength48Edit(this, EditXTol, show, fieldUntouched, valid, flaw + FlawAcrossTol, 0, length,
                     0);
    SyncLength48Edit(this, EditYTol, show, fieldUntouched, valid, flaw + FlawUpTol, 0, width, 0);
  }

  // A flaw field read back may put the flaw elsewhere in the list; the bar follows it.
  void ReadFlawEdits() {
    if (edit.current < 1) return;
    // A flag of its own tells a changed flaw field from a start field changed earlier. Only a flaw
    // change calls for a re-sort, and it is then passed on to the form's flag.
    bool fieldUntouched = true;
    SyncFlaw(false, fieldUntouched);
    if (fieldUntouched) return;
    untouched = false;
    if (ResortCurrentFlaw(edit)) ShowFlaws();
  }

  void ShowFlaws() {
    const bool any = edit.count > 0;
    for (QWidget* w :
         std::initializer_list<QWidget*>{EditAcross, EditUp, EditXTol, EditYTol, ImageAcross,
                                         ImageUp, LabelXTol, LabelYTol, ScrollBar1, Del})
      w->setVisible(any);
    // The old state is restored rather than cleared because ScrollBar1Scroll calls this with the
    // flag already set.
    const bool wasScrolling = scrolling;
    scrolling = true;
    // The flag has to be set before this line, as narrowing the range can itself change the value
    // and emit valueChanged: going from three flaws to two pulls a bar at 3 down to 2. With no
    // flaws the range is 1 to 1.
    ScrollBar1->setRange(1, std::max(edit.count, 1));
    ScrollBar1->setValue(std::max(edit.current, 1));
    scrolling = wasScrolling;
    if (!any) return;
    bool ignored = true;
    SyncFlaw(true, ignored);
  }
};

// Created on first use and kept for later runs, so Open has to reset its state each time.
TFabricStart& FabricStart() {
  static TFabricStart* form = new TFabricStart;
  return *form;
}

TFabricStart2& FabricStart2() {
  static TFabricStart2* form = new TFabricStart2;
  return *form;
}

} // namespace

bool RunFabricStartDialog() {
  TFabricStart& f = FabricStart();
  SetDialogFont(&f);
  f.Open();
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  // On any result but OK the edited copy is simply left in the form, and the next Open overwrites
  // it.
  if (f.ShowModal() != mrOk) return false;
  StoreFabricStart(f.edit);
  return true;
}

bool RunFabricDialog(bool& changed) {
  // Cleared first so that a cancelled dialog reports no change.
  changed = false;
  TFabricStart2& f = FabricStart2();
  SetDialogFont(&f);
  f.Open();
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y + 80, 7);
  const int result = f.ShowModal();
  f.FormClose();
  if (result != mrOk) return false;
  // This covers the start only; the flaws are stored on OK whether or not they differ.
  changed = f.StartChanged();
  StoreFabricStart(f.edit);
  StoreFabricFlaws(f.edit);
  return true;
}
