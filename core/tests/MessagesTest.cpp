/*
 * Opens the program's message, diagnostic and input boxes with no user present and checks their
 * layout, position and results. A test first queues an answer with uitest, because the call that
 * opens the box returns only once the box is closed. The queued handler runs while the form is
 * open, inspects its widgets and then closes it, and the test goes on to compare the returned
 * value and the driver's log of shown boxes. Placement and number reading are also checked
 * directly, as tables of cases. Settings bytes, diagnostic globals and reused dialog objects
 * outlive a single call, so the fixture puts the settings and diagnostics back and some tests
 * check what a reused dialog carries over.
 */
#include <gtest/gtest.h>

#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/MessagesForms.h"
#include "core/Parallel.h"
#include "core/PrefDisplay.h"
#include "core/PrefMachine.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FormControls.h"

using namespace platform;

namespace {

// The cast to a reference throws std::bad_cast when another kind of form comes up, so a handler
// can't go on with the wrong box.
TmyMessD& Box(Form& f) {
  return dynamic_cast<TmyMessD&>(f);
}

// The result is relative to the form, so a caller adds form.pos() to get a screen point. Halves
// are cut to whole pixels: a width of 75 gives 37.
QPoint CentreOf(const QWidget* w, const QWidget* form) {
  return w->mapTo(form, QPoint(w->width() / 2, w->height() / 2));
}

// Restores the settings bytes and the diagnostics state a test changes.
class MessagesTest : public ::testing::Test {
protected:
  // The old bytes are read before anything is set, so that TearDown can put back exactly what was
  // there.
  void SetUp() override {
    machineType = MachineType.get();
    zHome = ZHomeAcrossTable.get();
    centreAll = CentreAllWindows.get();
    // A nonzero value would centre each dialog whatever mode and point it is given, and the
    // position checks below would fail.
    CentreAllWindows.set(0);
  }
  void TearDown() override {
    MachineType.set(machineType);
    ZHomeAcrossTable.set(zHome);
    CentreAllWindows.set(centreAll);
    DialogFont = platform::FontSpec();
    // Diagnostics are off between tests. A test that expects a DebugWarn box has to turn them on
    // itself.
    SetDebugOn(false);
    DebugEventCounter = 0;
    DebugStopCount = 0;
    for (bool& b : DebugOptions)
      b = false;
  }
  uint8_t machineType = 0, zHome = 0, centreAll = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------
// The message box

TEST_F(MessagesTest, ShowMsgOfOneWordIs180WideWithOneOkButtonBesideTheMouse) {
  int width = 0;
  // Both start as true, so the checks for hidden buttons can't pass if the handler never ran.
  bool yesShown = true, noShown = true;
  std::string caption;
  QPoint okCentre;
  uitest::Answer([&](Form& f) {
    TmyMessD& box = Box(f);
    width = box.width();
    yesShown = box.yes->isVisible();
    noShown = box.no->isVisible();
    caption = box.cancel->text().toStdString();
    // Taken while the box is open, as form position plus button centre, which gives the screen
    // point to compare with the mouse.
    okCentre = box.pos() + CentreOf(box.cancel, &box);
    EXPECT_EQ(box.cancel, box.focusWidget());
    box.cancel->click();
  });
  ShowMsg("Hello");
  EXPECT_EQ(180, width);
  EXPECT_FALSE(yesShown);
  EXPECT_FALSE(noShown);
  EXPECT_EQ("Ok", caption);
  // The single button is captioned Ok, so mode 6 puts it 25 pixels left of the mouse.
  EXPECT_EQ(QPoint(775, 500), okCentre);
  ASSERT_EQ(1u, uitest::Shown().size());
  EXPECT_EQ("TmyMessD", uitest::Shown()[0].className);
  EXPECT_EQ("information", uitest::Shown()[0].caption);
  EXPECT_EQ("Hello", uitest::Shown()[0].text);
  // The only button is the box's cancel button with the caption Ok, so the result is mrCancel and
  // not mrOk.
  EXPECT_EQ(mrCancel, uitest::Shown()[0].result);
}

TEST_F(MessagesTest, AVeryLongMessageTakesHalfTheWorkAreaWrapped) {
  std::string text;
  // The sentence has 27 characters, so the text comes to 1620, far too much for one line of an 800
  // pixel box.
  for (int i = 0; i < 60; ++i)
    text += "The quick brown fox jumps. ";
  uitest::Answer([&](Form& f) {
    TmyMessD& box = Box(f);
    EXPECT_EQ(800, box.width());
    int lineHeight = box.Label1->fontMetrics().height();
    // A label taller than three lines shows that the text was really wrapped and not cut off at
    // the right edge.
    EXPECT_GT(box.Label1->height(), 3 * lineHeight);
    // The form's height follows the wrapped label, with 100 pixels left over for the buttons and
    // margins.
    EXPECT_EQ(box.Label1->height() + 100, box.height());
    EXPECT_LE(box.Label1->x() + box.Label1->width(), box.width());
    // Beyond 400 pixels Yes and No would be as wide as Cancel; the Ok box shows neither.
    EXPECT_FALSE(box.yes->isVisible());
    box.cancel->click();
  });
  EXPECT_EQ(mrCancel, MessageBoxAt(text, false, false, 7, 500, 800));
}

TEST_F(MessagesTest, TheFourButtonLayouts) {
  const std::string shortText = "Save?";
  std::string longText(90, 'w');
  // Each row gives the two flags and the text, then the buttons that must be visible, the caption
  // of the cancel button and the widths. minWidth is only a lower bound, as the font may make the
  // box wider. The 90 letter text has to push it past 400 pixels, hence 401, and there Yes and No
  // take the width of Cancel.
  struct Case {
    bool withCancel, withNo;
    const std::string* text;
    bool yes, no, cancel;
    const char* cancelCaption;
    int minWidth;
    int yesNoWidth; // 0: the Cancel button's width
  } cases[] = {
      {true, true, &shortText, true, true, true, "Cancel", 286, 70},
      {true, false, &shortText, true, false, true, "Cancel", 286, 70},
      {false, true, &shortText, true, true, false, "Ok", 180, 70},
      {false, false, &shortText, false, false, true, "Ok", 180, 70},
      {true, true, &longText, true, true, true, "Cancel", 401, 0},
  };
  for (const Case& c : cases) {
    // The loop runs the same checks for each row, so a failure is labelled with its flags and text
    // length, such as 11 5 for both flags and the short text.
    SCOPED_TRACE(testing::Message() << c.withCancel << c.withNo << " " << c.text->size());
    uitest::Answer([&](Form& f) {
      TmyMessD& box = Box(f);
      EXPECT_EQ(c.yes, box.yes->isVisible());
      EXPECT_EQ(c.no, box.no->isVisible());
      EXPECT_EQ(c.cancel, box.cancel->isVisible());
      EXPECT_EQ(c.cancelCaption, box.cancel->text().toStdString());
      EXPECT_GE(box.width(), c.minWidth);
      int yesNoWidth = c.yesNoWidth ? c.yesNoWidth : box.cancel->width();
      if (c.yes) {
        EXPECT_EQ(yesNoWidth, box.yes->width());
      }
      if (c.no) {
        EXPECT_EQ(yesNoWidth, box.no->width());
      }
      if (c.withNo && c.withCancel) {
        // With three buttons No sits 10 pixels left of the middle. In a box 286 wide with No 70
        // wide, x is 143 - 35 - 10 = 98.
        EXPECT_EQ(box.width() / 2 - box.no->width() / 2 - 10, box.no->x());
      } else if (c.withNo) {
        EXPECT_EQ(box.cancel->x(), box.no->x()); // No stands where Cancel would
      }
      // Visible buttons never overlap.
      std::vector<QRect> shown;
      for (QPushButton* b : {box.yes, box.no, box.cancel})
        if (b->isVisible()) shown.push_back(b->geometry());
      // Starting j at i + 1 compares each pair once and never a button with itself.
      for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
          EXPECT_FALSE(shown[i].intersects(shown[j]));
      // Yes takes the focus where it is offered, otherwise the cancel button does.
      QWidget* focus = c.yes ? static_cast<QWidget*>(box.yes) : box.cancel;
      EXPECT_EQ(focus, box.focusWidget());
      // Set directly and not by a click, because the layout with No but no Cancel has its cancel
      // button hidden.
      f.SetModalResult(mrCancel);
    });
    MessageBoxAt(*c.text, c.withCancel, c.withNo, 7, 500, 800);
  }
}

TEST_F(MessagesTest, KeysAnswerTheBox) {
  struct Case {
    int key;
    const char* text;
    int expected;
  } cases[] = {{Qt::Key_N, "n", mrNo},
               {Qt::Key_N, "N", mrNo},
               {Qt::Key_Y, "y", mrYes},
               {Qt::Key_Y, "Y", mrYes},
               {Qt::Key_Escape, "", mrCancel}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The key goes to the Yes button, not to the form, so this also shows that the box reacts to
    // keys while one of its buttons is the target.
    uitest::Answer([&](Form& f) { uitest::PressKey(Box(f).yes, c.key, c.text); });
    EXPECT_EQ(c.expected, MessageBoxAt("Replace the file?", true, true, 7, 500, 800));
  }
}

TEST_F(MessagesTest, KeysOfButtonsNotOfferedDoNothing) {
  // Yes/Cancel: N must not come back as No. Yes/No: Escape must not come back as Cancel.
  uitest::Answer([](Form& f) {
    uitest::PressKey(&f, Qt::Key_N, "n");
    // mrNone means the box is still open, so the handler has to close it by a button that is
    // offered.
    EXPECT_EQ(mrNone, f.ModalResult());
    Box(f).cancel->click();
  });
  EXPECT_EQ(mrCancel, MessageBoxAt("Go on?", true, false, 7, 500, 800));
  uitest::Answer([](Form& f) {
    uitest::PressKey(&f, Qt::Key_Escape);
    EXPECT_EQ(mrNone, f.ModalResult());
    // Pressed after the ignored Escape, N both closes the box and shows that it still listens to
    // keys.
    uitest::PressKey(&f, Qt::Key_N, "n");
  });
  EXPECT_EQ(mrNo, MessageBoxAt("Keep it?", false, true, 7, 500, 800));
}

TEST_F(MessagesTest, ShowMsgPlacesTheBoxAfreshWhileMessageBoxAtKeepsItsPlace) {
  std::vector<QPoint> at;
  auto record = [&](Form& f) {
    at.push_back(f.pos());
    f.SetModalResult(mrCancel);
  };
  uitest::Answer(record);
  ShowMsg("First");
  uitest::Answer(record);
  // This asks for another point than the first box had, yet the form still counts as placed and
  // must stay where it was.
  MessageBoxAt("Second", false, false, 6, 100, 300);
  // The mouse has to move first, or a fresh placement would land on the old spot and the last
  // check could not tell the two apart.
  SetMousePosForTest({300, 200});
  uitest::Answer(record);
  ShowMsg("Third");
  // An ASSERT, because the lines below index the vector and must not run if a box failed to
  // appear.
  ASSERT_EQ(3u, at.size());
  EXPECT_EQ(at[0], at[1]);
  EXPECT_NE(at[0], at[2]);
}

TEST_F(MessagesTest, AMessageDuringAMessageGetsABoxOfItsOwn) {
  uitest::Answer([](Form& outer) {
    // Queued from within the outer handler, since the ShowMsg on the next line blocks until the
    // inner box is answered.
    uitest::AnswerMessage("inner");
    ShowMsg("inner");
    // If both messages shared one form, the inner text would have replaced this one.
    EXPECT_EQ("outer", outer.MessageText());
    outer.SetModalResult(mrCancel);
  });
  ShowMsg("outer");
  // The inner box closes first but is listed second: the log follows the order of showing, not of
  // closing.
  EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), uitest::ShownMessages());
}

