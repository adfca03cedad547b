/*
 * Asks in one modal dialog what is to be generated along with new panels. The constructor builds
 * the controls; SailAskGenerateNesting loads the caller's four settings into them, shows the
 * dialog near the mouse and reads the controls back on Yes. The form is one object reused from
 * call to call, so its boxes must be loaded again before each showing.
 */
#include "layout/NestForms.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "layout/PanelsToNest.h"
#include "platform/ui/Ui.h"

TCreateNest::TCreateNest() {
  setWindowTitle("Generate New Panels");
  auto* column = new QVBoxLayout(this);
  CreatePatches = new QCheckBox("Generate Patches", this);
  CreatePatches->setObjectName("CreatePatches");
  column->addWidget(CreatePatches);
  RadioGroup1 = new QGroupBox("weave", this);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* weave = new QVBoxLayout(RadioGroup1);
  Warp = new QRadioButton("warp", RadioGroup1);
  Fill = new QRadioButton("fill", RadioGroup1);
  weave->addWidget(Warp);
  weave->addWidget(Fill);
  column->addWidget(RadioGroup1);
  MarkBase = new QCheckBox("Mark base patches", this);
  MarkBase->setObjectName("MarkBase");
  column->addWidget(MarkBase);
  FanSeams = new QCheckBox("Draw seams on fan patches", this);
  FanSeams->setObjectName("FanSeams");
  column->addWidget(FanSeams);
  auto* row = new QHBoxLayout();
  No = AddButton("No", platform::mrNo);
  No->setObjectName("No");
  Yes = AddButton("&New Panels", platform::mrYes);
  Yes->setObjectName("Yes");
  Yes->setDefault(true);
  row->addStretch();
  row->addWidget(No);
  row->addWidget(Yes);
  column->addLayout(row);
  connect(CreatePatches, &QCheckBox::clicked, this, [this] { CreatePatchesClick(); });
}

void TCreateNest::ShowPatchOptions(bool visible) {
  RadioGroup1->setVisible(visible);
  MarkBase->setVisible(visible);
  FanSeams->setVisible(visible);
}

// Qt sends clicked for the user's action but not for setChecked, so SailAskGenerateNesting has to
// call ShowPatchOptions itself after loading the boxes.
void TCreateNest::CreatePatchesClick() {
  if (InModalShow()) ShowPatchOptions(CreatePatches->isChecked());
}

// Built on first use, which must come after the QApplication exists, and kept until the program
// ends.
TCreateNest& CreateNestForm() {
  static TCreateNest* form = new TCreateNest();
  return *form;
}

bool SailAskGenerateNesting(bool patchesExist, uint8_t& generatePatches, uint8_t& weave,
                            uint8_t& markBase, uint8_t& seamsOnFanPatches) {
  TCreateNest& f = CreateNestForm();
  SetDialogFont(&f);
  // Without patches the caller's own setting is cleared here, and it stays cleared even if the
  // dialog is then refused.
  if (!patchesExist) generatePatches = 0;
  f.CreatePatches->setVisible(true);
  f.CreatePatches->setEnabled(patchesExist);
  f.CreatePatches->setChecked(generatePatches != 0);
  f.Warp->setChecked(weave == 1);
  // A weave other than 1 shows as fill and comes back as 0 on Yes.
  f.Fill->setChecked(weave != 1);
  f.MarkBase->setChecked(markBase != 0);
  f.FanSeams->setChecked(seamsOnFanPatches != 0);
  f.ShowPatchOptions(f.CreatePatches->isChecked());
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x - 80, mouse.y - 75, 7);
  if (f.ShowModal() != platform::mrYes) return false;
  generatePatches = f.CreatePatches->isChecked() ? 1 : 0;
  weave = f.Warp->isChecked() ? 1 : 0;
  markBase = f.MarkBase->isChecked() ? 1 : 0;
  seamsOnFanPatches = f.FanSeams->isChecked() ? 1 : 0;
  return true;
}
