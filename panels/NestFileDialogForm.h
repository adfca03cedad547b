#pragma once
// The nest file dialogs (panels/NestFileDialog.h): Qt's own dialog (not the desktop's), embedded in
// a form so that every show goes through the modal hook.
#include <QFileDialog>

#include <string>
#include <vector>

#include "panels/NestFileDialog.h"
#include "platform/ui/Form.h"

class TNestFileDialog : public platform::Form {
public:
  TNestFileDialog();

  QFileDialog* Dialog;

  bool Execute(NestFileDialog& request);
  // Types the files (of one folder) into the dialog and confirms them, as the user would.
  void Choose(const std::vector<std::string>& paths);
  // Chooses the filter by its index from 1.
  void ChooseFilter(int index);
  // Moves the dialog off a window beside it (above it, or else to its left).
  void KeepClearOf(const QRect& r);

protected:
  void showEvent(QShowEvent* event) override;

private:
  NestFileDialog* request_ = nullptr;
};

// The forms by dialog name, created on first use and kept.
TNestFileDialog& NestFileDialogForm(const std::string& name);