TEST_F(MessagesTest, InformationBoxAnswersOkOrCancel) {
  uitest::Answer([](Form& f) {
    EXPECT_EQ("Disk full", f.MessageText());
    EXPECT_FALSE(f.ClickButtonWithResult(mrCancel)); // no Cancel button without withCancel
    EXPECT_TRUE(f.ClickButtonWithResult(mrOk));
  });
  EXPECT_EQ(mrOk, InformationBox("Disk full"));
  // The text given here needs to match only part of the message, which reads Overwrite it?
  uitest::AnswerMessage("Overwrite", mrCancel);
  EXPECT_EQ(mrCancel, InformationBox("Overwrite it?", true));
}

TEST_F(MessagesTest, AnUnseenHookAnswersEveryBoxWithItsText) {
  SetDebugOn(true);
  DebugStopCount = 3;
  std::vector<std::string> texts;
  int answer = mrYes;
  // SetModalHook hands back the hook it replaces, here the test driver's own. It is kept and put
  // back below, because later tests depend on it.
  ModalHook driver = SetModalHook(
      [&](Form& f) {
        texts.push_back(f.MessageText());
        return answer;
      },
      true);
  EXPECT_TRUE(ModalHookUnseen());
  EXPECT_EQ(mrYes, MessageBoxAt("Save it?", true, true, 6, 0, 0));
  answer = mrNo;
  EXPECT_EQ(mrNo, MessageBoxAt("Save it?", true, true, 6, 0, 0));
  answer = mrOk;
  EXPECT_EQ(mrOk, InformationBox("Disk full", true));
  answer = mrNo;
  // No is not a result of this box, so a hook that answers mrNo gets mrCancel back to the caller.
  EXPECT_EQ(mrCancel, InformationBox("Disk full", true));
  // Nothing was typed into the diagnostic box, so an OK keeps the count.
  answer = mrOk;
  // The event counter is 0, so the box comes up in spite of the stop count of 3.
  DebugWarn("check");
  ShowMsg("done");
  SetModalHook(std::move(driver));
  EXPECT_FALSE(ModalHookUnseen());
  EXPECT_EQ(3, DebugStopCount);
  EXPECT_EQ(
      (std::vector<std::string>{"Save it?", "Save it?", "Disk full", "Disk full", "check", "done"}),
      texts);
}

