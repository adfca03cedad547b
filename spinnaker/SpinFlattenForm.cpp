// The "Flattened" window.
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/Units.h"
#include "core/View.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/SketchAreaForms.h"
#include "spinnaker/SpinFlatten.h"

namespace {

constexpr int32_t FlatListItems = 100;

// Modal window that records the outline once per showing as a display list and replays it at each
// paint. The tick marks and offset texts are not in the list, so FormPaint works them out afresh.
class TSFlatDia : public platform::Form {
public:
  TSFlatDia() {
    setWindowTitle("Flattened");
    setMinimumSize(250, 150);
    auto* all = new QVBoxLayout(this);
    Shape1 = new TSketchArea(this);
    Shape1->setObjectName("Shape1");
    all->addWidget(Shape1, 1);
    auto* row = new QHBoxLayout;
    Units = new QPushButton(this);
    Units->setObjectName("Units");
    Units->setAutoDefault(false);
    // Without keyboard focus the button cannot take a key press that should close the window.
    Units->setFocusPolicy(Qt::NoFocus);
    row->addWidget(Units);
    row->addStretch();
    all->addLayout(row);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(true);
    all->addWidget(status);
    connect(Units, &QPushButton::clicked, this, [this] { UnitsClick(); });
    Shape1->onPaint = [this] { FormPaint(); };
    Shape1->onResize = [this] { FormResize(); };
    // Position and button are ignored: a press anywhere on the sketch closes the window.
    Shape1->onMouseDown = [this](IntPoint, int) { SetModalResult(platform::mrCancel); };
    InitView(&Shape1->canvas, view);
  }

  // The list must exist before the outline is recorded, and the outline before the zoom can fit
  // it. The list is freed only once ShowModal returns, because painting and resizing use it
  // meanwhile.
  void Show() {
    NewDisplayList(&view, FlatListItems, true);
    FlattenSpinOutline(outline);
    DrawFlatOutline(&view, outline);
    ShowUnitSuffix();
    ZoomFlatView();
    ShowModal();
    KillDisplayList(&view);
  }

  IntRect DrawRect() const {
    IntRect r = Shape1->Rect();
    return {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }

  void ZoomFlatView() {
    if (!view.displayList) return;
    IntRect r = DrawRect();
    // Leaves room above and below for the offset texts: a sketch from 0 to 300 draws within 1 to
    // 299 and zooms into 21 to 279.
    r.Top += 20;
    r.Bottom -= 20;
    ZoomToFit(&view, r);
  }

  void FormPaint() {
    platform::Canvas& c = Shape1->canvas;
    IntRect r = DrawRect();
    c.SetClipRect({r.Left, r.Top, r.Right, r.Bottom});
    c.SetBrushColor(WindowColour.get());
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.FillRect({r.Left, r.Top, r.Right, r.Bottom});
    if (view.displayList) {
      DrawDisplayList(&view);
      // The outline again, for the dimensions: they are written, not recorded.
      FlattenSpinOutline(outline);
      c.SetPenColor(0xFFFFFF);
      DrawFlatDimensions(&view, outline.A, {0, 0}, -20, 1, 0);
      // The positive text offset also turns the sign: an offset of -3 on this edge is written as
      // 3, while the edges given -20 show theirs unchanged.
      DrawFlatDimensions(&view, outline.B, outline.K, 5, outline.cosPhi, outline.sinPhi);
      c.SetPenColor(0x000000);
      DrawFlatDimensions(&view, outline.C, outline.K, -20, outline.cosPhi, outline.sinPhi);
    }
    c.ClearClip();
  }

  void FormResize() {
    // Resizes before the window is visible are skipped; Show does its own zoom.
    if (!isVisible()) return;
    ZoomFlatView();
    Shape1->update();
  }

  void ShowUnitSuffix() { Units->setText(platform::ToQString(CurrentUnitSuffix())); }

  void UnitsClick() {
    PercentDisplay.set(PercentDisplay.get() ? 0 : 1);
    ShowUnitSuffix();
    // A repaint is enough, as the outline keeps its shape and FormPaint writes the texts in the
    // new unit.
    Shape1->update();
  }

  TSketchArea* Shape1;
  QPushButton* Units;
  ViewRec view;
  FlatOutline outline;

protected:
  void keyPressEvent(QKeyEvent*) override { SetModalResult(platform::mrCancel); }
};

} // namespace

void ShowFlattened() {
  static TSFlatDia* form = new TSFlatDia; // created once and kept for the run
  static bool sized = false;
  if (!sized) {
    // The developed half is long and narrow: the window first opens tall enough for the
    // offsets beside its edges to stand clear of each other, within the work area.
    const platform::ScreenRect area = platform::WorkArea();
    // A work area of 700 by 800 gives 560 by 720; a large one gives the full 640 by 760. Later
    // showings keep whatever size the window then has.
    form->resize(std::min(640, area.Width() * 4 / 5), std::min(760, area.Height() * 9 / 10));
    sized = true;
  }
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(*form, mouse.x, mouse.y, 7);
  form->Show();
}
