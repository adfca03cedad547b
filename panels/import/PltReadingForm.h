#pragma once
// The form behind panels/import/PltReading.h.
#include <QLabel>
#include <QProgressBar>

#include "platform/ui/Form.h"
#include "platform/ui/Ui.h"

// The panel-file progress window.
class TpltReading : public platform::Form {
public:
  TpltReading();

  QLabel* Label1;  // "Reading Panel :" until a reader sets it
  QLabel* panelNo; // "0" until a reader sets it
  QProgressBar* ProgressBar;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The dialog font as it was last set on the window.
  platform::FontSpec setFont_;
  bool fontSet_ = false;
};

// Nil when no windowing application runs.
TpltReading* pltReading();
