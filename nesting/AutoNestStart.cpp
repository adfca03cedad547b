/*
 * Takes the nest off the nesting screen for an automatic run, puts the outcome back afterwards,
 * and draws the picture of the run. Image16Click checks the panels, makes a backup and detaches
 * the live list; AutoNestFinished is the other end, where the result and the backup are each
 * installed or disposed of. In between, the document's name, comment and status wait in
 * AutoNestSaved. The text and drawing functions work from their arguments and the preferences, and
 * serve the progress window.
 */
#include "nesting/AutoNestStart.h"

#include <cmath>

#include "core/FabricData.h"
#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "core/PrefNesting.h"
#include "core/Units.h"
#include "nesting/NestDocuments.h"
#include "nesting/NestUndo.h"
#include "nesting/PanelCommands.h"
#include "nesting/autonest/AutoCompact.h"
#include "nesting/korvidScreen.h"
#include "panels/Envelopes.h"
#include "panels/NestDraw.h"
#include "panels/NestList.h"
#include "panels/OverLap.h"
#include "panels/RWPanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Ui.h"

// The panels being nested, held here from the moment they leave the screen until they are
// installed or killed.
Panel2D* AutoNestList = nullptr;
// A copy taken before the run, for going back to the panels as they were.
Panel2D* AutoNestBackup = nullptr;
AutoNestSavedState AutoNestSaved;
// The largest 32-bit value stands for no overlap met, so CaptureOverlap does not take it for a new
// record.
int32_t AutoNestFirstOverlapEvaluation = 2147483647;
double AutoNestRunGap = 0;

namespace {

bool InchUnit(int unit) {
  return unit == 3 || unit == 4 || unit == 5;
}

int Ask(const std::string& text, bool withCancel) {
  platform::ScreenPoint m = platform::MousePos();
  return MessageBoxAt(text, withCancel, true, 0, m.y, m.x);
}

void RestoreSaved() {
  NestComment = AutoNestSaved.comment;
  NestFileName.set(AutoNestSaved.fileName);
  NestDocStatus = AutoNestSaved.status;
  Korvid.Caption = FileNameOnly(AutoNestSaved.fileName);
  KorvidControlsChanged();
}

void InvalidateWindow() {
  InvalidateShape1();
  InvalidateStatusBar();
  InvalidateRuler();
}

// "ACBUG.PLF" keeps the nest of the run that met an overlapping placement earliest so far.
void CaptureOverlap() {
  if (AutoNestFirstOverlapEvaluation >= AutoFirstOverlapRecord.get()) return;
  AutoFirstOverlapRecord.set(AutoNestFirstOverlapEvaluation);
  AutoFirstOverlapGap.set(AutoNestRunGap);
  std::string path = DataFolder() + "/ACBUG.PLF";
  if (RewriteFileChecked(path, false)) {
    WriteNestingFile(AutoNestList, NestComment);
    CloseBinFile();
    ReadWritePrefsFile(false);
  }
}

} // namespace

std::string AutoNestSmallGapUnit(int unit) {
  return InchUnit(unit) ? "0.04\"" : "1mm";
}

std::string AutoNestSmallGapQuestion(int unit) {
  std::string u = AutoNestSmallGapUnit(unit);
  return "With a gap of less than " + u +
         ", autonesting can run very slow.  Do you want to change it to " + u + "?";
}

// 0.04 inch is 0.04 * 25.4 = 1.016 mm. The values must match the texts of AutoNestSmallGapUnit and
// stay above the 0.999 limit in OkClick.
double AutoNestSmallGapValue(int unit) {
  return InchUnit(unit) ? 1.016 : 1.0;
}

// Rounds to the nearest second: 5970 hundredths become 6020 / 100 = 60, shown as 1:00. Minutes are
// not split into hours, so one hour reads 60:00.
std::string AutoNestTimeText(int64_t hundredths) {
  int64_t s = (hundredths + 50) / 100;
  std::string ss = std::to_string(s % 60);
  if (ss.size() < 2) ss = "0" + ss;
  return std::to_string(s / 60) + ":" + ss;
}

std::string AutoNestLengthText(double mm, int unit) {
  std::string text;
  if (unit == 0)
    LengthToStr(2, 3, 0, mm, text);
  else if (unit == 1)
    LengthToStr(2, 2, 0, mm, text);
  else if (InchUnit(unit))
    LengthToStr(5, 0, 0, mm, text);
  else
    LengthToStr(unit, 2, 0, mm, text);
  return text;
}

// The share of the strip that is covered: an area of 1500000 on a length of 1000 and a width of
// 2000 gives 75. Writing the test as !(length > 0) also turns away a NaN.
std::string AutoNestUseText(double totalArea, double length, double stripWidth) {
  if (!(length > 0)) return "";
  return RealToText(1, totalArea * 100 / (length * stripWidth)) + "%";
}

