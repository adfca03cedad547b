// The Divide dialog and the two previews of the division.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "core/PrefNesting.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "nesting/ClothDivisionV2.h"
#include "nesting/DividePanels.h"
#include "panels/NestList.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// The working copy the dialog edits; stored on OK.
struct CutDiaValues {
  // RunCutDialog fills these from the preferences before the dialog shows and stores them after
  // OK; the remaining check boxes are written by OkClick or read directly from the form.
  double width = 0;
  double seam = 0;
  double depth = 0;
  uint16_t points = 0;
  uint8_t shaped = 0;
};

QCheckBox* NewCheck(QWidget* parent, const char* name, const char* text, QLayout* layout) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(name);
  layout->addWidget(box);
  return box;
}

// Puts a label and its field in one row. A caller that has to hide the field later asks for the
// label through labelOut, as the number and depth fields do for ShapeDivClick.
QLineEdit* NewEdit(QWidget* parent, const char* name, const char* label, QLayout* layout,
                   QLabel** labelOut = nullptr) {
  auto* row = new QHBoxLayout;
  auto* l = new QLabel(label, parent);
  row->addWidget(l);
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  row->addWidget(e);
  // The cast is unchecked, so the layout passed in must be a box layout; both pages pass a
  // QVBoxLayout.
  static_cast<QBoxLayout*>(layout)->addLayout(row);
  if (labelOut) *labelOut = l;
  return e;
}

} // namespace

// The "Divide" dialog: how the selected panels are divided into cloths.
class TCutDia : public platform::Form {
public:
  // Builds the controls and their links only. The dialog is kept between uses, so everything that
  // depends on the preferences or the selection is set in FormShow.
  TCutDia() {
    setWindowTitle("Divide");
    auto* all = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    all->addWidget(PageControl1);

    auto* widthPage = new QWidget;
    auto* w = new QVBoxLayout(widthPage);
    WidthEdit = NewEdit(widthPage, "WidthEdit", "width", w);
    SeamEdit = NewEdit(widthPage, "SeamEdit", "seam", w);
    ShapeDiv = NewCheck(widthPage, "ShapeDiv", "shape divide seams", w);
    NumEdit = NewEdit(widthPage, "NumEdit", "number of points", w, &NumLabel);
    DepthEdit = NewEdit(widthPage, "DepthEdit", "% Depth", w, &DepthLabel);
    diffcolour = NewCheck(widthPage, "diffcolour", "different coloured panels", w);
    rename = NewCheck(widthPage, "rename", "rename panels", w);
    MoveSeam2 = NewCheck(widthPage, "MoveSeam2", "move seam to other side", w);
    symmetry = NewCheck(widthPage, "symmetry", "symmetry", w);
    seamBothSides = NewCheck(widthPage, "seamBothSides", "seam both sides", w);
    panelHeight = new QLabel(widthPage);
    panelHeight->setObjectName("panelHeight");
    w->addWidget(panelHeight);
    PageControl1->addTab(widthPage, "width");

    auto* linesPage = new QWidget;
    auto* c = new QVBoxLayout(linesPage);
    SeamEdit2 = NewEdit(linesPage, "SeamEdit2", "seam", c);
    Extrap = NewCheck(linesPage, "Extrap", "extrapolate cut lines", c);
    MoveSeam = NewCheck(linesPage, "MoveSeam", "move seam to other side", c);
    DiffColour2 = NewCheck(linesPage, "DiffColour2", "different coloured panels", c);
    rename2 = NewCheck(linesPage, "rename2", "rename panels", c);
    seamBothSides2 = NewCheck(linesPage, "seamBothSides2", "seam both sides", c);
    PageControl1->addTab(linesPage, "cut lines");

    RadioGroupVersion = new QGroupBox(this);
    RadioGroupVersion->setObjectName("RadioGroupVersion");
    auto* radios = new QHBoxLayout(RadioGroupVersion);
    versionItems = new QButtonGroup(RadioGroupVersion);
    for (int i = 0; i < 2; ++i) {
      auto* r = new QRadioButton(i == 0 ? "version1" : "version2", RadioGroupVersion);
      r->setObjectName(i == 0 ? "version1" : "version2");
      // The ids 0 and 1 are the version less one, which is why FormShow picks button(version - 1)
      // and OkClick adds 1.
      versionItems->addButton(r, i);
      radios->addWidget(r);
    }
    all->addWidget(RadioGroupVersion);

    auto* buttons = new QHBoxLayout;
    // Carries mrNone so that the click alone does not end the dialog; OkClick sets mrOk once the
    // fields have been accepted.
    Ok = AddButton("OK", mrNone);
    Ok->setObjectName("Ok");
    Cancel = AddButton("Cancel", mrCancel);
    Cancel->setObjectName("Cancel");
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    all->addLayout(buttons);

    connect(Ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ShapeDiv, &QCheckBox::clicked, this, [this] { ShapeDivClick(); });
    connect(versionItems, &QButtonGroup::idClicked, this, [this](int) { UpdateCutDiaControls(); });
    connect(symmetry, &QCheckBox::clicked, this, [this] { symmetryClick(); });
    // The same setting appears on both pages, so each pair is linked in both directions and either
    // page shows the latest choice.
    Twin(diffcolour, DiffColour2);
    Twin(DiffColour2, diffcolour);
    Twin(rename, rename2);
    Twin(rename2, rename);
    Twin(seamBothSides, seamBothSides2);
    Twin(seamBothSides2, seamBothSides);
    Twin(MoveSeam2, MoveSeam);
    // The link back to the width page is conditional: with symmetry or seam both sides checked,
    // MoveSeam2 keeps its state when MoveSeam is clicked.
    connect(MoveSeam, &QCheckBox::clicked, this, [this] {
      if (!symmetry->isChecked() && !seamBothSides->isChecked())
        MoveSeam2->setChecked(MoveSeam->isChecked());
    });
    // Lets eventFilter see the arrow keys before the fields do.
    for (QLineEdit* e : {WidthEdit, SeamEdit, NumEdit, DepthEdit, SeamEdit2})
      e->installEventFilter(this);
  }