// ---------------------------------------------------------------------------------------
// Placement

TEST(PlaceRect, ModesFivePixelRuleAndWorkAreaClamp) {
  const ScreenRect screen{0, 0, 1600, 1000};
  // left and top are where the form is now, x and y the point to place it by. For mode 7, a 200 by
  // 100 form at 800, 500 goes to 800 - 100 = 700 and 500 - 50 = 450. For mode 6 with its OK centre
  // at 60, 80 it goes to 800 - 25 - 60 = 715 and 500 - 80 = 420.
  struct Case {
    const char* what;
    int left, top, w, h;
    // When false, the ok point is ignored even if it is filled in, and mode 6 gives the same
    // result as mode 5.
    bool hasOk;
    ScreenPoint ok;
    int x, y, mode;
    // Not always at the origin: the area from 100, 50 to 1700, 1050 has its centre at 900, 550,
    // which puts a 200 by 100 form at 800, 500.
    ScreenRect area;
    // The five pixel rule compares the current edge with the unclamped target, and the clamp comes
    // after it. In the row kept 5 inside left, the target is 10 - 200 = -190, so the form moves
    // and is then held at 5. Testing the clamped 5 against the current 0 would have left it at 0.
    // A form wider than the area less 10 is centred instead: (1600 - 1595) / 2 gives 2.
    int expLeft, expTop;
  } cases[] = {
      {"0 right of the point", 0, 0, 200, 100, false, {}, 800, 500, 0, screen, 800, 450},
      {"1 centred above", 0, 0, 200, 100, false, {}, 800, 500, 1, screen, 700, 400},
      {"2 centred below", 0, 0, 200, 100, false, {}, 800, 500, 2, screen, 700, 500},
      {"3 left, top at point", 0, 0, 200, 100, false, {}, 800, 500, 3, screen, 600, 500},
      {"4 left, centred", 0, 0, 200, 100, false, {}, 800, 500, 4, screen, 600, 450},
      {"5 above and left", 0, 0, 200, 100, false, {}, 800, 500, 5, screen, 600, 400},
      {"6 OK 25 left of point", 0, 0, 200, 100, true, {60, 80}, 800, 500, 6, screen, 715, 420},
      {"6 without OK is 5", 0, 0, 200, 100, false, {60, 80}, 800, 500, 6, screen, 600, 400},
      {"7 centred on point", 0, 0, 200, 100, false, {}, 800, 500, 7, screen, 700, 450},
      {"7 halves toward zero", 0, 0, 201, 101, false, {}, 800, 500, 7, screen, 700, 450},
      {"8 work area centre", 0, 0, 200, 100, false, {}, 100, 100, 8, screen, 700, 450},
      {"9 as 8", 0, 0, 200, 100, false, {}, 100, 100, 9, screen, 700, 450},
      {"-1 as 8", 0, 0, 200, 100, false, {}, 100, 100, -1, screen, 700, 450},
      {"8 offset area", 0, 0, 200, 100, false, {}, 0, 0, 8, {100, 50, 1700, 1050}, 800, 500},
      {"moves of 5 are left out", 703, 455, 200, 100, false, {}, 800, 500, 7, screen, 703, 455},
      {"moves of 6 are made", 694, 456, 200, 100, false, {}, 800, 500, 7, screen, 700, 450},
      {"each edge on its own", 705, 444, 200, 100, false, {}, 800, 500, 7, screen, 705, 450},
      {"kept 5 inside right/top", 0, 0, 200, 100, false, {}, 1500, 20, 0, screen, 1395, 5},
      {"kept 5 inside left", 0, 0, 200, 100, false, {}, 10, 990, 5, screen, 5, 890},
      {"kept 5 inside bottom", 0, 0, 200, 100, false, {}, 800, 990, 2, screen, 700, 895},
      {"area - 10 wide still clamped", 0, 0, 1590, 100, false, {}, 900, 500, 7, screen, 5, 450},
      {"wider than area - 10 centred", 0, 0, 1595, 100, false, {}, 900, 500, 7, screen, 2, 450},
      {"larger than the area", 0, 0, 2000, 1200, false, {}, 10, 10, 0, screen, -200, -100},
  };
  for (const Case& c : cases) {
    Placement p = PlaceRect(c.left, c.top, c.w, c.h, c.hasOk, c.ok, c.x, c.y, c.mode, c.area);
    EXPECT_EQ(c.expLeft, p.left) << c.what;
    EXPECT_EQ(c.expTop, p.top) << c.what;
  }
}

