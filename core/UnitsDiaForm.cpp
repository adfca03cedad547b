/*
 * Asks for the display unit and the number of decimals in one modal window that is built at the
 * first call and reused after that. Each call loads the stored preferences into two radio groups,
 * shows the window, and writes the checked buttons back only after OK. Button ids are the
 * preference values themselves, so no table maps one to the other.
 */
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "platform/ui/Form.h"

namespace {

// The "Units" dialog: the display unit and its decimals.
class TUnitsDia : public platform::Form {
public:
  TUnitsDia() {
    setWindowTitle("Units");
    auto* groups = new QHBoxLayout;
    Units = AddRadioGroup(groups, "Units", "units", {"mm", "cm", "m", "ft", "in", "ft in"});
    Decimals = AddRadioGroup(groups, "Decimals", "decimals", {"0", "1", "2", "3"});
    Ok = AddButton("OK", platform::mrOk);
    Ok->setObjectName("Ok");
    Ok->setDefault(true);
    Cancel = AddButton("Cancel", platform::mrCancel);
    Cancel->setObjectName("Cancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(groups);
    all->addLayout(buttons);
  }

  static void SetItemIndex(QButtonGroup* group, int index) {
    if (QAbstractButton* b = group->button(index)) b->setChecked(true);
  }

  QButtonGroup* Units;
  QButtonGroup* Decimals;
  QPushButton* Ok;
  QPushButton* Cancel;

private:
  // Ids follow the order of the items from 0, so that order is part of the stored meaning: the
  // sixth unit caption, "ft in", gets id 5, the code for feet and inches. Inserting a caption in
  // the middle would shift the codes after it.
  QButtonGroup* AddRadioGroup(QHBoxLayout* row, const char* name, const char* caption,
                              std::initializer_list<const char*> items) {
    auto* box = new QGroupBox(caption, this);
    row->addWidget(box);
    box->setObjectName(name);
    auto* group = new QButtonGroup(box);
    auto* column = new QVBoxLayout(box);
    int index = 0;
    for (const char* item : items) {
      auto* b = new QRadioButton(item, box);
      group->addButton(b, index++);
      column->addWidget(b);
    }
    return group;
  }
};

} // namespace

bool ShowUnitsDialog() {
  static TUnitsDia* dia = nullptr; // created once and kept for the run
  if (!dia) dia = new TUnitsDia;
  // Stored values the dialog cannot show open it on the first item.
  int unit = LengthUnit.get();
  if (unit < 0 || unit > 5) unit = 0;
  int decimals = Decimals.get();
  if (decimals < 0 || decimals > 3) decimals = 0;
  TUnitsDia::SetItemIndex(dia->Units, unit);
  TUnitsDia::SetItemIndex(dia->Decimals, decimals);
  // Repeated at each showing because the window outlives the call and DialogFont may have changed
  // since.
  platform::ApplyFont(dia, DialogFont);
  if (dia->ShowModal() != platform::mrOk) return false;
  LengthUnit.set(static_cast<int16_t>(dia->Units->checkedId()));
  Decimals.set(static_cast<int16_t>(dia->Decimals->checkedId()));
  return true;
}
