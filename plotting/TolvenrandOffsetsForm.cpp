// The offsets report's window: the report in a memo with both scroll bars and a "Print"
// menu that prints it line by line.
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/MessagesForms.h"
#include "panels/import/ImportPrefsForms.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "plotting/PlotStart.h"
#include "plotting/TolvenrandOffsets.h"

namespace {

// The "Offsets" report of the nest.
class TTolvenrandOff : public platform::Form {
public:
  TTolvenrandOff() {
    setWindowTitle("Offsets");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menu = new QMenuBar(this);
    QMenu* print = menu->addMenu("Print");
    PrintItem = print->addAction("Print");
    QObject::connect(PrintItem, &QAction::triggered, this, [this] { PrintClick(); });
    layout->setMenuBar(menu);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    // Wrapping is off and the font has a fixed pitch because the report aligns its columns with
    // spaces.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixed);
    layout->addWidget(Memo1);
    resize(600, 450);
  }

  QPlainTextEdit* Memo1;
  QAction* PrintItem;

  // Replaces the whole text, since the same window serves every report.
  void Fill(const std::vector<std::string>& lines) {
    QStringList all;
    for (const std::string& l : lines)
      all << platform::ToQString(l);
    Memo1->setPlainText(all.join('\n'));
  }

  // Each line at the left edge, one line pitch (font height + 2) below the one before; a
  // line that would pass the page's foot starts the next page.
  void PrintClick() {
    // Kept between calls, so the printer chosen last time is still set.
    static ThpPrintDia* dialog = new ThpPrintDia;
    QPrinter pdf;
    QPrinter* chosen = &dialog->printer;
    // A path set here prints straight to that PDF file without showing the dialog.
    if (!PrintToPdfPath.empty()) {
      pdf.setOutputFormat(QPrinter::PdfFormat);
      pdf.setOutputFileName(platform::ToQString(PrintToPdfPath));
      chosen = &pdf;
    } else if (!dialog->Execute()) {
      return;
    }
    QPrinter& printer = *chosen;
    QPainter painter;
    if (!painter.begin(&printer)) return;
    QFont font = painter.font();
    font.setPointSize(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Measured for the printer, so that the pitch is in the same device pixels as the page height
    // below.
    QFontMetrics metrics(font, &printer);
    const int pitch = metrics.height() + 2;
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // Takes the text from the memo as it stands, so changes typed there are printed too.
    const QStringList lines = Memo1->toPlainText().split('\n');
    int onPage = 0;
    for (const QString& line : lines) {
      // With a pitch of 20 and a height of 100, five lines fit and the sixth starts a new page.
      // The onPage test lets the first line through even on a page too low for it, avoiding an
      // empty page.
      if (onPage > 0 && pitch * (onPage + 1) > pageHeight) {
        printer.newPage();
        onPage = 0;
      }
      // drawText takes the baseline, so the ascent is added to keep the top line on the page.
      painter.drawText(1, pitch * onPage + metrics.ascent(), line);
      ++onPage;
    }
    painter.end();
  }
};

TTolvenrandOff& OffsetsForm() {
  // Created at the first report rather than at program start, because a widget needs the running
  // Qt application.
  static TTolvenrandOff* form = new TTolvenrandOff;
  return *form;
}

void RunOffsetsReportForm(const std::vector<std::string>& lines) {
  TTolvenrandOff& form = OffsetsForm();
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(form, mouse.x, mouse.y, 7);
  form.Fill(lines);
  form.ShowModal();
}

} // namespace

// Has to run before the first "Offsets" command; with no hook set the report is built but not
// shown.
void InstallOffsetsReport() {
  RunOffsetsReportHook = RunOffsetsReportForm;
}
