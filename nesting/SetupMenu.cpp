/*
 * Handles three commands of the Setup menu: InstallSetupMenu ties each item to its handler, and
 * the two dialog handlers position their form at the mouse before showing it.
 */
#include "nesting/SetupMenu.h"

#include "core/MessagesForms.h"
#include "machine/boards/PicConnect.h"
#include "machine/setup/ComDialogForm.h"
#include "machine/setup/Hardware.h"
#include "machine/setup/HardwareForm.h"
#include "machine/setup/PVCDialogForm.h"
#include "nesting/korvidScreen.h"
#include "platform/ui/Ui.h"

namespace {

void PlaceAtMouse(platform::Form& form) {
  form.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(form, mouse.x, mouse.y, 7);
}

} // namespace

void Hardware1Click() {
  PlaceAtMouse(HardwareDia());
  ShowHardwareDialog();
}

void Loadfirmware1Click() {
  // Opening the connection identifies the board and offers the update of its program.
  if (!IsPicMachine()) return;
  // CloseController runs only after an open that succeeded, so the command does not keep the
  // connection for itself.
  if (OpenController(1)) CloseController();
}

void PVCJoinsClick() {
  PlaceAtMouse(PVCDia());
  ShowPVCDialog();
}

void InstallSetupMenu() {
  SetKorvidMenuHandler("Hardware1", Hardware1Click);
  SetKorvidMenuHandler("Loadfirmware1", Loadfirmware1Click);
  SetKorvidMenuHandler("PVCJoins", PVCJoinsClick);
  InstallComDialog();
}
