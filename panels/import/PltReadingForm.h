#pragma once
// The form behind panels/import/PltReading.h.
#include <QLabel>
#include <QProgressBar>

#include "platform/ui/Form.h"

// The panel-file progress window.
class TpltReading : public platform::Form {
public:
  TpltReading();

  QLabel* Label1;  // "Reading Panel :" until a reader sets it
  QLabel* panelNo; // "0" until a reader sets it
  QProgressBar* ProgressBar;

protected:
  void showEvent(QShowEvent* event) override;
};

// Nil when no windowing application runs.
TpltReading* pltReading();
