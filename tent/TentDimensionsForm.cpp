// The tent's "Dimensions" and "Plan view lengths" dialogs.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/UnitEditsForms.h"
#include "dorava/DimDiaForms.h"
#include "platform/ui/Form.h"
#include "sail/SailDiaForms.h"
#include "tent/TentDimensions.h"
#include "tent/TentTriang.h"

using platform::mrOk;

namespace {

// The upper limit of every length in both dialogs; corner coordinates may also go down to its
// negative.
constexpr double MaxLength = 100000;
constexpr int PlainNumber = 8;

// Edits five plan lengths held in L. RunTentTriangDia fills L before the dialog runs and turns it
// back into corners after OK, so this class never touches a tent itself.
class TTentTriangDia : public TSailDia {
public:
  TTentTriangDia() : TSailDia("Plan view lengths") {
    auto* all = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    TopL = NewEditRow(this, grid, 0, "Top", "TopL");
    LeftL = NewEditRow(this, grid, 1, "Left", "LeftL");
    RightL = NewEditRow(this, grid, 2, "Right", "RightL");
    BotL = NewEditRow(this, grid, 3, "Bottom", "BotL");
    DiagonalL = NewEditRow(this, grid, 4, "Origin to Top Right", "DiagonalL");
    AddOkCancelOnly(this, all);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // OK closes the dialog only when the check finds nothing pending. A change read back by this
    // very click keeps it open, and the next click can close it.
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckTentTriangEdits(false)) SetModalResult(mrOk);
    });
    WatchEdits(Edits(), [this](QLineEdit*) { CheckTentTriangEdits(false); });
  }

  // True when no edit had a pending change.
  bool CheckTentTriangEdits(bool show) {
    bool untouched = true, valid = true;
    // Paired by index with Edits(), so both lists must keep the same order or a length would be
    // stored under another edge.
    double* values[] = {&L.top, &L.left, &L.right, &L.bottom, &L.diagonal};
    std::vector<QLineEdit*> edits = Edits();
    for (size_t k = 0; k < edits.size(); ++k)
      SyncLengthEdit(this, edits[k], show, untouched, valid, *values[k], 0, MaxLength, 1);
    return untouched;
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, TopL);
  }

  std::vector<QLineEdit*> Edits() const { return {TopL, LeftL, RightL, BotL, DiagonalL}; }

  QLineEdit *TopL, *LeftL, *RightL, *BotL, *DiagonalL;
  TentPlanLengths L;
};

TTentTriangDia& TriangDia() {
  static TTentTriangDia* form = new TTentTriangDia; // created once and kept for the run
  return *form;
}

// Edits W, a working copy of the tent. Open fills W and the edits, the checks read changes into W,
// and only RunTentDimDia copies W back to the tent. The Triangulate button changes W as well, so
// Cancel drops its result too.
class TTentDimDia : public TSailDia {
public:
  TTentDimDia() : TSailDia("Dimensions") {
    auto* all = new QVBoxLayout(this);
    auto* corners = new QHBoxLayout;
    all->addLayout(corners);
    // Corner returns the x edit and hands the y edit back through its last argument.
    TopLeftX = Corner(corners, "Top Left", "TopLeftX", "TopLeftY", TopLeftY);
    TopRightX = Corner(corners, "Top Right", "TopRightX", "TopRightY", TopRightY);
    BotRightX = Corner(corners, "Bot Right", "BotRightX", "BotRightY", BotRightY);
    auto* grid = new QGridLayout;
    all->addLayout(grid);
    PoleHeight = NewEditRow(this, grid, 0, "Height", "PoleHeight");
    HighAngle = NewEditRow(this, grid, 1, "High Angle", "HighAngle");
    LowAngle = NewEditRow(this, grid, 2, "Low Angle", "LowAngle");
    Control = NewEditRow(this, grid, 3, "Control", "Control");
    Radius = NewEditRow(this, grid, 4, "Radius", "Radius");
    Triangulate = NewControl<QPushButton>("Triangulate", "Triangulate");
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in an edit could
    // then press this one.
    Triangulate->setAutoDefault(false);
    Triangulate->hide();
    AddOkCancelOnly(this, all, Triangulate);
    setFixedSize(490, 423);
    connect(Ok, &QPushButton::clicked, this, [this] {
      if (CheckTentDimEdits(false)) SetModalResult(mrOk);
    });
    connect(Triangulate, &QPushButton::clicked, this, [this] { TriangulateClick(); });
    WatchEdits(Edits(), [this](QLineEdit*) { CheckTentDimEdits(false); });
  }

  void Open() {
    Triangulate->show();
    W = Tent;
    lastEdit = nullptr;
    // The dialog object is kept between runs, so an edit may still be marked from a cancelled one.
    // The marks are cleared so that this run starts with no pending change.
    for (QLineEdit* e : Edits())
      e->setModified(false);
    CheckTentDimEdits(true);
  }

