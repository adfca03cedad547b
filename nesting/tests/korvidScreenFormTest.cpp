#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/CurveConvert.h"
#include "core/FabricData.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "core/PrefNesting.h"
#include "core/PrefPlot.h"
#include "core/PrefRecord.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "platform/testing/ModalDriver.h"
// Qt's headers last: its keyword macros would clash with the system's own names.
#include "nesting/korvidScreenForm.h"
#include "testing/PanelBuilders.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

constexpr uint32_t Red = 0x0000FF;

QRgb Rgb(uint32_t colour) {
  return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The nesting window itself, shown on the offscreen screen.
class KorvidForm : public ::testing::Test {
protected:
  void SetUp() override {
    FabricWidth.set(1000);
    PanelGap.set(0);
    DisplayFlag.set(0);
    DrawInternalCurves.set(0);
    NestZoomNumber.set(2);
    MachineType.set(0);
    NestList = nullptr;
    Tkorvid& f = korvidForm();
    SetKorvidHost(&f);
    // Every test starts from the window as it was created, with no command installed by a
    // test before it.
    KorvidEventHandlers = KorvidEvents{};
    InitKorvidLayout();
    KorvidFormCreate();
    f.SyncControls();
  }
  void TearDown() override {
    Tkorvid& f = korvidForm();
    KorvidDocuments = {};
    KorvidEventHandlers = KorvidEvents{};
    Korvid.paintReady = 1;
    f.hide();
    QApplication::processEvents();
    ClearAllNestUndo();
    KillPanelList(NestList);
    NestFitMode = false;
    NestSquashFactor = 1;
  }

  static Tkorvid& Form() { return korvidForm(); }

  static void ShowForm() {
    Form().show();
    QApplication::processEvents();
    QApplication::processEvents();
  }

  static Panel2D* Rect(double x, double y, double w, double h, int32_t colour = Red) {
    Panel2D* p = testsupport::RectanglePanel(x, y, w, h);
    p->colour = colour;
    return testsupport::AddToNest(p);
  }

  static void ShowNestFitted() {
    NestFitMode = true;
    NestSquashFactor = 1;
    LayoutDrawingArea();
    RefreshNestWindow();
  }

  static void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button) {
    QWidget* client = Form().client;
    QMouseEvent e(type, at, client->mapToGlobal(at), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                  Qt::NoModifier);
    QApplication::sendEvent(client, &e);
  }
};

TEST_F(KorvidForm, MenusShowTheItemsCaptionsAndShortcuts) {
  Tkorvid& f = Form();
  QStringList titles;
  for (QAction* a : f.menuBar()->actions())
    titles << a->text();
  EXPECT_EQ((QStringList{" File ", " Edit ", " Nest ", "Fabric", "Print", " Plot ", "Digitise",
                         "About", "Yorv", "Vazo"}),
            titles);
  for (const KorvidMenuItem& item : KorvidMenuItems()) {
    if (!item.parent) continue;
    QAction* a = f.items.at(item.name);
    EXPECT_EQ(QString::fromLatin1(item.caption), a->text()) << item.name;
    EXPECT_EQ(QKeySequence(QString::fromLatin1(item.shortcut)), a->shortcut()) << item.name;
  }
  EXPECT_FALSE(f.menus.at("Yorv")->menuAction()->isVisible());
  EXPECT_FALSE(f.menus.at("Vazo")->menuAction()->isVisible());
  EXPECT_FALSE(f.items.at("copy1")->isVisible());
  EXPECT_FALSE(f.HControl->isEnabled());

  // The show step sets the shortcuts that the layout leaves out and shows the " Plot " menu.
  ShowForm();
  EXPECT_EQ(QKeySequence("Ctrl+Shift+Z"), f.items.at("Redo1")->shortcut());
  EXPECT_EQ(QKeySequence("Ctrl+Shift+G"), f.items.at("Ungroup1")->shortcut());
  EXPECT_EQ(QKeySequence("Ctrl+Shift+S"), f.items.at("FileSaveAs")->shortcut());
  EXPECT_TRUE(f.menus.at("Plot")->menuAction()->isVisible());
  EXPECT_TRUE(f.items.at("checkPref")->isVisible());
  EXPECT_TRUE(f.radFile1->isVisible());
  EXPECT_EQ("File 1    ", f.radFile1->text());
}