TEST_F(MessagesTest, AFormIsPlacedOnceUntilItsMarkIsCleared) {
  Form form;
  form.resize(200, 100);
  PlaceDialog(form, 800, 500, 7);
  EXPECT_EQ(QPoint(700, 450), form.pos());
  EXPECT_EQ(1, form.placed);
  // The mark is set, so the new point is ignored. Once it is cleared below, the same call gives
  // 300 - 100 = 200 and 300 - 50 = 250.
  PlaceDialog(form, 300, 300, 7);
  EXPECT_EQ(QPoint(700, 450), form.pos());
  form.placed = 0;
  PlaceDialog(form, 300, 300, 7);
  EXPECT_EQ(QPoint(200, 250), form.pos());

  // Mode 6 finds the first button captioned OK in any case.
  Form withOk;
  withOk.resize(300, 120);
  withOk.AddButton("Cancel", mrCancel)->setGeometry(10, 80, 75, 25);
  withOk.AddButton("ok", mrOk)->setGeometry(100, 80, 75, 25);
  withOk.AddButton("OK", mrOk)->setGeometry(200, 80, 75, 25);
  PlaceDialog(withOk, 800, 500, 6);
  // The button captioned ok is the first match, with its centre at 100 + 37 = 137 and 80 + 12 =
  // 92. Taking the later OK button would give 237.
  EXPECT_EQ(QPoint(800 - 25 - 137, 500 - 92), withOk.pos());

  // With this byte set, mode 0 and the point 100, 100 no longer count and the form goes to the
  // centre of the 1600 by 1000 area.
  CentreAllWindows.set(1);
  form.placed = 0;
  PlaceDialog(form, 100, 100, 0);
  EXPECT_EQ(QPoint(700, 450), form.pos());
}

