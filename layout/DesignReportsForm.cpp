/*
 * Shows a report in an editable text window and prints what the window holds. The report lines are
 * built elsewhere, joined into the memo by Fill, and split again when printing, so the memo is the
 * only copy that the print step sees. Each window is created once and reused, which is why the
 * show routines refill it before running it modally.
 */
#include "layout/DesignReportsForm.h"

#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <cstdlib>

#include "core/MessagesForms.h"
#include "layout/DesignPanel.h"
#include "layout/DesignReports.h"
#include "layout/PanelOffsets.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"

TReportForm::TReportForm(const char* caption, const char* memoName) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* menu = new QMenuBar(this);
  QMenu* print = menu->addMenu("Print");
  Print2 = print->addAction("Print");
  connect(Print2, &QAction::triggered, this, [this] { Print2Click(); });
  layout->setMenuBar(menu);
  memo = new QPlainTextEdit(this);
  memo->setObjectName(memoName);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Left editable on purpose of use: whatever is typed here is included in the printout, since
  // Print2Click reads the memo back.
  memo->setReadOnly(false);
  QFont fixed("Monospace");
  fixed.setStyleHint(QFont::TypeWriter);
  memo->setFont(fixed);
  layout->addWidget(memo);
  resize(640, 480);
}

void TReportForm::Fill(const std::vector<std::string>& lines) {
  QStringList all;
  for (const std::string& l : lines)
    all << platform::ToQString(l);
  memo->setPlainText(all.join('\n'));
}

// Returns 0 when painting cannot start on the printer. An empty list still counts as one page, and
// long lines are not wrapped.
int PrintReportLines(QPrinter& printer, const std::vector<std::string>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;
  painter.setBackground(Qt::white);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  QFont font("Monospace");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(10);
  painter.setFont(font);
  // Measured for the printer, not the screen, so that the line height is in the same pixels as the
  // page height below.
  const QFontMetrics metrics(font, &printer);
  const int lineHeight = std::abs(metrics.height()) + 2;
  const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  int y = lineHeight, pages = 1;
  for (const std::string& line : lines) {
    // With a line height of 50 and a page height of 1000, the first page starts at 50 and holds 19
    // lines, the later ones 20.
    if (y + lineHeight > pageHeight) {
      printer.newPage();
      ++pages;
      y = 0;
    }
    painter.drawText(1, y + metrics.ascent(), platform::ToQString(line));
    y += lineHeight;
  }
  painter.end();
  return pages;
}

void TReportForm::Print2Click() {
  std::vector<std::string> lines;
  for (const QString& l : memo->toPlainText().split('\n'))
    lines.push_back(platform::FromQString(l));
  QPrinter printer;
  if (!ReportPdfPath.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(platform::ToQString(ReportPdfPath));
  } else {
    QPrintDialog dialog(&printer, this);
    // Cancelling the dialog prints nothing.
    if (dialog.exec() != QDialog::Accepted) return;
  }
  PrintReportLines(printer, lines);
}

TPrintDim::TPrintDim() : TReportForm("Dimensions", "memo1") {}

TPrintOff::TPrintOff() : TReportForm("Offsets", "Memo1") {
  // The base class keeps no member for its menu bar, so it is looked up among the children; the
  // base constructor has already made it.
  auto* bar = findChild<QMenuBar*>();
  QMenu* prefs = bar->addMenu("Preferences");
  Preferences2 = prefs->addAction("Preferences");
  connect(Preferences2, &QAction::triggered, this, [this] { Preferences2Click(); });
}

void TPrintOff::Preferences2Click() {
  // Rebuilding the text with the new preferences discards anything typed into the memo.
  if (EditOffsetPrefs(true)) Fill(OffsetsReportLines(fileName));
}

// Created at the first call, which must come after the QApplication exists, and never deleted, so
// no widget is destroyed during program exit.
TPrintDim& PrintDimForm() {
  static TPrintDim* form = new TPrintDim;
  return *form;
}

TPrintOff& PrintOffForm() {
  static TPrintOff* form = new TPrintOff;
  return *form;
}

void SailFillDimensionsReport(double area, double tackAngle, double clewAngle, double headAngle) {
  // An untitled document passes an empty name, which the report head prints as "not named".
  ShowDimensionsReport(DimensionsReportLines(Sail.docStatus.untitled ? std::string() : SailFileName,
                                             area, tackAngle, clewAngle, headAngle));
}

void ShowDimensionsReport(const std::vector<std::string>& lines) {
  TPrintDim& f = PrintDimForm();
  f.Fill(lines);
  f.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  f.ShowModal();
}

void ShowOffsetsReport(const std::string& fileName) {
  if (!PanelLayout.panels) return;
  PanelLayout.dimensionsReported = false;
  TPrintOff& f = PrintOffForm();
  // Kept on the form because a change of preferences rebuilds the report from this name while the
  // window is open.
  f.fileName = fileName;
  f.Fill(OffsetsReportLines(fileName));
  f.placed = 0;
  const platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 7);
  f.ShowModal();
}
