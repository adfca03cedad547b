#include "panels/NestFileDialogForm.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "core/CommentsForms.h"
#include "core/MessagesForms.h"
#include "platform/ui/Text.h"
#include "platform/ui/Ui.h"

namespace {

// "Caption (*.EXT)|*.EXT|...": the captions already name their patterns the way the dialog
// reads them.
QStringList NameFilters(const std::string& filter) {
  QStringList captions;
  size_t start = 0;
  bool caption = true;
  while (start <= filter.size()) {
    size_t bar = filter.find('|', start);
    std::string part =
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    if (caption && !part.empty()) captions << platform::ToQString(part);
    caption = !caption;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return captions;
}

TOpenMem& OpenMem() {
  static TOpenMem* form = new TOpenMem;
  return *form;
}

TSaveMemo& SaveMemo() {
  static TSaveMemo* form = new TSaveMemo;
  return *form;
}

// The file dialog being shown, whose comment window stands beside it.
TNestFileDialog* ShownFileDialog = nullptr;

// A comment window belongs to the file dialog it stands beside: a modal dialog takes the
// keyboard from every other window but its own, and the comment must be typed while the
// dialog is up. The dialog then moves clear of it, so that neither hides the other's fields.
void ShowBesideFileDialog(platform::Form& memo) {
  if (ShownFileDialog && memo.parentWidget() != ShownFileDialog)
    memo.setParent(ShownFileDialog, memo.windowFlags());
  memo.show();
  if (ShownFileDialog) ShownFileDialog->KeepClearOf(memo.geometry());
}

} // namespace

TNestFileDialog::TNestFileDialog() {
  Dialog = new QFileDialog(this);
  Dialog->setWindowFlags(Qt::Widget);
  Dialog->setOption(QFileDialog::DontUseNativeDialog);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Dialog);
  connect(Dialog, &QFileDialog::accepted, this, [this] { SetModalResult(platform::mrOk); });
  connect(Dialog, &QFileDialog::rejected, this, [this] { SetModalResult(platform::mrCancel); });
  connect(Dialog, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    if (!request_) return;
    request_->filterIndex = static_cast<int>(Dialog->nameFilters().indexOf(filter)) + 1;
    if (request_->onTypeChange) request_->onTypeChange(*request_);
  });
  connect(Dialog, &QFileDialog::currentChanged, this, [this](const QString& path) {
    if (!request_) return;
    request_->fileName = platform::FromQString(path);
    if (request_->onSelectionChange) request_->onSelectionChange(*request_);
  });
  resize(700, 450);
}

void TNestFileDialog::KeepClearOf(const QRect& r) {
  constexpr int Gap = 4;
  constexpr int LeastHeight = 200;
  QRect g = geometry();
  if (!g.intersects(r)) return;
  const platform::ScreenRect area = platform::WorkArea();
  int width = g.width();
  int left = area.left + (area.Width() - width) / 2;
  int bottom = r.top() - Gap;
  int top = std::max(area.top, bottom - g.height());
  if (bottom - top >= LeastHeight) {
    setGeometry(left, top, width, bottom - top);
  } else {
    // No room above: the dialog goes to the side of the window instead.
    left = std::max(area.left, r.left() - Gap - width);
    setGeometry(left, std::max(area.top, g.top()), width, g.height());
  }
}

void TNestFileDialog::showEvent(QShowEvent* event) {
  platform::Form::showEvent(event);
  if (!event->spontaneous() && request_ && request_->onShow) request_->onShow(*request_);
}