  // True when no edit had a pending change.
  bool CheckTentDimEdits(bool show) {
    bool untouched = true, valid = true;
    auto length = [&](QLineEdit* e, double& v, double max, double min) {
      SyncLengthEdit(this, e, show, untouched, valid, v, 0, max, min);
    };
    // Reads one coordinate and then tests the corners with it. If a corner now lies at the pole,
    // the old value goes back into W and the edit, which gets the focus. With the top left at (0,
    // 500), typing 0 for y is refused and 500 returns.
    auto corner = [&](QLineEdit* e, double& v) {
      const double before = v;
      length(e, v, MaxLength, -MaxLength);
      std::string problem = show ? std::string() : TentCornerProblem(W);
      if (problem.empty()) return;
      ShowMsg(problem);
      v = before;
      SyncLengthEdit(this, e, true, untouched, valid, v, 0, MaxLength, -MaxLength);
      e->setFocus();
      e->selectAll();
    };
    // Coordinates are taken one by one, x before y, and tested after each. Going from (0, 500) to
    // (300, 0) works when x is read first, since entering y = 0 alone would pass through the pole.
    corner(TopLeftX, W.TopLeft.x);
    corner(TopLeftY, W.TopLeft.y);
    corner(TopRightX, W.TopRight.x);
    corner(TopRightY, W.TopRight.y);
    corner(BotRightX, W.BotRight.x);
    corner(BotRightY, W.BotRight.y);
    length(PoleHeight, W.PoleHeight, MaxLength, 0);
    // The limits again come as maximum, then minimum. ReadTentFile refuses a tent outside this
    // dialog's ranges, so a limit widened here must be widened in TentValuesAllowed too, or a
    // saved tent could not be opened again.
    SyncFractionEdit(this, HighAngle, show, untouched, valid, W.HighAngle, 0, 100, 1);
    SyncFractionEdit(this, LowAngle, show, untouched, valid, W.LowAngle, 0, 100, 0);
    SyncUnitEdit(this, Control, show, untouched, valid, W.Control, PlainNumber, 1.4, 0.2);
    length(Radius, W.Radius, MaxLength, 0);
    return untouched;
  }

  void TriangulateClick() {
    platform::ScreenPoint m = platform::MousePos();
    PlaceDialog(TriangDia(), m.x, m.y, 7);
    // The corners are worked out on W, so on success the edits have to be filled again from it.
    if (RunTentTriangDia(W)) CheckTentDimEdits(true);
    FocusEdit(this, lastEdit);
  }

  void showEvent(QShowEvent* e) override {
    TSailDia::showEvent(e);
    FocusEdit(this, TopLeftX);
  }

  std::vector<QLineEdit*> Edits() const {
    return {TopLeftX,   TopLeftY,  TopRightX, TopRightY, BotRightX, BotRightY,
            PoleHeight, HighAngle, LowAngle,  Control,   Radius};
  }

  QLineEdit *TopLeftX, *TopLeftY, *TopRightX, *TopRightY, *BotRightX, *BotRightY;
  QLineEdit *PoleHeight, *HighAngle, *LowAngle, *Control, *Radius;
  QPushButton* Triangulate;
  TentRecord W;

private:
  // Builds one titled box with an x and a y edit. The object names let the edits be found by name
  // from outside the class.
  QLineEdit* Corner(QHBoxLayout* into, const char* caption, const char* xName, const char* yName,
                    QLineEdit*& y) {
    auto* box = new QGroupBox(caption, this);
    into->addWidget(box);
    auto* grid = new QGridLayout(box);
    auto* xLabel = new QLabel("x", box);
    auto* yLabel = new QLabel("y", box);
    auto* x = new QLineEdit(box);
    x->setObjectName(xName);
    y = new QLineEdit(box);
    y->setObjectName(yName);
    grid->addWidget(xLabel, 0, 0);
    grid->addWidget(x, 0, 1);
    grid->addWidget(yLabel, 1, 0);
    grid->addWidget(y, 1, 1);
    return x;
  }
};

TTentDimDia& DimDia() {
  static TTentDimDia* form = new TTentDimDia; // created once and kept for the run
  return *form;
}

} // namespace

// Calling each accessor once creates its dialog; later calls return the same object.
void CreateTentDimensionDialogs() {
  DimDia();
  TriangDia();
}

void PlaceTentDimDia() {
  platform::ScreenPoint m = platform::MousePos();
  PlaceDialog(DimDia(), m.x, m.y, 7);
}

bool RunTentTriangDia(TentRecord& T) {
  TTentTriangDia& form = TriangDia();
  // The lengths are derived from T's present corners, so the dialog opens on the plan as it
  // stands.
  form.L = TentPlanLengthsOf(T);
  for (QLineEdit* e : form.Edits())
    e->setModified(false);
  form.CheckTentTriangEdits(true);
  if (form.RunModal() != mrOk) return false;
  // OK alone is not enough: lengths that give no corners end in the message and false, and the
  // caller then leaves its edits as they are.
  if (TriangulateTentCorners(form.L, T)) return true;
  ShowMsg("Invalid dimensions");
  return false;
}

bool RunTentDimDia() {
  TTentDimDia* form = &DimDia();
  form->Open();
  if (form->RunModal() != mrOk) return false;
  Tent = form->W;
  // Set on every OK, even when no value differs from before.
  TentStatus.modified = 1;
  return true;
}