// ---------------------------------------------------------------------------------------
// Diagnostics

TEST_F(MessagesTest, DebugWarnShowsValuesOnlyWithDiagnosticsOn) {
  // No answer is queued here, as these calls must return without opening a box.
  DebugWarn2("x", 1, 2);
  DebugWarn("plain");
  EXPECT_TRUE(uitest::Shown().empty());

  SetDebugOn(true);
  uitest::AnswerCancel();
  DebugWarn2("x", 1, 2);
  uitest::AnswerCancel();
  DebugWarn5("v", 0.5, -3, 0, 1e6, 0.25);
  // Values are written with ten decimals and two spaces before each, and large ones without an
  // exponent: 1e6 becomes 1000000.0000000000.
  EXPECT_EQ((std::vector<std::string>{"x  1.0000000000  2.0000000000",
                                      "v  0.5000000000  -3.0000000000  0.0000000000  "
                                      "1000000.0000000000  0.2500000000"}),
            uitest::ShownMessages());
}

TEST_F(MessagesTest, TheStopCountSkipsBoxesUntilItIsReached) {
  SetDebugOn(true);
  DebugStopCount = 10;
  // With a stop count of 10, counters 1 to 9 are skipped. Zero and negative counters show the box
  // regardless, as do 10 and above.
  struct Case {
    int64_t counter;
    bool shown;
  } cases[] = {{0, true}, {-4, true}, {1, false}, {9, false}, {10, true}, {11, true}};
  for (const Case& c : cases) {
    // Clears the log of the previous row, so that the size checked below counts this row's box
    // only.
    uitest::ResetModalDriver();
    DebugEventCounter = c.counter;
    if (c.shown) uitest::AnswerCancel();
    DebugWarn("event");
    EXPECT_EQ(c.shown ? 1u : 0u, uitest::Shown().size()) << c.counter;
    if (c.shown && !uitest::Shown().empty()) {
      // The box carries the event counter as its caption, which tells a maintainer what stop count
      // to enter to get back to this event.
      EXPECT_EQ(std::to_string(c.counter), uitest::Shown()[0].caption);
    }
  }
}

