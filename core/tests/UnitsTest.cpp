/*
 * Checks how lengths, fractions, angles and plain numbers turn into text and back, and how edit
 * fields on a form use that conversion. The first tests call the text functions directly; later
 * ones go through forms, where the Sync functions show a variable, read a changed field back or
 * refuse it with a message. The last two cover moving the focus between edits. Results depend on
 * shared preferences and the diagnostics switch, so the fixture sets known values and restores the
 * old ones. A message or modal form needs its answer registered before the call that opens it.
 */
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/Filing.h"
#include "core/Messages.h"
#include "core/PrefDisplay.h"
#include "core/UnitEditsForms.h"
#include "core/Units.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"
#include "testing/FormControls.h"

namespace {

// In is a twelfth of Ft, and Ft is slightly more than the 304.8 mm of the international foot. So
// 1524 mm is just under 5 ft and becomes 5ft only by rounding.
constexpr double Ft = 304.8006096012192;
constexpr double In = 25.4000508001016;
const std::string Deg = "\xF8";

// Every test starts in millimetres with 1 decimal, percent display and diagnostics off.
class Units : public ::testing::Test {
protected:
  void SetUp() override {
    percent = PercentDisplay.get();
    unit = LengthUnit.get();
    decimals = Decimals.get();
    degree = DegreeChar.get();
    debug = DebugOn();
    PercentDisplay.set(0);
    LengthUnit.set(0);
    Decimals.set(1);
    DegreeChar.set(248);
    SetDebugOn(false);
  }
  void TearDown() override {
    PercentDisplay.set(percent);
    LengthUnit.set(unit);
    Decimals.set(decimals);
    DegreeChar.set(degree);
    SetDebugOn(debug);
  }
  uint8_t percent = 0;
  int16_t unit = 0;
  int16_t decimals = 0;
  uint8_t degree = 0;
  bool debug = false;
};

TEST_F(Units, NumbersGetDecimalsEnoughToShowAndTrimTheirZeros) {
  // A nonzero value that would round to zero gets extra decimals: 0.05 with 0 decimals shows as
  // 0.05 instead of 0. The extension has a limit, as 0.000001 stays 0.00, and a result of zero
  // carries no minus sign.
  struct Case {
    int decimals;
    double x;
    const char* text;
  } cases[] = {{0, 0.05, "0.05"},   {0, 0.5, "0.5"},         {0, 5, "5"},
               {1, 0.005, "0.005"}, {0, 0.00002, "0.00002"}, {2, 0.000001, "0.00"},
               {0, -0.05, "-0.05"}, {1, -0.000001, "0.0"},   {2, 1234.5678, "1234.57"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.text, RealToText(c.decimals, c.x)) << c.decimals << " " << c.x;
  EXPECT_EQ("5", TrimZeros("5.00", 2));
  EXPECT_EQ("0.5", TrimZeros("0.50", 2));
  EXPECT_EQ("120", TrimZeros("120", 0));
}

TEST_F(Units, LengthsShowInEveryUnitCode) {
  struct Case {
    int code;
    int decimals;
    // The whole that a percentage is taken of: 500 of 2000 gives 25%. The rows for other codes
    // pass 0.
    double reference;
    double mm;
    std::string text;
  } cases[] = {
      {0, 1, 0, 1234.56, "1234.6mm"},
      {1, 2, 0, 1234.5, "123.45cm"},
      {2, 3, 0, 1200, "1.2m"},
      {3, 2, 0, 1524, "5ft"},
      {4, 1, 0, 2.5 * In, "2.5in"},
      {5, 1, 0, 1524, "5'"}, // the inches round to 12 and are carried
      {5, 1, 0, 1.5 * Ft, "1'6\""},
      {5, 1, 0, -1.5 * Ft, "-1'6\""},
      {5, 1, 0, 0.5 * Ft, "6\""},
      {5, 0, 0, 0, "0\""},
      {6, 0, 2000, 500, "25%"},
      {7, 0, 0, 45, "45" + Deg},
      {8, 0, 0, 0.05, "0.05"},
      {9, 2, 0, -3.25, "-3.25"},
      {12, 1, 0, 50, "0"}, // no such unit: factor 0, no suffix
  };
  for (const Case& c : cases) {
    std::string text = "old";
    LengthToStr(c.code, c.decimals, c.reference, c.mm, text);
    EXPECT_EQ(c.text, text) << "code " << c.code << " " << c.mm;
  }
  std::string text = "old";
  LengthToStr(0, 1, -1, 10, text);
  EXPECT_EQ("old", text) << "a negative reference gives no text";

  SetDebugOn(true);
  LengthToStr(0, 3, 0, 1.2345678, text);
  EXPECT_EQ("1.234568mm", text) << "diagnostics show 6 decimals for 3";
}

TEST_F(Units, CurrentUnitTextsFollowTheSettings) {
  LengthUnit.set(3);
  Decimals.set(2);
  EXPECT_EQ(3, CurrentUnit());
  EXPECT_EQ("ft", CurrentUnitSuffix());
  EXPECT_EQ("5ft", LengthToText(1524, 2000));
  // The reference is 6 ft, so a quarter of it is 1.5 ft.
  EXPECT_EQ("1.5ft", FractionToText(0.25, 1828.8036576073152));
  EXPECT_EQ("90" + Deg, ValueToText(7, 90));

  PercentDisplay.set(1);
  EXPECT_EQ(6, CurrentUnit());
  EXPECT_EQ("%", CurrentUnitSuffix());
  EXPECT_EQ("25%", LengthToText(500, 2000));
  EXPECT_EQ("5ft", LengthToText(1524, 0)) << "no reference: shown as a length";
  EXPECT_EQ("25%", FractionToText(0.25, 2000));
  // ValueToText takes a percentage as a fraction and keeps the trailing zeros that LengthToText
  // and FractionToText drop.
  EXPECT_EQ("25.00%", ValueToText(6, 0.25));
}

TEST_F(Units, EntriesAreReadInEveryUnit) {
  // Parts add up, each in its own unit: 2 ft plus 3 in is 609.6012 + 76.2002 = 685.8014 mm. A unit
  // without a number counts as one, and a comma works as the decimal point. A leading minus covers
  // both feet and inches, so -4'6" is -4.5 ft, while in 1m-20cm the minus applies to the second
  // part: 1000 - 200 = 800.
  struct Case {
    const char* text;
    double mm;
  } cases[] = {
      {"2ft 3in", 685.8013716027432},
      {"10", 10},
      {"1m20cm", 1200},
      {"ft", Ft},
      {"5,5", 5.5},
      {" 12.5 mm ", 12.5},
      {"2 IN", 2 * In},
      {"1 f 1 i", Ft + In},
      {"5'6\"", 5.5 * Ft},
      {"-4'6\"", -4.5 * Ft}, // the text shown for a negative length reads back the same
      {"1m-20cm", 800},
      {"1ftin", Ft},
      {"3deg", 3},
      {"7\xF8", 7},
      {"+2cm", 20},
  };
  for (const Case& c : cases) {
    double v = -1;
    // After the text come the reference length, the maximum and then the minimum, in that order.
    EXPECT_TRUE(TextToLength(c.text, 0, 1e6, -1e6, v)) << c.text;
    EXPECT_DOUBLE_EQ(c.mm, v) << c.text;
  }
  EXPECT_TRUE(uitest::ShownMessages().empty());

  LengthUnit.set(3);
  double v = 0;
  EXPECT_TRUE(TextToLength("2", 0, 1e6, 0, v));
  EXPECT_DOUBLE_EQ(2 * Ft, v) << "a number without a unit is in the user's unit";
}

TEST_F(Units, UnreadableEntriesAreRefusedWithTheRangeMessage) {
  // None of these has the accepted form: there are no exponents, two bare numbers do not add up,
  // and a sign needs digits even though ft alone means one foot.
  for (const char* text : {"-", "+", "abc", "1.2.3", "2x", "5e3", "1 2", "-ft", "2-+3"}) {
    uitest::AnswerMessage(std::string(text) + " outside range 0mm to 100mm", platform::mrOk);
    double v = 42;
    EXPECT_FALSE(TextToLength(text, 0, 100, 0, v)) << text;
    EXPECT_EQ(42, v) << text;
  }
}

TEST_F(Units, RangeRefusalsNameTheLimitsInTheEntrysUnit) {
  double v = 42;
  uitest::AnswerMessage("150 outside range 0mm to 100mm", platform::mrOk);
  EXPECT_FALSE(TextToLength("150", 0, 100, 0, v));

  uitest::AnswerMessage("-150 outside range +/-10 to +/-100", platform::mrOk);
  EXPECT_FALSE(TextToUnitValue("-150", 9, 100, 10, v));
  EXPECT_TRUE(TextToUnitValue("-50", 9, 100, 10, v)) << "unit 9 checks the magnitude";
  EXPECT_EQ(-50, v);

  uitest::AnswerMessage("400 outside range 1" + Deg + " to 359" + Deg, platform::mrOk);
  EXPECT_FALSE(TextToUnitValue("400", 7, 359, 1, v));

  Decimals.set(0);
  PercentDisplay.set(1);
  uitest::AnswerMessage("150 outside range 0% to 100%", platform::mrOk);
  // The limits of a fraction are in percent although the stored value is a fraction, so 150 is
  // compared with 100.
  EXPECT_FALSE(TextToFraction("150", 2000, 100, 0, v));

  PercentDisplay.set(0);
  LengthUnit.set(3);
  Decimals.set(2);
  uitest::AnswerMessage("40ft outside range 0ft to 10ft", platform::mrOk);
  EXPECT_FALSE(TextToLength("40ft", 0, 10 * Ft, 0, v));
  // Still the value from the accepted -50: none of the refusals after it wrote to v.
  EXPECT_EQ(-50, v);

  std::vector<std::string> expected = {
      "150 outside range 0mm to 100mm", "-150 outside range +/-10 to +/-100",
      "400 outside range 1" + Deg + " to 359" + Deg, "150 outside range 0% to 100%",
      "40ft outside range 0ft to 10ft"};
  EXPECT_EQ(expected, uitest::ShownMessages());
}

TEST_F(Units, PercentagesAreOfTheReferenceLength) {
  PercentDisplay.set(1);
  // With fraction false the result is a length: 25% of 2000 is 500. With it true the result is a
  // share: 500mm of 2000 is 0.25. A bare 25 means percent because percent display is on, and it
  // needs no reference to become 0.25.
  struct Case {
    const char* text;
    bool fraction;
    double reference;
    double value;
  } cases[] = {
      {"25%", false, 2000, 500}, {"25", false, 2000, 500},    {"100mm", false, 2000, 100},
      {"25", true, 2000, 0.25},  {"500mm", true, 2000, 0.25}, {"25", true, 0, 0.25},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_TRUE(TextToValue(c.text, c.fraction, c.reference, 1e6, -1e6, v)) << c.text;
    EXPECT_DOUBLE_EQ(c.value, v) << c.text;
  }

  PercentDisplay.set(0);
  double v = -1;
  EXPECT_TRUE(TextToFraction("500", 2000, 100, 0, v));
  EXPECT_DOUBLE_EQ(0.25, v);
  EXPECT_TRUE(TextToFraction("30%", 0, 100, 0, v));
  EXPECT_DOUBLE_EQ(0.3, v);
  // A length without a reference cannot be a fraction of it.
  uitest::AnswerMessage("500 outside range", platform::mrOk);
  EXPECT_FALSE(TextToFraction("500", 0, 100, 0, v));
  EXPECT_DOUBLE_EQ(0.3, v);
}

TEST_F(Units, NumberAndUnitWordsAreRead) {
  // StrToRealChecked is stricter than the entry functions: it refuses the comma that TextToLength
  // accepts, as well as exponents and a sign cut off from its digits.
  struct Num {
    const char* text;
    bool ok;
    double value;
  } nums[] = {{"5.", true, 5},        {".5", true, 0.5}, {"+3", true, 3},   {" 7 ", true, 7},
              {"-2.25", true, -2.25}, {"-", false, 0},   {"+", false, 0},   {"", false, 0},
              {".", false, 0},        {"1,5", false, 0}, {"1e3", false, 0}, {"- 1", false, 0}};
  for (const Num& n : nums) {
    double v = 0;
    EXPECT_EQ(n.ok, StrToRealChecked(n.text, v)) << n.text;
    if (n.ok) {
      EXPECT_DOUBLE_EQ(n.value, v) << n.text;
    }
  }

  LengthUnit.set(4);
  // Words match in either case and must match whole, so mmm is refused, but after the degree byte
  // a further character is ignored.
  struct Word {
    const char* token;
    int code; // -1 refused
  } words[] = {{"mm", 0},  {"Cm", 1},    {"m", 2}, {"'", 3},    {"ft", 3},  {"F", 3},
               {"\"", 4},  {"in", 4},    {"i", 4}, {"ftin", 5}, {"%", 6},   {"d", 7},
               {"DEG", 7}, {"\xF8x", 7}, {"", 4},  {"yd", -1},  {"mmm", -1}};
  for (const Word& w : words) {
    int code = -1;
    EXPECT_EQ(w.code >= 0, ParseUnit(w.token, code)) << w.token;
    if (w.code >= 0) {
      EXPECT_EQ(w.code, code) << w.token;
    }
  }
}

TEST_F(Units, NumberTextDoesNotFollowTheLocale) {
  // The name is copied because a later setlocale call may overwrite the storage that the returned
  // pointer refers to.
  std::string old = std::setlocale(LC_ALL, nullptr);
  const char* found = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8",
                           "nl_NL.UTF-8", "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
      found = name;
      break;
    }
  }
  if (!found) {
    std::setlocale(LC_ALL, old.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  // Results are only collected while the comma locale is active and are compared once the old one
  // is back, so that the checks and later tests do not run under it.
  double a = 0, b = 0;
  bool readA = TextToLength("5.5", 0, 100, 0, a);
  bool readB = TextToLength("5,5", 0, 100, 0, b);
  std::string shown = RealToText(2, 5.25);
  std::setlocale(LC_ALL, old.c_str());
  EXPECT_TRUE(readA);
  EXPECT_TRUE(readB);
  EXPECT_EQ(5.5, a);
  EXPECT_EQ(5.5, b);
  EXPECT_EQ("5.25", shown) << found;
}

// A small dialog with two length fields whose OK follows the edit convention.
class LengthForm : public platform::Form {
public:
  LengthForm() {
    a = new QLineEdit(this);
    b = new QLineEdit(this);
    b->move(0, 30);
    ok = new QPushButton("OK", this);
    ok->move(0, 60);
    QObject::connect(ok, &QPushButton::clicked, [this] { OkClick(); });
  }
  // The last three arguments are the reference length, the maximum and the minimum. Both fields
  // share the two flags, so the flags describe the form as a whole.
  void Sync(bool show) {
    SyncLengthEdit(this, a, show, untouched, valid, x, 0, 10000, 0);
    SyncLengthEdit(this, b, show, untouched, valid, y, 0, 100, 0);
  }
  // Both flags start true on each click; Sync clears untouched when it reads a changed field, and
  // both when it refuses one. The form closes only when neither happened, so after a change the
  // first click shows the value as read and a second click closes the form.
  void OkClick() {
    untouched = true;
    valid = true;
    Sync(false);
    if (untouched && valid) SetModalResult(platform::mrOk);
  }
  QLineEdit* a;
  QLineEdit* b;
  QPushButton* ok;
  double x = 1524;
  double y = 50;
  bool untouched = true;
  bool valid = true;
};

using testsupport::Type;

TEST_F(Units, EditsShowReadAndRefuse) {
  LengthUnit.set(3);
  Decimals.set(2);
  LengthForm form;
  form.show();
  form.a->setFocus();
  form.Sync(true);
  EXPECT_EQ("5ft", form.a->text().toStdString());
  EXPECT_EQ("5ft", form.a->selectedText().toStdString()) << "the active field is selected";
  EXPECT_EQ("0.16ft", form.b->text().toStdString());

  // An unmodified field is not read, whatever it holds.
  form.a->setText("9ft");
  // setText clears the modified mark of a QLineEdit, so this call skips the field; Type below
  // leaves the mark set, as typing does.
  form.Sync(false);
  EXPECT_EQ(1524, form.x);
  EXPECT_TRUE(form.untouched);

  Type(form.a, "2ft 3in");
  form.Sync(false);
  EXPECT_DOUBLE_EQ(685.8013716027432, form.x);
  EXPECT_EQ("2.25ft", form.a->text().toStdString());
  EXPECT_EQ("2.25ft", form.a->selectedText().toStdString());
  EXPECT_FALSE(form.a->isModified());
  EXPECT_FALSE(form.untouched);
  EXPECT_TRUE(form.valid);

  // A refused entry keeps the value and puts the focus back on its field.
  form.untouched = true;
  // The focus is moved away from b first, so that finding it on b later shows that the refusal
  // moved it.
  form.a->setFocus();
  Type(form.b, "1ft");
  // The limit of 100 mm is 0.328 ft, shown as 0.33ft with 2 decimals.
  uitest::AnswerMessage("1ft outside range 0ft to 0.33ft", platform::mrOk);
  form.Sync(false);
  EXPECT_EQ(50, form.y);
  EXPECT_FALSE(form.valid);
  EXPECT_FALSE(form.untouched);
  EXPECT_EQ(form.b, form.focusWidget());
  EXPECT_EQ("0.16ft", form.b->text().toStdString());
  EXPECT_DOUBLE_EQ(685.8013716027432, form.x);
}

TEST_F(Units, OkAfterAChangedFieldShowsItAndNeedsASecondOk) {
  LengthForm form;
  int clicks = 0;
  uitest::Answer([&](platform::Form&) {
    Type(form.a, "1m20cm");
    form.ok->click();
    ++clicks;
    EXPECT_EQ(platform::mrNone, form.ModalResult()) << "the first OK only reads the field";
    EXPECT_EQ("1200mm", form.a->text().toStdString());
    // The field is no longer marked as modified, so OkClick finds both flags still true and closes
    // with mrOk.
    form.ok->click();
    ++clicks;
  });
  EXPECT_EQ(platform::mrOk, form.ShowModal());
  EXPECT_EQ(2, clicks);
  EXPECT_EQ(1200, form.x);
}

TEST_F(Units, OtherEditKindsStoreTheirVariables) {
  platform::Form form;
  auto* edit = new QLineEdit(&form);
  form.show();
  bool untouched = true, valid = true;

  uint16_t word = 3;
  SyncWordEdit(&form, edit, true, untouched, valid, word, 1e6, 0);
  EXPECT_EQ("3", edit->text().toStdString());
  // Entries are rounded to whole numbers, and one too large for 16 bits is held at the top: 70000
  // passes the limit of 1e6 but is stored as 65535.
  struct Whole {
    const char* text;
    double expected; // stored value
  } wholes[] = {{"12.6", 13}, {"70000", 65535}, {"2,4", 2}};
  for (const Whole& w : wholes) {
    Type(edit, w.text);
    SyncWordEdit(&form, edit, false, untouched, valid, word, 1e6, 0);
    EXPECT_EQ(w.expected, word) << w.text;
  }
  int32_t whole = 5;
  // A half rounds away from zero here: -7.5 becomes -8, and the field then shows the stored value.
  Type(edit, "-7.5");
  SyncIntegerEdit(&form, edit, false, untouched, valid, whole, 100, -100);
  EXPECT_EQ(-8, whole);
  EXPECT_EQ("-8", edit->text().toStdString());
  EXPECT_TRUE(valid);

  // A fraction field without a reference is in percent, and percent display stays off.
  double fraction = 0.25;
  SyncFractionEdit(&form, edit, true, untouched, valid, fraction, 0, 100, 0);
  EXPECT_EQ("25%", edit->text().toStdString());
  Type(edit, "30");
  SyncFractionEdit(&form, edit, false, untouched, valid, fraction, 0, 100, 0);
  EXPECT_DOUBLE_EQ(0.3, fraction);
  EXPECT_EQ(0, PercentDisplay.get());

  // A six-byte real that the Sync call reads and writes in place; 2000 fits it exactly, so the
  // check below can compare without a tolerance.
  uint8_t real48[6];
  DoubleToReal48(100, real48);
  SyncLength48Edit(&form, edit, true, untouched, valid, real48, 0, 5000, 0);
  EXPECT_EQ("100mm", edit->text().toStdString());
  Type(edit, "2m");
  SyncLength48Edit(&form, edit, false, untouched, valid, real48, 0, 5000, 0);
  EXPECT_EQ(2000, Real48ToDouble(real48));

  double angle = 90;
  SyncUnitEdit(&form, edit, true, untouched, valid, angle, 7, 359, 1);
  EXPECT_EQ(QString("90") + QChar(0x00B0), edit->text()); // shown as a degree sign
  EXPECT_EQ("90" + Deg, platform::FromQString(edit->text()));
  Type(edit, "45d");
  SyncUnitEdit(&form, edit, false, untouched, valid, angle, 7, 359, 1);
  EXPECT_EQ(45, angle);
  EXPECT_TRUE(valid);
  EXPECT_TRUE(uitest::ShownMessages().empty());
}

TEST_F(Units, FocusEditTakesOnlyVisibleEnabledTextEdits) {
  platform::Form form;
  auto* shown = new QLineEdit("12", &form);
  auto* hidden = new QLineEdit(&form);
  auto* disabled = new QLineEdit(&form);
  auto* button = form.AddButton("OK", platform::mrOk);
  hidden->hide();
  disabled->setEnabled(false);

  FocusEdit(&form, shown);
  EXPECT_NE(shown, form.focusWidget()) << "the form is not shown";
  form.show();
  button->setFocus();
  for (QWidget* w : {static_cast<QWidget*>(hidden), static_cast<QWidget*>(disabled),
                     static_cast<QWidget*>(button)}) {
    FocusEdit(&form, w);
    EXPECT_EQ(button, form.focusWidget());
  }
  FocusEdit(&form, shown);
  EXPECT_EQ(shown, form.focusWidget());
  EXPECT_EQ("12", shown->selectedText().toStdString());
}

// Edits: a1, c1 (in group C inside group A), a2 in group A; top at form level, created
// after group A but before its edits; a disabled and a hidden edit; p1, p2 on a panel in
// group P.
class ArrowForm : public platform::Form {
public:
  ArrowForm() {
    auto* groupA = new QGroupBox("A", this);
    // Qt keeps children in creation order and the walk follows it group by group: groupA comes
    // before top, so a1, c1 and a2 precede top although they are created later.
    top = new QLineEdit(this);
    a1 = new QLineEdit(groupA);
    auto* groupC = new QGroupBox("C", groupA);
    c1 = new QLineEdit(groupC);
    a2 = new QLineEdit(groupA);
    off = new QLineEdit(this);
    off->setEnabled(false);
    gone = new QLineEdit(this);
    gone->hide();
    auto* groupP = new QGroupBox("P", this);
    panel = new QFrame(groupP);
    p1 = new QLineEdit(panel);
    p2 = new QLineEdit(panel);
    ok = AddButton("OK", platform::mrOk);
  }
  QLineEdit *top, *a1, *c1, *a2, *off, *gone, *p1, *p2;
  QFrame* panel;
  QPushButton* ok;
};

// ArrowKeyToEdit sets the key variable to 0 when it has used the key, hence the local copy. The
// result is null when the focus is not on a line edit.
QLineEdit* Walk(ArrowForm& form, QWidget* container, int key) {
  int k = key;
  ArrowKeyToEdit(&form, container, k);
  EXPECT_EQ(0, k) << "the key is consumed";
  return qobject_cast<QLineEdit*>(form.focusWidget());
}

TEST_F(Units, UpAndDownWalkTheEditsInGroupOrderAndWrap) {
  ArrowForm form;
  form.show();
  QApplication::processEvents();
  form.ok->setFocus();
  EXPECT_EQ(form.a1, Walk(form, nullptr, 40)) << "from no edit the first is chosen";

  // Disabled and hidden edits are skipped, which is why off and gone are absent.
  std::vector<QLineEdit*> order = {form.a1, form.c1, form.a2, form.top, form.p1, form.p2};
  // The focus starts on a1, so step 1 reaches c1 and step 6 wraps from p2 back to a1.
  for (size_t i = 1; i <= order.size(); ++i)
    EXPECT_EQ(order[i % order.size()], Walk(form, nullptr, 40)) << "down " << i;
  // From a1 again, the first step up wraps to p2. The up key is accepted as Qt::Key_Up and also as
  // 38, which is used below.
  for (size_t i = order.size(); i-- > 0;)
    EXPECT_EQ(order[i], Walk(form, nullptr, Qt::Key_Up)) << "up " << i;

  // Within a panel only its own edits take part.
  form.p1->setFocus();
  EXPECT_EQ(form.p2, Walk(form, form.panel, 40));
  EXPECT_EQ(form.p1, Walk(form, form.panel, 40)) << "wraps at the panel's last edit";
  EXPECT_EQ(form.p2, Walk(form, form.panel, 38)) << "wraps at the panel's first edit";
  form.top->setFocus();
  EXPECT_EQ(form.p1, Walk(form, form.panel, 40)) << "an edit outside is no candidate";
  int other = 13;
  ArrowKeyToEdit(&form, nullptr, other);
  EXPECT_EQ(13, other) << "other keys are left alone";
  EXPECT_EQ(form.p1, form.focusWidget());
}

} // namespace
