/*
 * Chooses the hardware test by machine type when the menu item is clicked: IsPicMachine is asked
 * first, IsCarrMachine second, and a machine matching neither gets a message instead.
 */
#include "nesting/TestHardwareMenu.h"

#include "core/Messages.h"
#include "machine/setup/Hardware.h"
#include "machine/setup/TestHardware.h"
#include "nesting/korvidScreen.h"
#include "platform/ui/Ui.h"

void TestHardwareClick() {
  if (IsPicMachine()) {
    const platform::ScreenPoint mouse = platform::MousePos();
    PlaceTestHardware(mouse.x, mouse.y, 7);
    ShowTestHardware();
  } else if (IsCarrMachine()) {
    ShowTestHardwareCarr();
  } else {
    ShowMsg("sorry - only available on Quintar Plotters and Plotter/Cutters");
  }
}

void InstallTestHardwareMenu() {
  SetKorvidMenuHandler("TestHardware", TestHardwareClick);
}
