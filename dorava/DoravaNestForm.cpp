// The dorava's "Generate New Panels" dialog: the shared form without its patch options.
#include <QCheckBox>

#include "core/MessagesForms.h"
#include "dorava/DoravaNest.h"
#include "layout/NestForms.h"
#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"

bool DoravaAskGenerateNesting(bool, uint8_t&, uint8_t&, uint8_t&, uint8_t&) {
  TCreateNest& f = CreateNestForm();
  SetDialogFont(&f);
  f.CreatePatches->setVisible(false);
  f.ShowPatchOptions(false);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x - 80, mouse.y - 75, 7);
  return f.ShowModal() == platform::mrYes;
}