std::string AutoNestGapText() {
  double g = AutoUseOtherGap.get() ? AutoOtherGap.get() : PanelGap.get();
  return "gap = " + LengthToText(g, 0);
}

// Up to the count of genes, a return leaves the nest on the screen. Once the list is detached, the
// way out is either the progress window or the full restore at the end.
void Image16Click() {
  if (AutoCompactDiaVisible()) {
    AutoCompactDiaToFront();
    return;
  }
  if (!NestList) return;
  // Small panels stop the start only when the user keeps them; a nest without any goes on.
  double largestSmall = 0;
  if (FindSmallPanels(largestSmall) > 0 && !OfferSmallPanelRemoval()) return;
  int marked = 0;
  if (MarkNonOrdinaryPanels(marked) && marked > 0) {
    ShowMsg("There are " + std::to_string(marked) +
            " unclosed panel(s).  They have been highlighted in black.");
    InvalidateShape1();
    return;
  }
  if (CheckFabricWidth()) return;
  int genes = 0;
  for (Panel2D* p = NestList; p; p = p->next)
    ++genes;
  // The worker cannot nest more genes than its arrays hold; it would never finish.
  if (genes > 10000) {
    ShowMsg("There are " + std::to_string(genes) +
            " panels.  Automatic nesting can nest at most 10000.");
    return;
  }
  // Copied while NestList still holds the panels; the exchange below empties it.
  AutoNestBackup = CopyPanelList(NestList, false);
  AutoNestSaved.comment = NestComment;
  AutoNestSaved.fileName = NestFileName.get();
  AutoNestSaved.status = NestDocStatus;
  // Locals are enough for the view, since only a cancelled dialog puts it back. After a run the
  // view is fitted anew.
  ViewRec view = NestView;
  bool fit = NestFitMode;
  double squash = NestSquashFactor;
  AutoNestList = ExchangeNestList(nullptr);
  RefreshNestAfterLoad(true, false);
  Korvid.paintReady = 0;
  InvalidateShape1();
  ClearRulerArea();
  NestComment.clear();
  Korvid.Caption = "untitled";
  KorvidControlsChanged();
  UpdateNestStatusBar();
  bool pair = true;
  if (RunAutoCompactFront(pair)) {
    // Returns as soon as the run has started; AutoNestFinished does the rest when the window
    // closes.
    ShowAutoCompactDia(FileNameOnly(AutoNestSaved.fileName), pair);
    return;
  }
  KillPanelList(AutoNestBackup);
  ExchangeNestList(AutoNestList);
  AutoNestList = nullptr;
  RestoreSaved();
  NestView = view;
  NestFitMode = fit;
  NestSquashFactor = squash;
  Korvid.paintReady = 1;
  InvalidateWindow();
}

// L is 1 to keep the nested result and 0 when the window was closed without that choice. Answering
// No to the discard question turns 0 into 1.
void AutoNestFinished(int L) {
  Korvid.paintReady = 0;
  // Comes first because it writes AutoNestList to disk, and the answers below may dispose of that
  // list.
  CaptureOverlap();
  if (L == 0 && Ask("Are you sure you want to discard the changes made by autonesting?", false) ==
                    platform::mrNo)
    L = 1;
  if (L == 0) {
    KillPanelList(AutoNestList);
    // With nothing on the screen the backup returns without a question. It takes the place of
    // AutoNestList and L becomes 1, so the install below serves both the result and the backup.
    if (!NestList) {
      AutoNestList = AutoNestBackup;
      AutoNestBackup = nullptr;
      L = 1;
    } else if (Ask("revert to panels before autonesting started?", false) == platform::mrYes) {
      AutoNestList = AutoNestBackup;
      AutoNestBackup = nullptr;
      L = 1;
    } else {
      KillPanelList(AutoNestBackup);
    }
  } else {
    KillPanelList(AutoNestBackup);
  }
  // Tested afresh instead of in an else, because the branches above can change L.
  if (L == 1) {
    bool install = true;
    if (NestDocStatus.modified && NestList) {
      // The panels on screen leave only when they were saved or the user lets them go.
      std::string q =
          NestDocStatus.untitled
              ? std::string("First save to disk panels currently on the nesting screen?")
              : "First save to disk panels currently on the nesting screen (REPLACE): " +
                    FileNameOnly(NestFileName.get()) + "?";
      // Yes installs only if the save succeeds, No installs and drops the panels on screen, and
      // Cancel keeps them and disposes of the list that was to be installed.
      int a = Ask(q, true);
      if (a == platform::mrYes)
        install = NestDocStatus.untitled ? SaveNestAs() : SaveNest();
      else if (a == platform::mrCancel)
        install = false;
    }
    if (install) {
      // The exchange hands back the panels that were on screen, and those are killed. AutoNestList
      // is then cleared because the screen has its list now.
      Panel2D* shown = ExchangeNestList(AutoNestList);
      KillPanelList(shown);
      AutoNestList = nullptr;
      UpdateAllPanelEnvelopes();
      // Puts back the status from before the run, so SetNestModified has to come after it or its
      // mark could be lost.
      RestoreSaved();
      SetNestModified();
      NestBackupPending = true;
      RegroupSelectedPanels();
      KeepAllPanelsOnFabric();
      CheckPanelOverlaps();
    } else {
      KillPanelList(AutoNestList);
    }
  }
  // Reached on every outcome, also when nothing was installed, so the screen is brought up to date
  // either way.
  NestFitMode = true;
  FitNestView();
  CalcAllPanel2DPolyPoints();
  Korvid.paintReady = 1;
  InvalidateWindow();
  UpdateColourSwatch();
  ShowZoomOrSquashButton();
  UpdateNestStatusBar();
  PushNestUndo();
}

