// The modal plot window "plotting": its worker thread runs the job while the window shows
// "Press any key to stop plotting" and a Stop button; at the end it shows the finish text.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <thread>

#include "core/Messages.h"
#include "core/PrefFiles.h"
#include "core/View.h"
#include "panels/NestDraw.h"
#include "panels/import/ImportPrefsForms.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Form.h"
#include "platform/ui/MainThreadWait.h"
#include "plotting/PlotFrame.h"
#include "plotting/PlotStart.h"

namespace {

// The plot window, up while a job runs, with its Stop button.
class TplotDisplay : public platform::Form {
public:
  TplotDisplay() {
    setWindowTitle("plotting");
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    setFixedSize(366, 89);
    Label1 = new QLabel("Press any key to stop plotting.", this);
    // Two lines, for a finishing text that names the ending and the lengths done.
    Label1->setGeometry(8, 4, 350, 34);
    Label1->setWordWrap(true);
    Stop = new QPushButton("Stop", this);
    Stop->setGeometry(120, 40, 121, 41);
    Stop->setDefault(true);
    Stop->setFocusPolicy(Qt::NoFocus);
    connect(Stop, &QPushButton::clicked, this, [this] { StopClick(); });
    platform::ApplyFont(this, DialogFont);
    echo = new QTimer(this);
    connect(echo, &QTimer::timeout, this, [] { DrawQueuedPlotEcho(); });
  }
  ~TplotDisplay() override { JoinWorker(); }

  void Start(int32_t jobCode) {
    code = jobCode;
    finished = false;
    PlotWorkerRunning = true;
    echo->start(100);
    worker = std::thread([this] {
      RunPlotJobCode(code);
      platform::RunInMainThread([this] { Finish(); });
    });
  }

  void Finish() {
    echo->stop();
    DrawQueuedPlotEcho();
    finished = true;
    if (code != 0) {
      SetModalResult(platform::mrOk);
      return;
    }
    Label1->setText(QString::fromLatin1(PlotFinishText(0).c_str()));
    Stop->setText("Ok");
  }

  void StopClick() {
    if (finished)
      SetModalResult(platform::mrOk);
    else
      RequestPlotStop();
  }

  // The worker may still be asking the main thread for a message box: serve it until done.
  void JoinWorker() {
    if (!worker.joinable()) return;
    platform::WaitServingMainThread([this] { return finished; });
    worker.join();
    PlotWorkerRunning = false;
  }

  QLabel* Label1;
  QPushButton* Stop;
  bool finished = true;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!finished)
      RequestPlotStop();
    else
      platform::Form::keyPressEvent(event);
  }

private:
  QTimer* echo;
  std::thread worker;
  int32_t code = 0;
};

void RunPlotWindowForm(int32_t jobCode, bool screenPlot) {
  TplotDisplay form;
  if (screenPlot) {
    RunPlotJobCode(jobCode);
    DrawQueuedPlotEcho();
    form.Label1->setText(TableJoinMet ? "finished (NOTE: PVC Joins)" : "finished screen plot");
    form.Stop->setText("Ok");
    form.ShowModal();
    return;
  }
  form.Label1->setText("Press any key to stop plotting");
  form.Stop->setText("Stop");
  form.Start(jobCode);
  form.ShowModal();
  form.JoinWorker();
}

// The print dialog, then the page drawn on a canvas at the printer's screen resolution.
bool PrintNestForm() {
  QPrinter file(QPrinter::ScreenResolution);
  QPrinter* chosen = &file;
  if (!PrintToPdfPath.empty()) {
    file.setOutputFormat(QPrinter::PdfFormat);
    file.setOutputFileName(QString::fromStdString(PrintToPdfPath));
  } else {
    // The print dialog in a form of the program's own, whose show the modal hook sees.
    ThpPrintDia& dialog = HelpPrintDialog();
    if (!dialog.Execute()) return false;
    chosen = &dialog.printer;
  }
  QPrinter& printer = *chosen;
  QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  int W = page.width();
  platform::Canvas probe(10, 10);
  probe.SetFontSize(10);
  int t = probe.TextHeight(NestFileName.get().empty() ? "X" : NestFileName.get());
  double aspect = 0.5;
  if (NestView.canvas && NestView.canvas->Width() > 0)
    aspect = double(NestView.canvas->Height()) / NestView.canvas->Width();
  int h = std::min(static_cast<int>(W * aspect), page.height() - 4 * t - 12);
  platform::Canvas canvas(W, page.height());
  PrintNestScreen(canvas, W, h);
  QPainter painter(&printer);
  painter.drawImage(0, 0, platform::CanvasImage(canvas));
  return painter.end();
}

} // namespace

void InstallPlotWindowForm() {
  RunPlotWindowHook = RunPlotWindowForm;
  PrintNestHook = PrintNestForm;
}