  QTabWidget* PageControl1;
  QLineEdit *WidthEdit, *SeamEdit, *NumEdit, *DepthEdit, *SeamEdit2;
  QLabel *NumLabel = nullptr, *DepthLabel = nullptr, *panelHeight;
  QCheckBox *ShapeDiv, *diffcolour, *rename, *MoveSeam2, *symmetry, *seamBothSides;
  QCheckBox *Extrap, *MoveSeam, *DiffColour2, *rename2, *seamBothSides2;
  QGroupBox* RadioGroupVersion;
  QButtonGroup* versionItems;
  QPushButton *Ok, *Cancel;
  CutDiaValues values;

  // Loads the controls for a new run. The order counts: symmetry is set before the move boxes that
  // depend on it, and the version and ShapeDiv before the two calls that show or hide controls by
  // them. Those calls are needed because setChecked does not emit clicked.
  void FormShow() {
    int page = divideCutLinesPage.get();
    if (page > 1) page = 0;
    PageControl1->setCurrentIndex(page == 1 ? 1 : 0);
    const bool blue = AnySelectedBluePanel();
    RadioGroupVersion->setVisible(blue);
    // Without a blue panel the choice is hidden and stands at version 2, as in
    // EffectiveDivideVersion.
    int version = blue ? std::clamp<int32_t>(divideVersion.get(), 1, 2) : 2;
    versionItems->button(version - 1)->setChecked(true);
    symmetry->setChecked(divideSymmetry.get() != 0);
    seamBothSides->setChecked(divideSeamBothSides.get() != 0);
    seamBothSides2->setChecked(divideSeamBothSides.get() != 0);
    MoveSeam2->setEnabled(!symmetry->isChecked());
    MoveSeam2->setChecked(divideMoveSeam.get() != 0 && !symmetry->isChecked());
    // Seam both sides clears this box as well, whereas MoveSeam2 above gives way to symmetry
    // alone.
    MoveSeam->setChecked(divideMoveSeam.get() != 0 && !symmetry->isChecked() &&
                         !seamBothSides->isChecked());
    Extrap->setChecked(divideExtrapolate.get() != 0);
    diffcolour->setChecked(divideColours.get() != 0);
    DiffColour2->setChecked(divideColours.get() != 0);
    rename->setChecked(divideRename.get() != 0);
    rename2->setChecked(divideRename.get() != 0);
    ShapeDiv->setChecked(values.shaped != 0);
    panelHeight->clear();
    // The height is shown for a single panel only; the clear above removes the one left from an
    // earlier run.
    if (CountSelectedPanels() == 1) {
      Panel2D* p = nullptr;
      FirstSelectedPanel(p);
      panelHeight->setText(
          QString::fromStdString(LengthToText(p->envelopeBox.yMax - p->envelopeBox.yMin, 0)));
    }
    UpdateCutDiaControls();
    ShapeDivClick();
    SyncCutDiaEdits(true);
    QLineEdit* first = page == 1 ? SeamEdit2 : WidthEdit;
    first->setFocus();
    first->selectAll();
  }