TEST_F(MessagesTest, TheDiagnosticBoxReadsBackStopCountAndFlagsOnOk) {
  SetDebugOn(true);
  DebugStopCount = 3;
  DebugOptions[0] = true;
  uitest::Answer([](Form& f) {
    auto& box = dynamic_cast<TDisplayKIVWarn&>(f);
    EXPECT_EQ("3", box.Edit1->text().toStdString());
    EXPECT_EQ(box.Edit1, box.focusWidget());
    // The whole text is selected, so typing replaces the old count.
    EXPECT_EQ(box.Edit1->text(), box.Edit1->selectedText());
    EXPECT_TRUE(box.CheckBoxes[0]->isChecked());
    EXPECT_GE(box.width(), 350);
    // The blanks around the number are deliberate: they must be dropped when the field is read.
    box.Edit1->setText(" 42 ");
    box.CheckBoxes[0]->setChecked(false);
    box.CheckBoxes[1]->setChecked(true);
    box.CheckBoxes[5]->setChecked(true);
    box.OK->click();
  });
  DebugWarn("check");
  EXPECT_EQ(42, DebugStopCount);
  // Flag 0 was cleared and flags 1 and 5 were set, so this covers both directions of the read
  // back.
  EXPECT_EQ((std::vector<bool>{false, true, false, false, false, true}),
            std::vector<bool>(DebugOptions, DebugOptions + 6));

  // Cancel reads nothing back.
  uitest::Answer([](Form& f) {
    auto& box = dynamic_cast<TDisplayKIVWarn&>(f);
    box.Edit1->setText("7");
    box.CheckBoxes[2]->setChecked(true);
    box.Cancel->click();
  });
  DebugWarn("check");
  EXPECT_EQ(42, DebugStopCount);
  EXPECT_FALSE(DebugOptions[2]);

  // A count that is no whole number is reported; the old one stays and the caller goes on.
  uitest::Answer([](Form& f) {
    dynamic_cast<TDisplayKIVWarn&>(f).Edit1->setText("4.5");
    f.ClickButtonWithResult(mrOk);
  });
  // Answers are used in order: the handler above serves the diagnostic box, this one the error
  // message that its OK brings up.
  uitest::AnswerMessage("'4.5' is not a valid whole number");
  DebugWarn("check");
  EXPECT_EQ(42, DebugStopCount);
}

TEST(ReadWholeNumber, AcceptsWholeNumbersOnly) {
  // v starts at 99, and rows that fail expect 99 again, so a refused text must leave the caller's
  // variable alone. 2147483647 is the largest int32_t, and one more is refused instead of wrapping
  // round.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"12", true, 12},          {"  -3 ", true, -3},
               {"+4", true, 4},           {"2147483647", true, 2147483647},
               {"", false, 99},           {"  ", false, 99},
               {"-", false, 99},          {"1.5", false, 99},
               {"1 2", false, 99},        {"abc", false, 99},
               {"2147483648", false, 99}, {"0x10", false, 99}};
  for (const Case& c : cases) {
    int32_t v = 99;
    EXPECT_EQ(c.ok, ReadWholeNumber(c.text, v)) << c.text;
    EXPECT_EQ(c.value, v) << c.text;
  }
}

// ---------------------------------------------------------------------------------------
// Asking for a text

TEST_F(MessagesTest, AskStringReturnsTheTextOnOkAndFalseOnCancel) {
  std::string value = "old name";
  uitest::Answer([](Form& f) {
    auto& d = dynamic_cast<TGetString&>(f);
    EXPECT_EQ("old name", d.Edit1->selectedText().toStdString());
    EXPECT_FALSE(d.Help->isVisible());
    int letter = d.fontMetrics().horizontalAdvance(QLatin1Char('a'));
    // The field is sized for the 30 letters passed to AskString, measured by the width of an a,
    // plus 2 pixels.
    EXPECT_EQ(30 * letter + 2, d.Edit1->width());
    EXPECT_EQ(d.Label1->x() + d.Label1->width() + 10, d.Edit1->x());
    EXPECT_GE(d.width(), 350);
    EXPECT_GE(d.width(), d.Edit1->x() + d.Edit1->width());
    d.Edit1->setText("new name");
    d.OK->click();
  });
  EXPECT_TRUE(AskString("Name", 30, "", value));
  EXPECT_EQ("new name", value);

  uitest::Answer([](Form& f) {
    auto& d = dynamic_cast<TGetString&>(f);
    ASSERT_TRUE(d.Help->isVisible());
    // The help text opens as a box of its own inside the click, so its answer has to be waiting
    // beforehand.
    uitest::AnswerMessage("Type the sail's name", mrOk);
    d.Help->click();
    EXPECT_EQ(mrNone, f.ModalResult()); // help leaves the dialog open
    d.Edit1->setText("discarded");
    d.Cancel->click();
  });
  EXPECT_FALSE(AskString("Name", 30, "Type the sail's name", value));
  // The field held discarded when Cancel was clicked, so the caller's string must be left as the
  // first call set it.
  EXPECT_EQ("new name", value);
}

// ---------------------------------------------------------------------------------------
// Asking for a number

namespace {
TGetReal& Real(Form& f) {
  return dynamic_cast<TGetReal&>(f);
}

using testsupport::Type;
} // namespace

