// The dorava's "Twist seams" window.
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "dorava/DimDiaForms.h"
#include "dorava/TwistDia.h"
#include "layout/DesignPanel.h"
#include "layout/Generators.h"
#include "layout/InterfaceForms.h"
#include "layout/LayoutForms.h"
#include "platform/ui/Text.h"

using platform::mrOk;

namespace {

// Adapts the shared editor of the same name, hence the leading :: for the base. It reuses the
// base's controls, so the constructor finds, renames and rewires them instead of building its own.
class TTwistDia : public ::TTwistDia {
public:
  TTwistDia() {
    setMinimumSize(615, 438);
    labelLuff = findChild<QLabel*>("LabelLuff");
    labelLuff->setObjectName("labelLuff");
    labelLuff->setText("left");
    LabelLeech = findChild<QLabel*>("LabelLeech");
    LabelLeech->setText("right");
    const char* names[] = {"icon1", "icon2", "icon3"};
    for (int k = 0; k < 3; ++k)
      Orientation[k]->setObjectName(names[k]);
    Battens->hide();
    // Every handler of the button is dropped first; otherwise the base's own click handler would
    // run beside DeleteClick.
    QObject::disconnect(Delete, &QPushButton::clicked, nullptr, nullptr);
    connect(Delete, &QPushButton::clicked, this, [this] { DeleteClick(); });
    // Units shows the edits again and leaves the focus where it is.
    QObject::disconnect(Units, &QPushButton::clicked, nullptr, nullptr);
    connect(Units, &QPushButton::clicked, this, [this] {
      lastEdit_ = nullptr;
      UnitsClick();
    });
    auto* status = new QStatusBar(this);
    status->setObjectName("StatusBar1");
    status->setSizeGripEnabled(false);
    resize(615, 438);
    Shape1->setGeometry(200, 10, 405, 400);
    // The bar fills the bottom of the window: 414 + 24 = 438, just below Shape1, which ends at
    // 410.
    status->setGeometry(0, 414, 615, 24);
  }

  void ShowCurrent() override {
    ::TTwistDia::ShowCurrent();
    // Set after the base has shown the seam, so these two settings have the last word. Delete
    // needs a second seam in the list: with none or one it is hidden.
    Battens->setVisible(false);
    Delete->setVisible(PanelLayout.twistSeams && PanelLayout.twistSeams->next);
  }

  void DeleteClick() {
    if (!current || current == PanelLayout.twistSeams) return;
    changed = true;
    // The seam before the deleted one becomes current, and it must be found while the links still
    // stand. In a list A, B, C with B current, A is shown next.
    TwistSeam* gone = current;
    for (TwistSeam* q = PanelLayout.twistSeams; q; q = q->next)
      if (q->next == gone) current = q;
    DeleteTwistSeam(gone);
    ShowCurrent();
  }

  QLabel* labelLuff;
  QLabel* LabelLeech;
};

using DoravaTwistForm = TTwistDia;

} // namespace

bool DoravaShowTwistSeams(const TwistDialogInput& input, bool& changed) {
  static DoravaTwistForm* form = new DoravaTwistForm; // created once and kept for the run
  DoravaTwistForm& f = *form;
  f.input = input;
  f.current = PanelLayout.twistSeams;
  f.changed = false;
  f.Units->setText(platform::ToQString(CurrentUnitSuffix()));
  f.ShowCurrent();
  f.firstEdit = f.EditLuff;
  ColourLabel(f.labelLuff, LuffColour.get());
  ColourLabel(f.LabelLeech, LeechColour.get());
  const int result = ShowAtMouse(f);
  // Handed out before the result is tested, so the caller learns of a change after Cancel too.
  changed = f.changed;
  if (result != mrOk) return false;
  if (changed) PanelLayout.status.modified = 1;
  return true;
}