  // Writes the number fields, or reads them back (false when one was refused).
  bool SyncCutDiaEdits(bool show) {
    bool untouched = true, valid = true;
    // Width, points and depth are read whichever page is open, but the two seam fields share
    // values.seam.
    const bool linesPage = PageControl1->currentIndex() == 1;
    SyncLengthEdit(this, WidthEdit, show, untouched, valid, values.width, 0, 5000, 10);
    // Showing fills both seam fields, while reading takes only the one on the open page. If 15 is
    // typed here while SeamEdit2 still holds 10, reading both would end with 10.
    if (show || !linesPage)
      SyncLengthEdit(this, SeamEdit, show, untouched, valid, values.seam, 0, 1000, 0);
    if (show || linesPage)
      SyncLengthEdit(this, SeamEdit2, show, untouched, valid, values.seam, 0, 1000, 0);
    SyncWordEdit(this, NumEdit, show, untouched, valid, values.points, 100, 0);
    SyncFractionEdit(this, DepthEdit, show, untouched, valid, values.depth, 0, 30, -30);
    return valid;
  }

  // Version 1 offers the colours and the extrapolated cut lines, version 2 the renaming and the
  // width page's move box. MoveSeam on the cut lines page stays for both.
  void UpdateCutDiaControls() {
    const bool v1 = versionItems->checkedId() == 0;
    diffcolour->setVisible(v1);
    DiffColour2->setVisible(v1);
    Extrap->setVisible(v1);
    rename->setVisible(!v1);
    rename2->setVisible(!v1);
    MoveSeam2->setVisible(!v1);
  }

  void ShapeDivClick() {
    const bool on = ShapeDiv->isChecked();
    // The labels go with their fields. Hidden fields keep their text and are still read by
    // SyncCutDiaEdits.
    for (QWidget* wdg : {static_cast<QWidget*>(NumEdit), static_cast<QWidget*>(DepthEdit),
                         static_cast<QWidget*>(NumLabel), static_cast<QWidget*>(DepthLabel)})
      wdg->setVisible(on);
  }

  void symmetryClick() {
    MoveSeam2->setEnabled(!symmetry->isChecked());
    // A disabled box would otherwise stay checked. MoveSeam is not touched, as setChecked does not
    // trigger the link between them.
    if (symmetry->isChecked()) MoveSeam2->setChecked(false);
  }

  void OkClick() {
    // A refused field leaves the dialog open with no preference written.
    if (!SyncCutDiaEdits(false)) return;
    const int version = versionItems->checkedId() + 1;
    if (version == 2 && AnySelectedBluePanel()) return;
    const bool linesPage = PageControl1->currentIndex() == 1;
    divideCutLinesPage.set(linesPage ? 1 : 0);
    // isHidden is true only for a control hidden itself. isVisible would also be false while the
    // other page is in front, and the symmetry setting would be lost.
    divideSymmetry.set(!symmetry->isHidden() && symmetry->isChecked() ? 1 : 0);
    divideExtrapolate.set(Extrap->isChecked() ? 1 : 0);
    bool move = linesPage ? MoveSeam->isChecked() : MoveSeam2->isChecked();
    // Symmetry overrules the move on the width page only; on the cut lines page MoveSeam counts as
    // it is checked.
    if (symmetry->isChecked() && !linesPage) move = false;
    divideMoveSeam.set(move ? 1 : 0);
    values.shaped = ShapeDiv->isChecked() ? 1 : 0;
    divideRename.set(rename->isChecked() ? 1 : 0);
    divideColours.set(diffcolour->isChecked() ? 1 : 0);
    divideVersion.set(version);
    SetModalResult(mrOk);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // The call can change key: zero afterwards means the arrow was used up and the event stops
        // here, and other values let the field handle it.
        ArrowKeyToEdit(this, PageControl1->currentWidget(), key);
        return key == 0;
      }
    }
    return platform::Form::eventFilter(watched, event);
  }

private:
  // Copies the state on clicked, which a user's click emits and setChecked does not, so two boxes
  // linked both ways cannot set each other off in a loop.
  void Twin(QCheckBox* from, QCheckBox* to) {
    connect(from, &QCheckBox::clicked, this, [from, to] { to->setChecked(from->isChecked()); });
  }
};

bool RunCutDialog() {
  // Made on first use and kept, so the values are loaded afresh from the preferences on each call.
  static TCutDia* dialog = nullptr;
  if (!dialog) dialog = new TCutDia;
  TCutDia& f = *dialog;
  f.values = {divideClothWidth.get(), divideSeam.get(), divideDepth.get(),
              static_cast<uint16_t>(dividePoints.get()), divideShapeSeams.get()};
  SetDialogFont(&f);
  f.FormShow();
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  // Cancel leaves the preferences as they were, since OkClick and the lines below write only on
  // OK.
  if (f.ShowModal() != mrOk) return false;
  divideClothWidth.set(f.values.width);
  divideSeam.set(f.values.seam);
  dividePoints.set(static_cast<int16_t>(f.values.points));
  divideDepth.set(f.values.depth);
  divideShapeSeams.set(f.values.shaped);
  // Reading one of the two boxes is enough, as the twin links keep them equal.
  divideSeamBothSides.set(f.seamBothSides->isChecked() ? 1 : 0);
  return true;
}