TEST_F(MessagesTest, AskRealClosesWithCancelAfterItsTimeOutAndRestoresTheIdleHandler) {
  int previousRuns = 0;
  // Stands for a handler the program had installed before the dialog. It must neither run while
  // the dialog is open nor be lost afterwards.
  SetIdleHandler([&](bool& done) {
    ++previousRuns;
    done = true;
  });
  double value = 5;
  uitest::Answer([](Form& f) {
    uitest::RunIdleUntilClosed(f, 9, 100); // 9 s of the 10
    EXPECT_EQ(mrNone, f.ModalResult());
    // Three more seconds would make 12, so the limit of 10 is passed and the dialog closes itself.
    uitest::RunIdleUntilClosed(f, 3, 100);
    EXPECT_EQ(mrCancel, f.ModalResult());
  });
  EXPECT_FALSE(AskReal("Length", "", 10, value, 0, 100, 8));
  EXPECT_EQ(5, value);
  EXPECT_EQ(0, previousRuns);
  bool done = false;
  // Running the handler by hand raises previousRuns to 1, which proves the old handler is back in
  // place.
  EXPECT_TRUE(RunIdleHandler(done));
  EXPECT_EQ(1, previousRuns);
}

TEST_F(MessagesTest, AskRealWithoutTimeOutWaits) {
  double value = 5;
  uitest::Answer([](Form& f) {
    // A time-out of 0 means no limit, so the dialog must still be open after this long wait.
    uitest::RunIdleUntilClosed(f, 100, 1000); // 1000 s
    EXPECT_EQ(mrNone, f.ModalResult());
    Real(f).Cancel->click();
  });
  SetIdleHandler([](bool& done) { done = true; });
  EXPECT_FALSE(AskReal("Length", "", 0, value, 0, 100, 8));
}

TEST_F(MessagesTest, AskRealRefusesOutOfRangeAndNeedsASecondOkAfterAChange) {
  double value = 5;
  uitest::Answer([](Form& f) {
    TGetReal& d = Real(f);
    EXPECT_EQ("5", d.Edit1->text().toStdString());
    EXPECT_FALSE(d.HelpButton->isVisible());
    Type(d.Edit1, "150");
    // The range message comes up from within the OK click, and the dialog stays open afterwards
    // for another try.
    uitest::AnswerMessage("150 outside range 0 to 100", mrOk);
    d.OK->click();
    EXPECT_EQ(mrNone, f.ModalResult());
    Type(d.Edit1, "50");
    // click() does not move the focus, so the field has not been left and the typed 50 is still
    // unread at this point.
    d.OK->click(); // reads the change and shows it
    EXPECT_EQ(mrNone, f.ModalResult());
    d.OK->click();
  });
  EXPECT_TRUE(AskReal("Length", "", 0, value, 0, 100, 8));
  EXPECT_EQ(50, value);
}

TEST_F(MessagesTest, LeavingTheFieldReadsItBackSoOneOkCloses) {
  double value = 5;
  uitest::Answer([](Form& f) {
    TGetReal& d = Real(f);
    Type(d.Edit1, "7");
    d.OK->setFocus(Qt::MouseFocusReason); // the press on OK takes the focus first
    EXPECT_EQ("7", d.Edit1->text().toStdString());
    // Qt clears this flag when a program sets the text, so false here means the value was read and
    // written back on leaving the field.
    EXPECT_FALSE(d.Edit1->isModified());
    d.OK->click();
  });
  EXPECT_TRUE(AskReal("Length", "", 0, value, 0, 100, 8));
  EXPECT_EQ(7, value);
}

TEST_F(MessagesTest, AskRealGrowsForAWidePromptAndRestoresItsWidth) {
  std::string prompt(60, 'W');
  double value = 1;
  // Starting values that can't pass: if the handler never ran, excess would stay 0 and the ASSERT
  // below would stop the test.
  int grownBy = -1, excess = 0;
  uitest::Answer([&](Form& f) {
    TGetReal& d = Real(f);
    ASSERT_TRUE(d.HelpButton->isVisible());
    uitest::AnswerMessage("Distance from the home switch", mrOk);
    d.HelpButton->click();
    EXPECT_EQ(mrNone, f.ModalResult());
    // The label has room for 130 pixels at the base width, and the form grows by what the prompt
    // needs beyond that. A prompt 400 pixels wide would add 270.
    excess = d.Label1->fontMetrics().horizontalAdvance(QString::fromStdString(prompt)) - 130;
    grownBy = d.width() - TGetReal::BaseWidth;
    EXPECT_GE(d.Edit1->x(), d.Label1->x() + d.Label1->width());
    // One click is enough, because the value was not changed.
    d.OK->click();
  });
  EXPECT_TRUE(AskReal(prompt, "Distance from the home switch", 0, value, 0, 100, 8));
  ASSERT_GT(excess, 0);
  EXPECT_EQ(excess, grownBy);
  // GetReal() gives the dialog that is used again for the next question, so growth left behind
  // would add up from call to call.
  EXPECT_EQ(TGetReal::BaseWidth, GetReal().width());
}

