/*
 * Drives the units dialog as a user would and compares what it shows and stores with the
 * LengthUnit and Decimals preferences. Each test sets the preferences, registers a handler for the
 * modal form, then calls ShowUnitsDialog, which runs that handler before it returns. Both
 * preferences outlive a test, so the fixture saves them beforehand and puts them back afterwards.
 */
#include <QGroupBox>
#include <QRadioButton>
#include <gtest/gtest.h>

#include "core/PrefData.h"
#include "core/PrefDisplay.h"
#include "core/UnitsDia.h"
#include "platform/testing/ModalDriver.h"

namespace {

class UnitsDialog : public ::testing::Test {
protected:
  void SetUp() override {
    unit = LengthUnit.get();
    decimals = Decimals.get();
  }
  void TearDown() override {
    LengthUnit.set(unit);
    Decimals.set(decimals);
  }
  int16_t unit = 0;
  int16_t decimals = 0;
};

QGroupBox* Group(platform::Form& f, const char* name) {
  auto* box = f.findChild<QGroupBox*>(name);
  EXPECT_NE(nullptr, box) << name;
  return box;
}

std::vector<std::string> Items(QGroupBox* box) {
  std::vector<std::string> items;
  for (QRadioButton* b : box->findChildren<QRadioButton*>())
    items.push_back(b->text().toStdString());
  return items;
}

std::string Checked(QGroupBox* box) {
  for (QRadioButton* b : box->findChildren<QRadioButton*>())
    if (b->isChecked()) return b->text().toStdString();
  return "";
}

// Uses click() so that a clicked signal is sent as for a user; text that matches no button leaves
// the choice as it was.
void Check(QGroupBox* box, const std::string& item) {
  for (QRadioButton* b : box->findChildren<QRadioButton*>())
    if (b->text().toStdString() == item) b->click();
}

TEST_F(UnitsDialog, OpensOnTheStoredChoicesAndStoresNothingOnCancel) {
  // Codes outside the list show the first item: 7 and -1 select mm, and 9 decimals selects 0.
  // Cancel must leave even those stored values alone rather than store the fallback.
  struct Case {
    int16_t unit;
    int16_t decimals;
    const char* unitItem;
    const char* decimalsItem;
  } cases[] = {{3, 1, "ft", "1"}, {5, 3, "ft in", "3"}, {7, 2, "mm", "2"}, {-1, 9, "mm", "0"}};
  for (const Case& c : cases) {
    LengthUnit.set(c.unit);
    Decimals.set(c.decimals);
    uitest::Answer([&](platform::Form& f) {
      EXPECT_EQ(c.unitItem, Checked(Group(f, "Units"))) << c.unit;
      EXPECT_EQ(c.decimalsItem, Checked(Group(f, "Decimals"))) << c.decimals;
      Check(Group(f, "Units"), "cm");
      Check(Group(f, "Decimals"), "3");
      EXPECT_TRUE(f.ClickButtonWithResult(platform::mrCancel));
    });
    EXPECT_FALSE(ShowUnitsDialog());
    EXPECT_EQ(c.unit, LengthUnit.get());
    EXPECT_EQ(c.decimals, Decimals.get());
  }
  EXPECT_EQ("TUnitsDia", uitest::Shown()[0].className);
}

TEST_F(UnitsDialog, OkStoresBothChoices) {
  LengthUnit.set(7);
  Decimals.set(1);
  uitest::Answer([](platform::Form& f) {
    QGroupBox* units = Group(f, "Units");
    QGroupBox* decimals = Group(f, "Decimals");
    EXPECT_EQ("units", units->title().toStdString());
    EXPECT_EQ("decimals", decimals->title().toStdString());
    // The order matters because an item's position is its stored code: ft in comes sixth and is
    // stored as 5.
    EXPECT_EQ((std::vector<std::string>{"mm", "cm", "m", "ft", "in", "ft in"}), Items(units));
    EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3"}), Items(decimals));
    Check(units, "ft in");
    Check(decimals, "0");
    EXPECT_TRUE(f.ClickButtonWithResult(platform::mrOk));
  });
  EXPECT_TRUE(ShowUnitsDialog());
  EXPECT_EQ(5, LengthUnit.get());
  EXPECT_EQ(0, Decimals.get());
  EXPECT_EQ("Units", uitest::Shown()[0].caption);
}

} // namespace
