/*
 * Prints the design view on the page of a printer that is either set up here for a PDF file or
 * taken from the print dialog. In render mode the page gets a picture taken from the GL view;
 * otherwise PrintView2D draws on a canvas of the page's size, which is painted as one image.
 */
#include "design/DesignViewForm.h"

#include <QPainter>
#include <QPrinter>

#include "design/DesignView.h"
#include "design/GL.h"
#include "design/GLViewForm.h"
#include "panels/import/ImportPrefsForms.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"

bool Screen1Click(TGLView* glView, const std::string& pdfPath) {
  QPrinter file(QPrinter::ScreenResolution);
  QPrinter* chosen = &file;
  if (!pdfPath.empty()) {
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(QString::fromStdString(pdfPath));
  } else {
    // The print dialog in a form of the program's own, whose show the modal hook sees.
    ThpPrintDia& dialog = HelpPrintDialog();
    if (!dialog.Execute()) return false;
    chosen = &dialog.printer;
  }
  QPrinter& printer = *chosen;
  QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  DesignViewState& d = DesignView;
  if (d.renderMode && glView) {
    bool shown[] = {d.mouldIconVisible, d.o.visible, d.bitBtn1.visible};
    // The icons and buttons are hidden for the picture, so their states are noted first and put
    // back once it is printed. The panel icons are not noted: PanelLayoutHasPanels decides them
    // again.
    ShowViewIcons(false, false);
    d.o.visible = d.bitBtn1.visible = false;
    glView->RenderNow(false);
    QImage picture = glView->Picture();
    QPainter painter(&printer);
    PrintGLView(painter, QRect(0, 0, page.width(), page.height()), picture,
                QRect(0, 0, picture.width(), picture.height()), View3D.yAspect, View3D.xAspect);
    bool ok = painter.end();
    d.ready = true;
    ShowViewIcons(shown[0], PanelLayoutHasPanels());
    d.o.visible = shown[1];
    d.bitBtn1.visible = shown[2];
    glView->RenderNow(true);
    return ok;
  }
  platform::Canvas canvas(page.width(), page.height());
  canvas.SetFontSize(10);
  PrintView2D(canvas, page.width(), page.height());
  QPainter painter(&printer);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
  return painter.end();
}