TEST_F(MessagesTest, ZHomeOffsetOfMachineType17AsksDownOrAcrossTheTable) {
  MachineType.set(17);
  ZHomeAcrossTable.set(1);
  double value = 2;
  uitest::Answer([](Form& f) {
    TGetReal& d = Real(f);
    EXPECT_TRUE(d.RadioGroup1->isVisible());
    EXPECT_EQ("down table", d.RadioItems[0]->text().toStdString());
    EXPECT_EQ("across table", d.RadioItems[1]->text().toStdString());
    EXPECT_TRUE(d.RadioItems[1]->isChecked());
    // The item's index is the stored byte: 0 for down table, 1 for across table. It is written
    // only on OK.
    d.RadioItems[0]->setChecked(true);
    d.OK->click();
  });
  EXPECT_TRUE(AskReal("Z-home offset", "", 0, value, 0, 100, 8));
  EXPECT_EQ(0, ZHomeAcrossTable.get());

  // Cancel stores nothing; another machine or prompt shows no choice.
  uitest::Answer([](Form& f) {
    Real(f).RadioItems[1]->setChecked(true);
    Real(f).Cancel->click();
  });
  EXPECT_FALSE(AskReal("Z-home offset", "", 0, value, 0, 100, 8));
  EXPECT_EQ(0, ZHomeAcrossTable.get());
  // Each row breaks one of the two conditions, the machine type or the prompt, and either is
  // enough to hide the choice.
  struct Case {
    int machine;
    const char* prompt;
  } hidden[] = {{16, "Z-home offset"}, {17, "Z offset"}};
  for (const Case& c : hidden) {
    MachineType.set(c.machine);
    uitest::Answer([](Form& f) {
      EXPECT_FALSE(Real(f).RadioGroup1->isVisible());
      // Checked although hidden, so that OK would store a 1 if the dialog read the buttons without
      // regard to their visibility.
      Real(f).RadioItems[1]->setChecked(true);
      Real(f).OK->click();
    });
    EXPECT_TRUE(AskReal(c.prompt, "", 0, value, 0, 100, 8));
    EXPECT_EQ(0, ZHomeAcrossTable.get());
  }
}

TEST(MessageBox, CrLineBreaksOfStoredTextsShowAsLines) {
  QString shown;
  uitest::Answer([&](platform::Form&) {
    shown = myMessD().Label1->text();
    myMessD().ClickButtonWithResult(platform::mrCancel);
  });
  ShowMsg("first\rsecond\r\nthird");
  // A lone CR turns into one line break, and a CR LF pair also into one, so no blank line appears
  // before third.
  EXPECT_EQ(QString("first\nsecond\nthird"), shown);
}

// Work shared out over worker threads keeps its messages as data; the caller shows them once
// the loop is over, in the order of the indexes that met them, however the loop was split.
TEST_F(MessagesTest, LoopMessagesAreShownAfterTheLoopInIndexOrder) {
  SetDebugOn(true);
  // One worker gives the plain order and six a split one. Both must produce the same list.
  for (int workers : {1, 6}) {
    uitest::ResetModalDriver();
    parallel::SetWorkers(workers);
    LoopMessages messages;
    parallel::For(700, 1, [&](size_t begin, size_t end) {
      // begin is the key that Show() sorts by. Blocks may finish in any order, so the order of the
      // Keep calls can't be relied on.
      messages.Keep(begin, [&] {
        for (size_t i = begin; i < end; ++i)
          if (i % 100 == 0) {
            // Both calls run on a worker thread and inside Keep, so they are stored and open no
            // box here.
            ShowMsg("m" + std::to_string(i));
            DebugWarn("d" + std::to_string(i));
          }
      });
    });
    parallel::SetWorkers(0);
    EXPECT_TRUE(uitest::Shown().empty()) << workers;
    std::vector<std::string> expected;
    for (int i = 0; i < 700; i += 100) {
      expected.push_back("m" + std::to_string(i));
      expected.push_back("d" + std::to_string(i));
      // Two answers per hundredth index, one for the message and one for the diagnostic, 14 in
      // all. They are queued before Show(), which opens the boxes one after another.
      uitest::AnswerCancel();
      uitest::AnswerCancel();
    }
    messages.Show();
    EXPECT_EQ(expected, uitest::ShownMessages()) << workers;
    // What was shown is forgotten.
    messages.Show();
    // The driver's log still holds the 14 boxes of the first Show(), so an unchanged size means
    // the second call opened none.
    EXPECT_EQ(expected.size(), uitest::ShownMessages().size()) << workers;
  }
}
