/*
 * Asks for a panel colour through one dialog that is created on first use and kept for later
 * calls; the caller's colour is overwritten only when the dialog was confirmed.
 */
#include "core/DisplayPrefsForms.h"
#include "core/MessagesForms.h"
#include "nesting/PanelCommands.h"
#include "platform/ui/Ui.h"

namespace {

TColorDialog& PanelColourDialog() {
  static TColorDialog* form = new TColorDialog;
  return *form;
}

} // namespace

bool AskPanelColour(uint32_t& colour, const std::vector<std::string>& customColours) {
  TColorDialog& f = PanelColourDialog();
  f.Color = colour;
  f.CustomColors = customColours;
  SetDialogFont(&f);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  if (!f.Execute()) return false;
  colour = f.Color;
  return true;
}
