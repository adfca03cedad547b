/*
 * Builds the start-up splash and the about box and drives both. Each window is made on the first
 * call of its accessor and then kept, so what one showing leaves behind has to be reset at the
 * next. The splash is shown, given a stage text and hidden by separate calls, while the about box
 * is filled, placed and run modally in one.
 */
#include "design/SplashForms.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include "core/Globals.h"
#include "core/MessagesForms.h"
#include "design/Jpeg.h"
#include "design/Splash.h"
#include "platform/ui/Text.h"

namespace {

QPixmap PictureToPixmap() {
  RgbPicture picture;
  if (!DecodeJpeg(SplashPicture, SplashPictureSize, picture)) return {};
  // The row length is passed because QImage otherwise expects rows padded to 4 bytes: 401 pixels
  // take 1203 bytes here, not 1204. The image borrows the buffer, so copy() gives it pixels of its
  // own before picture goes out of scope.
  QImage image(picture.rgb.data(), picture.width, picture.height, picture.width * 3,
               QImage::Format_RGB888);
  return QPixmap::fromImage(image.copy());
}

QFont PixelFont(int pixels, bool bold = false) {
  QFont f("Calibri");
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

} // namespace

TRedoroVuvuz::TRedoroVuvuz() {
  setObjectName("RedoroVuvuz");
  setWindowTitle(" ");
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setFixedSize(399, 397);
  Image1 = new QLabel(this);
  Image1->setGeometry(0, 0, 401, 409);
  Image1->setPixmap(PictureToPixmap());
  // Made after Image1 so that it lies over the picture.
  Label1 = new QLabel("1", this);
  Label1->setGeometry(312, 0, 54, 131);
  Label1->setFont(PixelFont(107));
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  Label1->setStyleSheet("background: transparent; color: white;");
  Label1->hide();
}

TVivoraZivezDia::TVivoraZivezDia() {
  setObjectName("VivoraZivezDia");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(471, 221);
  setFont(PixelFont(13));
  programName = new QLabel(this);
  programName->setGeometry(104, 12, 340, 40);
  programName->setFont(PixelFont(32, true));
  LabelVersion = new QLabel(this);
  LabelVersion->setGeometry(104, 56, 340, 20);
  LabelVersion->setFont(PixelFont(16));
  LabelDate = new QLabel(this);
  LabelDate->setGeometry(104, 78, 340, 20);
  LabelDate->setFont(PixelFont(16));
  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setGeometry(8, 104, 455, 4);
  Bevel2 = new QFrame(this);
  Bevel2->setFrameShape(QFrame::HLine);
  Bevel2->setGeometry(8, 210, 455, 4);
  Image2 = new QLabel(this);
  Image2->setGeometry(12, 12, 80, 80);
  Image2->setPixmap(
      PictureToPixmap().scaled(80, 80, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(12, 112, 447, 94);
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setEnabled(false);
  Memo1->setPlainText("Sail and cover loft software\n"
                      "Design, nesting and cutting\n"
                      "\n"
                      "Service: ask the loft's software contact\n"
                      "for updates, licences and table set-up.\n"
                      "Please quote the version shown above.");
  Default = new QPushButton("Default", this);
  Default->setDefault(true);
  QObject::connect(Default, &QPushButton::clicked, this, [this] { DefaultClick(); });
  // Out of sight: Enter and Escape still close the box through it.
  Default->setGeometry(-200, 180, 75, 25);
}

void TVivoraZivezDia::DefaultClick() {
  SetModalResult(platform::mrCancel);
}

void TVivoraZivezDia::FormShow() {
  LabelVersion->setText(platform::ToQString("version: " + GetVersionString() + "-sx"));
  LabelDate->setText(platform::ToQString(GetVersionDate()));
}

void TVivoraZivezDia::showEvent(QShowEvent* event) {
  // Runs at each showing, before the base class handles the event, so the labels are filled when
  // the box appears.
  FormShow();
  Form::showEvent(event);
}

TRedoroVuvuz& RedoroVuvuz() {
  // Not deleted here, so static destruction tears down no widget after the application object has
  // gone. The first call needs an existing QApplication.
  static TRedoroVuvuz* form = new TRedoroVuvuz;
  return *form;
}

TVivoraZivezDia& VivoraZivezDia() {
  static TVivoraZivezDia* form = new TVivoraZivezDia;
  return *form;
}

void ShowSplash() {
  TRedoroVuvuz& s = RedoroVuvuz();
  platform::ScreenRect area = platform::WorkArea();
  s.move(area.left + (area.Width() - s.width()) / 2, area.top + (area.Height() - s.height()) / 2);
  // The form is kept: a stage shown before belongs to an earlier showing.
  s.Label1->hide();
  s.show();
  // repaint draws at once, where update would wait for the event loop.
  s.repaint();
}

void SetSplashStage(const std::string& stage) {
  TRedoroVuvuz& s = RedoroVuvuz();
  s.Label1->setText(platform::ToQString(stage));
  s.Label1->show();
  s.repaint();
}

void CloseSplash() {
  RedoroVuvuz().hide();
}

bool SplashVisible() {
  return RedoroVuvuz().isVisible();
}

int ShowVivoraZivezDia(const std::string& programName, bool contactVisible, int placeMode) {
  TVivoraZivezDia& box = VivoraZivezDia();
  // The box is kept between calls, so visibility is set both ways and placed is cleared before
  // PlaceDialog; otherwise the last call's values would carry over.
  box.Memo1->setVisible(contactVisible);
  box.programName->setText(platform::ToQString(programName));
  box.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(box, mouse.x, mouse.y, placeMode);
  return box.ShowModal();
}