TEST_F(KorvidForm, TheWindowShowsTheNestOnTheFabric) {
  Tkorvid& f = Form();
  EXPECT_EQ("nesting", f.windowTitle());
  Rect(0, 0, 3000, 600);
  Rect(3500, 300, 2000, 700, 0x00FF00);
  ShowNestFitted();
  ShowForm();
  EXPECT_EQ(QSize(1588, 463), f.client->size());
  EXPECT_FALSE(f.HControl->isVisible());

  QImage shot = f.client->grab().toImage();
  IntPoint a, b;
  WorldToScreen(&NestView, {1500, 300}, a);
  WorldToScreen(&NestView, {4500, 650}, b);
  EXPECT_EQ(Rgb(Red), shot.pixel(a.x, a.y));
  EXPECT_EQ(Rgb(0x00FF00), shot.pixel(b.x, b.y));
  EXPECT_EQ(Rgb(KorvidTeal), shot.pixel(1500, 200)); // fabric beyond the nest
  EXPECT_EQ(Rgb(0xFFFFFF), shot.pixel(0, 94));       // the frame of the drawing area
  EXPECT_EQ("5500mm", f.StatusPanels[3]->text());
  if (HasFailure()) shot.save(QString::fromStdString(uitest::TestOutputDir() + "/korvid-nest.png"));

  // While a plot runs nothing is painted; afterwards the window paints again.
  Korvid.plotRunning = 1;
  KillPanelList(NestList);
  InvalidateShape1();
  QImage during = f.client->grab().toImage();
  EXPECT_EQ(Rgb(Red), during.pixel(a.x, a.y));
  Korvid.plotRunning = 0;
  InvalidateShape1();
  QImage after = f.client->grab().toImage();
  EXPECT_EQ(Rgb(KorvidTeal), after.pixel(a.x, a.y));
}

// A picture looks live only when its command is part of the program.
TEST_F(KorvidForm, PicturesOfCommandsNotBuiltAreDisabled) {
  Tkorvid& f = Form();
  InstallPanelCommands();
  KorvidEventHandlers.ImageClick[18] = [] {};
  f.SyncControls();
  for (int i = 1; i <= KorvidToolPanelCount; ++i) {
    if (!f.Image[i]) continue;
    const bool built = i != 3 && i != 4 && i != 16; // zoom, squash, automatic nesting
    EXPECT_EQ(built, f.Image[i]->isEnabled()) << i;
  }
  KorvidEventHandlers.ImageClick[16] = [] {};
  f.SyncControls();
  EXPECT_TRUE(f.Image[16]->isEnabled());
}

TEST_F(KorvidForm, AMenuOpeningRunsItsEnablingRules) {
  Tkorvid& f = Form();
  Rect(0, 0, 1000, 500);
  ShowNestFitted();
  ClearNestUndo();
  PushNestUndo();
  ShowForm();
  emit f.menus.at("Nest1")->aboutToShow();
  EXPECT_FALSE(f.items.at("Undo1")->isEnabled());
  PushNestUndo();
  emit f.menus.at("Nest1")->aboutToShow();
  EXPECT_TRUE(f.items.at("Undo1")->isEnabled());
  f.items.at("Undo1")->trigger();
  emit f.menus.at("Nest1")->aboutToShow();
  EXPECT_FALSE(f.items.at("Undo1")->isEnabled());
  EXPECT_TRUE(f.items.at("Redo1")->isEnabled());
}

