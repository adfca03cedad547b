/*
 * Opens the nesting window's dialogs at the mouse pointer and hands the result back to the
 * handlers, which stay free of Qt types.
 */
#include <QPlainTextEdit>

#include "core/DisplayPrefs.h"
#include "core/DisplayPrefsForms.h"
#include "core/MessagesForms.h"
#include "design/SplashForms.h"
#include "nesting/NestStartup.h"
#include "nesting/korvidScreen.h"
#include "platform/ui/Text.h"

void HideViewPrefWindow() {
  TViewPrefDia& window = ViewPrefDia();
  if (window.isVisible()) window.hide();
}

void RunNestAboutBox() {
  TVivoraZivezDia& box = VivoraZivezDia();
  box.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(box, mouse.x, mouse.y - 5, 3);
  box.Memo1->setVisible(true);
  box.programName->setText(platform::ToQString("Tolvenrand"));
  box.ShowModal();
}

bool RunNestColorPrefs() {
  TColorPrefDia& f = ColorPrefDia();
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  if (!RunColorPrefDialog("", "")) return false;
  // The cast gives null when the host is not a Qt widget. The font is then left alone, but the
  // accepted colours still count as OK.
  if (auto* window = dynamic_cast<QWidget*>(GetKorvidHost())) SetDialogFont(window);
  return true;
}