void InstallAutoNest() {
  KorvidEventHandlers.ImageClick[16] = Image16Click;
  KorvidEventHandlers.ImageMouseDown[16] = [] { PressToolPanel(16); };
  KorvidEventHandlers.ImageMouseUp[16] = [] { ReleaseToolPanel(16); };
}

AutoNestDrawScale AutoNestDrawTransform(const platform::ScreenRect& frame, double stripWidth,
                                        double spacing, double firstHistory) {
  AutoNestDrawScale t;
  t.originX = frame.left + 1;
  t.originY = frame.top + frame.Height() - 2;
  t.scaleY = (frame.Height() - 3) / (stripWidth + spacing);
  // The first length fixes the horizontal scale, so later lengths can be compared within one run.
  // Outside 0 to 99999 it is not used, and the vertical scale keeps the proportions.
  t.scaleX =
      firstHistory > 0 && firstHistory < 99999 ? (frame.Width() - 3) / firstHistory : t.scaleY;
  return t;
}

void DrawAutoNestPicture(platform::Canvas& c, const AutoNestPicture& pic,
                         const platform::ScreenRect& frame) {
  platform::ScreenRect inside{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
  c.SetBrushStyle(platform::BrushStyle::Solid);
  c.SetBrushColor(0xC8D0D4); // the scroll-bar colour
  c.FillRect(inside);
  // Without a result the background alone is drawn; history[0] is needed from here on.
  if (pic.history.empty()) return;
  AutoNestDrawScale t = AutoNestDrawTransform(frame, pic.stripWidth, pic.spacing, pic.history[0]);
  auto sx = [&](double x) { return static_cast<int>(std::lround(x * t.scaleX + t.originX)); };
  auto sy = [&](double y) { return static_cast<int>(std::lround(t.originY - y * t.scaleY)); };
  c.SetClipRect(inside);
  for (const AutoNestPicture::Outline& o : pic.outlines) {
    c.SetPenColor(o.colour);
    c.SetPenStyle(o.dotted ? platform::PenStyle::Dot : platform::PenStyle::Solid);
    std::vector<platform::ScreenPoint> pts;
    for (const Point2D& p : o.pts)
      pts.push_back({sx(p.x), sy(p.y)});
    if (pts.size() > 1) c.Polyline(pts.data(), static_cast<int>(pts.size()));
  }
  c.SetPenStyle(platform::PenStyle::Solid);
  for (const AutoNestPicture::Label& l : pic.labels) {
    int w = c.TextWidth(l.text);
    // Names of 50 pixels or more are left out; the others are centred on their point.
    if (w >= 50) continue;
    c.SetFontColor(l.white ? 0xFFFFFF : 0);
    c.TextOut(sx(l.at.x) - w / 2, sy(l.at.y) - 6, l.text);
  }
  for (size_t i = 0; i < pic.history.size(); ++i) {
    // The last length has its own colour and is drawn after the earlier ones, so it stays visible
    // where they coincide.
    c.SetPenColor(i + 1 == pic.history.size() ? 0x0000FF : 0xE0E0E0);
    c.MoveTo(sx(pic.history[i]), frame.top + 1);
    c.LineTo(sx(pic.history[i]), frame.bottom - 1);
  }
  for (const FrameLine& f : pic.frames) {
    c.SetPenColor(f.colour);
    c.MoveTo(sx(static_cast<double>(f.x)), frame.top + 1);
    c.LineTo(sx(static_cast<double>(f.x)), frame.bottom - 1);
  }
  // The clip was for this picture alone; trace shapes may be drawn on the same canvas next.
  c.ClearClip();
  c.SetPenColor(0);
}