TEST_F(KorvidForm, KeysAndMouseReachTheWindowsHandlers) {
  static int key;
  static std::string where;
  static IntPoint at;
  KorvidEventHandlers.FormKeyDown = [](int k, int) {
    key = k;
    return true;
  };
  KorvidEventHandlers.Shape1MouseDown = [](int button, int, int x, int y) {
    where = "shape" + std::to_string(button);
    at = {x, y};
  };
  KorvidEventHandlers.rulerMouseDown = [](int, int, int x, int y) {
    where = "ruler";
    at = {x, y};
  };
  KorvidEventHandlers.FormMouseDown = [](int, int, int x, int y) {
    where = "form";
    at = {x, y};
  };
  ShowForm();
  Tkorvid& f = Form();
  f.client->setFocus();
  uitest::PressKey(f.client, Qt::Key_Left);
  EXPECT_EQ(0x25, key);
  EXPECT_EQ(1, Korvid.stopKey);
  EXPECT_EQ(0x25, Korvid.lastKey);
  uitest::PressKey(f.client, Qt::Key_Space, " ");
  EXPECT_EQ(0x20, key);

  Mouse(QEvent::MouseButtonPress, {300, 200}, Qt::RightButton);
  Mouse(QEvent::MouseButtonRelease, {300, 200}, Qt::RightButton);
  EXPECT_EQ("shape1", where);
  EXPECT_EQ(300, at.x);
  EXPECT_EQ(200 - 94, at.y);
  Mouse(QEvent::MouseButtonPress, {40, 80}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {40, 80}, Qt::LeftButton);
  EXPECT_EQ("ruler", where);
  EXPECT_EQ(80 - 61, at.y);
  Mouse(QEvent::MouseButtonPress, {40, 20}, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, {40, 20}, Qt::LeftButton);
  EXPECT_EQ("form", where);
  EXPECT_EQ(20, at.y);
}

TEST_F(KorvidForm, TheScrollBarsMoveTheZoomedView) {
  Tkorvid& f = Form();
  Rect(0, 0, 10000, 500);
  ShowForm();
  NestFitMode = false;
  LayoutDrawingArea();
  RefreshNestWindow();
  f.SyncControls();
  ASSERT_TRUE(f.HControl->isVisible());
  EXPECT_EQ(Korvid.HControl.Max, f.HControl->maximum());
  f.HControl->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(1, Korvid.HControl.Position);
  EXPECT_EQ(1, f.HControl->value());
  EXPECT_EQ(-50, NestView.originX);
  f.VControl->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(Korvid.VControl.Max - 1, Korvid.VControl.Position);
}

TEST_F(KorvidForm, ACancelledSaveQuestionKeepsTheWindowOpen) {
  static bool answer;
  answer = false;
  KorvidDocuments.AskSaveNests = [](bool) { return answer; };
  Rect(0, 0, 1000, 500);
  ShowForm();
  Form().close();
  QApplication::processEvents();
  EXPECT_TRUE(Form().isVisible());
  EXPECT_NE(nullptr, NestList);
}

// The X server's own screen memory, as a person at the display sees it: CTest runs the
// capture test under Xvfb with its screen kept in a file (-fbdir), in the XWD layout (a
// header of big-endian 32-bit fields, the colour table, then the rows of 32-bit pixels).
// A capture through a client can differ from it; this cannot. Empty without such a file.
QImage ServerScreen() {
  const char* folder = std::getenv("LOFT_XVFB_FBDIR");
  if (!folder || !*folder) return {};
  std::ifstream in(std::string(folder) + "/Xvfb_screen0", std::ios::binary);
  const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), {});
  auto field = [&](size_t i) {
    const unsigned char* b = d.data() + 4 * i;
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  };
  if (d.size() < 100 || field(11) != 32) return {};
  const uint32_t width = field(4), height = field(5), perRow = field(12);
  const size_t first = field(0) + size_t(field(19)) * 12;
  if (d.size() < first + size_t(perRow) * height) return {};
  QImage image(int(width), int(height), QImage::Format_RGB32);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = d.data() + first + size_t(y) * perRow + 4 * x;
      image.setPixel(int(x), int(y), qRgb(p[2], p[1], p[0])); // little-endian B, G, R
    }
  return image;
}

