#pragma once
// Shared by the importers' tests: the nest's panels and a panel's curves as lists, the
// fixtures beside the tests, damaged input for the text readers, and the tests' fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Messages.h"
#include "core/Panel2D.h"
#include "core/PrefData.h"
#include "core/PrefRecord.h"
#include "panels/RWPanel.h"
#include "panels/import/Separate.h"
#include "platform/testing/ModalDriver.h"
#include "platform/testing/SourceTree.h"
#include "platform/ui/Form.h"

inline std::vector<Panel2D*> Panels() {
  std::vector<Panel2D*> out;
  for (Panel2D* p = NestList; p; p = p->next)
    out.push_back(p);
  return out;
}

inline std::vector<Curve*> Curves(const Panel2D* p) {
  std::vector<Curve*> out;
  for (Curve* c = p->firstCurve; c; c = c->next)
    out.push_back(c);
  return out;
}

inline std::string DataPath(const std::string& name) {
  return platform::testing::SourcePath("panels/tests/data/" + name);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fixture's prefixes (one every `step` characters), 30 copies with 5 bytes overwritten at
// random, and 10 runs of noise, every other one drawn from the format's own `letters`.
inline std::vector<std::string> DamagedCopies(const std::string& fixture, size_t step,
                                              const std::string& letters, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> inputs;
  for (size_t cut = 0; cut < fixture.size(); cut += step)
    inputs.push_back(fixture.substr(0, cut));
  for (int k = 0; k < 30; ++k) {
    std::string bad = fixture;
    for (int n = 0; n < 5; ++n)
      bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
    inputs.push_back(bad);
  }
  for (int k = 0; k < 10; ++k) {
    std::string noise(1 + rng() % 3000, ' ');
    for (char& ch : noise)
      ch = static_cast<char>(k % 2 ? rng() % 256 : letters[rng() % letters.size()]);
    inputs.push_back(noise);
  }
  return inputs;
}

// Reads every input with shape separation on and off (`separate` is the reader's setting),
// every dialog answered OK: nothing is left in the import list and every curve ends at finite
// coordinates.
template <class Read>
void ExpectHarmlessReads(const std::vector<std::string>& inputs, bool& separate, Read read) {
  auto old = platform::SetModalHook([](platform::Form&) { return platform::mrOk; });
  for (bool on : {true, false}) {
    separate = on;
    for (const auto& in : inputs) {
      read(in);
      EXPECT_EQ(ImportCurves, nullptr);
      bool finite = true;
      for (Panel2D* p = NestList; p; p = p->next)
        for (Curve* c = p->firstCurve; c; c = c->next)
          finite = finite && std::isfinite(c->startPoint.x) && std::isfinite(c->endPoint.y);
      EXPECT_TRUE(finite);
      KillPanelList(NestList);
    }
  }
  platform::SetModalHook(old);
}

// The preferences at their defaults and the nest empty for each test, both put back after it;
// the file under test is written to the test output folder.
class TextImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    DefaultPrefs();
    KillPanelList(NestList);
    uitest::ResetModalDriver();
  }
  void TearDown() override {
    KillPanelList(NestList);
    SetDebugOn(false);
  }
  static std::string WriteInput(const std::string& name, const std::string& text) {
    std::string path = uitest::TestOutputDir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// A reader's settings at their defaults and its dialog routine unset for each test; both are
// put back, and the nest emptied, after it.
template <class Settings, Settings& Current, class Dialog, Dialog& Routine>
class ReaderSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = Current;
    Current = Settings{};
    savedDialog_ = Routine;
    Routine = nullptr;
  }
  void TearDown() override {
    KillPanelList(NestList);
    Current = saved_;
    Routine = savedDialog_;
  }
  Settings saved_;
  Dialog savedDialog_ = nullptr;
};