bool TNestFileDialog::Execute(NestFileDialog& d) {
  setWindowTitle(platform::ToQString(d.title.empty() ? (d.save ? "Save As" : "Open") : d.title));
  Dialog->setAcceptMode(d.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Dialog->setFileMode(d.save          ? QFileDialog::AnyFile
                      : d.multiSelect ? QFileDialog::ExistingFiles
                                      : QFileDialog::ExistingFile);
  Dialog->setOption(QFileDialog::DontConfirmOverwrite, !d.overwritePrompt);
  QStringList filters = NameFilters(d.filter);
  Dialog->setNameFilters(filters);
  if (d.filterIndex >= 1 && d.filterIndex <= filters.size())
    Dialog->selectNameFilter(filters[d.filterIndex - 1]);
  Dialog->setDefaultSuffix(platform::ToQString(d.defaultExt));
  std::filesystem::path proposed(d.fileName);
  if (!d.initialDir.empty()) {
    Dialog->setDirectory(platform::ToQString(d.initialDir));
    Dialog->selectFile(platform::ToQString(proposed.filename().string()));
  } else if (proposed.has_parent_path()) {
    Dialog->setDirectory(platform::ToQString(proposed.parent_path().string()));
    Dialog->selectFile(platform::ToQString(proposed.filename().string()));
  } else {
    Dialog->selectFile(platform::ToQString(d.fileName));
  }
  // The embedded dialog hides itself when it is confirmed or cancelled.
  Dialog->show();

  request_ = &d;
  TNestFileDialog* outer = ShownFileDialog;
  ShownFileDialog = this;
  bool ok = ShowModal() == platform::mrOk;
  // The name field's completion list is a window of its own: it goes with the dialog, or it
  // would stay on screen and keep the keyboard from the window below.
  for (QLineEdit* edit : Dialog->findChildren<QLineEdit*>())
    if (QCompleter* c = edit->completer()) c->popup()->hide();
  ShownFileDialog = outer;
  if (ok) {
    d.files.clear();
    for (const QString& f : Dialog->selectedFiles())
      d.files.push_back(platform::FromQString(f));
    ok = !d.files.empty();
    if (ok) d.fileName = d.files.front();
    int index = static_cast<int>(filters.indexOf(Dialog->selectedNameFilter()));
    if (index >= 0) d.filterIndex = index + 1;
  }
  if (d.onClose) d.onClose(d);
  request_ = nullptr;
  return ok;
}

void TNestFileDialog::Choose(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  std::filesystem::path first(paths.front());
  if (first.has_parent_path())
    Dialog->setDirectory(platform::ToQString(first.parent_path().string()));
  QString names;
  if (paths.size() == 1) {
    names = platform::ToQString(first.filename().string());
  } else {
    for (const std::string& p : paths)
      names += "\"" + platform::ToQString(std::filesystem::path(p).filename().string()) + "\" ";
  }
  // Typed into the name field: the dialog does not overwrite a field that has the focus.
  if (auto* edit = Dialog->findChild<QLineEdit*>("fileNameEdit"))
    edit->setText(names.trimmed());
  else
    Dialog->selectFile(names.trimmed());
  // What the dialog's list has selected goes before what is typed, and it holds only the files
  // its listing of the folder has come in for (it comes in the background): the typed names
  // are the choice.
  for (auto* view : Dialog->findChildren<QAbstractItemView*>())
    if (view->selectionModel()) view->clearSelection();
  // What the dialog would do on its button, without its own questions about the name.
  SetModalResult(platform::mrOk);
}

void TNestFileDialog::ChooseFilter(int index) {
  QStringList filters = Dialog->nameFilters();
  if (index < 1 || index > filters.size()) return;
  Dialog->selectNameFilter(filters[index - 1]);
  emit Dialog->filterSelected(filters[index - 1]);
}

TNestFileDialog& NestFileDialogForm(const std::string& name) {
  static std::map<std::string, TNestFileDialog*> forms;
  TNestFileDialog*& form = forms[name];
  if (!form) form = new TNestFileDialog;
  return *form;
}

bool RunNestFileDialog(NestFileDialog& dialog) {
  return NestFileDialogForm(dialog.name).Execute(dialog);
}

void ShowOpenComment(bool visible) {
  TOpenMem& mem = OpenMem();
  if (visible && !mem.isVisible())
    ShowBesideFileDialog(mem);
  else if (!visible && mem.isVisible())
    mem.hide();
}

void OpenCommentSelect(const std::string& path, const std::string& kind) {
  OpenMem().ShowFileComment(path, kind);
}

void CloseOpenComment(const std::string& kind) {
  TOpenMem& mem = OpenMem();
  mem.ShowFileComment(mem.fileName, kind);
  mem.hide();
}

void ShowSaveComment(const std::string& memoText) {
  TSaveMemo& mem = SaveMemo();
  ShowBesideFileDialog(mem);
  SetMemoText(mem.Memo1, memoText);
}

std::string CloseSaveComment() {
  TSaveMemo& mem = SaveMemo();
  std::string text = MemoText(mem.Memo1);
  mem.hide();
  return text;
}

void ResetMessagePlacement() {
  myMessD().placed = 0;
}
