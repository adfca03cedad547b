// Where the file dialogs of the design documents start, read from the dialog as it is shown:
// the folder of the document's last path, or the data folder when that folder is gone or the
// path names none.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/PrefData.h"
#include "core/PrefFiles.h"
#include "design/DesignWindow.h"
#include "design/PointExports.h"
#include "design/boatcover/BoatCover.h"
#include "design/fibre/Membranes.h"
#include "design/patches/PatchWindow.h"
#include "design/patches/Patches.h"
#include "design/pattern/PatternWindow.h"
#include "panels/NestFileDialogForm.h"
#include "platform/testing/ModalDriver.h"
#include "platform/ui/Form.h"
#include "sail/SailModel.h"

namespace {

// The panel layout's last-path slot of the preference record.
constexpr int LayoutPathKind = 11;

struct Document {
  const char* name;
  std::function<void(const std::string&)> setPath;
  std::function<void()> open; // nullptr: its Open needs its window
  std::function<void()> saveAs;
};

const Document Documents[] = {
    {"sail", [](const std::string& p) { SailFileName = p; }, [] { OpenSailDialog(); },
     [] { SaveSailAs(); }},
    {"layout", [](const std::string& p) { DocPathSlot(LayoutPathKind).set(p); },
     [] { OpenLayoutCommand(); }, [] { SaveLayoutAs(); }},
    {"patches", SetPatchFilePath, [] { PatchOpenCommand(); }, [] { PatchSaveAsCommand(); }},
    {"pattern", SetPatternFilePath, [] { PatternOpenCommand(); }, [] { PatternSaveAs(); }},
    {"fibre", [](const std::string& p) { FibreLayoutPath.set(p); }, nullptr,
     [] { SaveMembranesAs(); }},
    {"boat cover", [](const std::string& p) { BoatCoverPath.set(p); }, nullptr,
     [] { SaveCoverAs(); }},
};

class DocumentDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = std::filesystem::absolute(uitest::TestOutputDir()) / "document-dialogs";
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::create_directories(root_ / "work");
    SetDataFolderForTest((root_ / "data").string(), (root_ / "data").string());
    keptSail_ = SailFileName;
  }
  void TearDown() override {
    uitest::ResetModalDriver();
    SailFileName = keptSail_;
    SetDataFolderForTest("", "");
    std::filesystem::remove_all(root_);
  }

  // The folder the next file dialog shows, the dialog cancelled.
  static std::string ShownFolder(const std::function<void()>& command) {
    std::string shown;
    uitest::Answer(
        [&shown](platform::Form& f) {
          shown =
              dynamic_cast<TNestFileDialog&>(f).Dialog->directory().absolutePath().toStdString();
          f.SetModalResult(platform::mrCancel);
        },
        "TNestFileDialog");
    command();
    EXPECT_EQ(0u, uitest::PendingAnswers());
    return shown;
  }

  static std::string Absolute(const std::filesystem::path& folder) {
    return QDir(QString::fromStdString(folder.string())).absolutePath().toStdString();
  }

  std::filesystem::path root_;
  std::string keptSail_;
};

TEST_F(DocumentDialogs, EveryDocumentStartsInItsFolderOrTheDataFolder) {
  const std::filesystem::path work = root_ / "work";
  std::ofstream(work / "THERE.TXT") << "x";
  const struct {
    std::string path;
    std::filesystem::path folder;
  } cases[] = {
      {(work / "UNSAVED.TXT").string(), work},
      {(work / "THERE.TXT").string(), work},
      {(root_ / "removed" / "GONE.TXT").string(), root_ / "data"},
      {"untitled.TXT", root_ / "data"},
      {"", root_ / "data"},
  };
  // Another folder first, so that no dialog merely stays where it was left.
  const std::filesystem::path elsewhere = root_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  for (const Document& d : Documents) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(d.name) + " on \"" + c.path + "\"");
      d.setPath((elsewhere / "X.TXT").string());
      ASSERT_EQ(Absolute(elsewhere), ShownFolder(d.saveAs));
      d.setPath(c.path);
      EXPECT_EQ(Absolute(c.folder), ShownFolder(d.saveAs));
      if (!d.open) continue;
      d.setPath((elsewhere / "X.TXT").string());
      ASSERT_EQ(Absolute(elsewhere), ShownFolder(d.open));
      d.setPath(c.path);
      EXPECT_EQ(Absolute(c.folder), ShownFolder(d.open));
    }
  }
}

// The exports keep no path: they start in the data folder, wherever the last dialog was.
TEST_F(DocumentDialogs, TheExportsStartInTheDataFolder) {
  const std::filesystem::path elsewhere = root_ / "work";
  for (const auto& run : {RunAeroExport, RunPanelPointsExport}) {
    SailFileName = (elsewhere / "X.MAN").string();
    ASSERT_EQ(Absolute(elsewhere), ShownFolder([] { SaveSailAs(); }));
    EXPECT_EQ(Absolute(root_ / "data"), ShownFolder(run));
  }
}

} // namespace
