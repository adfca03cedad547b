#pragma once
// The "Generate New Panels" dialog of the step into the nest.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/Form.h"

class TCreateNest : public platform::Form {
public:
  TCreateNest();
  QCheckBox* CreatePatches;
  QGroupBox* RadioGroup1;
  QRadioButton* Warp;
  QRadioButton* Fill;
  QCheckBox* MarkBase;
  QCheckBox* FanSeams;
  QPushButton* No;
  QPushButton* Yes;
  // The patch options are offered only while patches are to be made.
  void ShowPatchOptions(bool visible);
  void CreatePatchesClick();
};

TCreateNest& CreateNestForm();