// ---- The previews

namespace {

// A widget that leaves its picture to a callback: the callback draws on the frame's own canvas,
// and the result is then copied to the widget as an image.
class PreviewFrame : public QWidget {
public:
  explicit PreviewFrame(QWidget* parent) : QWidget(parent) {}
  std::function<void(platform::Canvas&, int, int)> draw;

protected:
  void paintEvent(QPaintEvent*) override {
    // Without a callback nothing is painted.
    if (!draw) return;
    // Drawn anew at the current size on each paint, so the picture is fitted again when the window
    // is resized.
    draw(canvas, width(), height());
    QPainter painter(this);
    painter.drawImage(0, 0, platform::CanvasImage(canvas));
  }

private:
  platform::Canvas canvas;
};

} // namespace

// The preview of the seams of a panel to be divided.
class TdisplayCut : public platform::Form {
public:
  TdisplayCut() {
    setWindowTitle("seams");
    auto* all = new QVBoxLayout(this);
    Shape1 = new PreviewFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(400, 300);
    all->addWidget(Shape1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AddButton("OK", mrOk));
    buttons->addWidget(AddButton("Cancel", mrCancel));
    all->addLayout(buttons);
    // Reads view at paint time, so replacing view before the form is shown is enough to change the
    // picture.
    Shape1->draw = [this](platform::Canvas& c, int w, int h) { DrawSeamsPreview(c, view, w, h); };
  }
  PreviewFrame* Shape1;
  SeamsPreview view;
};

bool ShowDivideSeamsPreview(Panel2D* panel, double pitch) {
  static TdisplayCut* form = nullptr;
  if (!form) form = new TdisplayCut;
  // The preview holds its own points and labels, so painting does not go back to the panel.
  form->view = BuildSeamsPreview(panel, pitch);
  return form->ShowModal() == mrOk;
}

// The preview of the whole division before it is made.
class TdisplayCut2 : public platform::Form {
public:
  TdisplayCut2() {
    setWindowTitle("seams");
    setMinimumSize(300, 200);
    auto* all = new QVBoxLayout(this);
    Shape1 = new PreviewFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumSize(300, 150);
    all->addWidget(Shape1, 1);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName("StatusBar1");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StatusBar1, 1);
    buttons->addWidget(AddButton("OK", mrOk));
    buttons->addWidget(AddButton("Cancel", mrCancel));
    all->addLayout(buttons);
    // Needs no capture: this form holds no division data, and DrawDivisionPreview gets only the
    // canvas and the size.
    Shape1->draw = [](platform::Canvas& c, int w, int h) { DrawDivisionPreview(c, w, h); };
  }
  PreviewFrame* Shape1;
  QLabel* StatusBar1;
};

bool ShowDivisionPreview() {
  static TdisplayCut2* form = nullptr;
  if (!form) form = new TdisplayCut2;
  // The form is reused, so a repaint is requested for the new division.
  form->Shape1->update();
  return form->ShowModal() == mrOk;
}

// The Divide command's question whether a gap around the panel is closed.
class TGapQuestion : public platform::Form {
public:
  TGapQuestion() {
    auto* all = new QVBoxLayout(this);
    auto* text = new QLabel(QString::fromLatin1(Text), this);
    text->setObjectName("Label1");
    all->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddButton("Yes", platform::mrYes));
    buttons->addWidget(AddButton("No", platform::mrNo));
    buttons->addWidget(AddButton("Cancel", mrCancel));
    // An extra answer beside the usual three, with its own result code.
    buttons->addWidget(AddButton("All", GapAnswerAll));
    all->addLayout(buttons);
  }
  // Returns the same text as the label, so the two cannot differ.
  std::string MessageText() const override { return Text; }
  static constexpr const char* Text = "Panel has a gap around it, do you want it closed?";
};

// Returns the pressed button's result unchanged. Nothing is remembered here, so acting on "All"
// for later panels is up to the caller.
int AskGapQuestion() {
  static TGapQuestion* form = nullptr;
  if (!form) form = new TGapQuestion;
  SetDialogFont(form);
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(*form, mouse.x, mouse.y, 7);
  return form->ShowModal();
}