void Settle(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Text on the screen: some dark pixels on a mostly light ground where the window is.
void ExpectText(const QImage& shot, const QRect& where, int darkAtLeast, const char* what) {
  ASSERT_FALSE(shot.isNull()) << what;
  ASSERT_TRUE(shot.rect().contains(where)) << what;
  int dark = 0, light = 0;
  for (int y = where.top(); y <= where.bottom(); ++y)
    for (int x = where.left(); x <= where.right(); ++x) {
      const int v = qGray(shot.pixel(x, y));
      dark += v < 80;
      light += v > 160;
    }
  const int area = where.width() * where.height();
  EXPECT_GT(dark, darkAtLeast) << what << ": " << dark << " dark, " << light << " light of "
                               << area;
  EXPECT_GT(light, area / 2) << what << ": " << dark << " dark, " << light << " light of " << area;
}

// Under a real X server (the test runs under Xvfb through CTest's nest_window_capture, with
// and without a window manager): a message box, a menu and a drop-down list over the
// nesting window are on the screen with their text, both in the server's screen memory and
// in a capture of the root window; the nesting window does not cover them.
TEST_F(KorvidForm, AMessageBoxOverTheWindowShowsItsTextOnTheScreen) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  const bool serverScreen = std::getenv("LOFT_XVFB_FBDIR") != nullptr;
  Rect(0, 0, 3000, 600);
  Tkorvid& f = Form();
  f.setGeometry(0, 0, 1200, 800);
  ShowForm();
  ShowNestFitted();
  Settle(300);
  // The box through the real modal loop, as the program shows it; looked at while it is up,
  // a second after it opened, with the nest window repainting meanwhile.
  QImage screen, memory;
  QRect label;
  platform::ModalHook driver = platform::SetModalHook({});
  QTimer::singleShot(400, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = dynamic_cast<TmyMessD*>(w); box && box->isVisible()) {
        InvalidateShape1();
        Settle(1000);
        label = QRect(box->Label1->mapToGlobal(QPoint(0, 0)), box->Label1->size());
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        memory = ServerScreen();
        box->SetModalResult(platform::mrOk);
      }
  });
  ShowMsg("Capture me: MMMMMMMMMMMMMMMM");
  platform::SetModalHook(driver);
  ASSERT_FALSE(screen.isNull());
  screen.save(QString::fromStdString(uitest::TestOutputDir() + "/capture.png"));
  ASSERT_TRUE(f.geometry().intersects(label)) << "the box is not over the nesting window";
  ExpectText(screen, label, 50, "message box, captured");
  if (serverScreen) ExpectText(memory, label, 50, "message box, screen memory");

  // A menu popped up over the drawing area: its items' text is on the screen too.
  QMenu* menu = f.menus.at("File1");
  menu->popup(f.client->mapToGlobal(QPoint(400, 300)));
  Settle(800);
  const QRect popup = menu->geometry();
  const QImage withMenu = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QImage menuMemory = ServerScreen();
  withMenu.save(QString::fromStdString(uitest::TestOutputDir() + "/capture-menu.png"));
  menu->hide();
  ExpectText(withMenu, popup, 100, "menu, captured");
  if (serverScreen) ExpectText(menuMemory, popup, 100, "menu, screen memory");

  // A drop-down list opened over the drawing area.
  QComboBox list;
  list.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
  for (const char* item : {"Cloth 914 mm", "Cloth 1372 mm", "Cloth 1524 mm", "Mesh 1270 mm"})
    list.addItem(item);
  list.move(f.client->mapToGlobal(QPoint(600, 150)));
  list.resize(240, 28);
  list.show();
  Settle(300);
  list.showPopup();
  Settle(800);
  QWidget* dropDown = list.view()->window();
  ASSERT_TRUE(dropDown->isVisible());
  const QRect items(dropDown->mapToGlobal(QPoint(0, 0)), dropDown->size());
  ASSERT_TRUE(f.geometry().intersects(items));
  const QImage withList = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  const QImage listMemory = ServerScreen();
  list.hidePopup();
  ExpectText(withList, items, 100, "drop-down list, captured");
  if (serverScreen) ExpectText(listMemory, items, 100, "drop-down list, screen memory");
}

} // namespace
