#pragma once
// The splash window and the shared about box.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>

#include "platform/ui/Form.h"

// The start-up splash window.
class TRedoroVuvuz : public platform::Form {
public:
  TRedoroVuvuz();
  QLabel* Image1;
  QLabel* Label1;
};

// The about box, shared by the five programs; its font object is the dialog font.
class TVivoraZivezDia : public platform::Form {
public:
  TVivoraZivezDia();
  QLabel* programName;
  QLabel* LabelVersion;
  QLabel* LabelDate;
  QFrame* Bevel1;
  QFrame* Bevel2;
  QLabel* Image2;
  QPlainTextEdit* Memo1;
  QPushButton* Default;

  void FormShow();
  void DefaultClick();

protected:
  void showEvent(QShowEvent* event) override;
};

TRedoroVuvuz& RedoroVuvuz();
TVivoraZivezDia& VivoraZivezDia();
