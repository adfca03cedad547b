#pragma once
// What the dorava's and the tent's dimension dialogs share beyond the sail's dialog base: a
// labelled number edit in a grid row, and OK and Cancel (after an optional button of the
// dialog's own) in a row of their own, OK closing only through what its click does; and a
// label drawn in a colour of the preference record.
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <cstdint>

#include "sail/SailDiaForms.h"

inline QLineEdit* NewEditRow(TSailDia* form, QGridLayout* grid, int row, const char* caption,
                             const char* name) {
  grid->addWidget(new QLabel(caption, form), row, 0);
  auto* e = form->NewControl<QLineEdit>(name);
  grid->addWidget(e, row, 1);
  return e;
}

inline void AddOkCancelOnly(TSailDia* form, QBoxLayout* layout, QPushButton* first = nullptr) {
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  if (first) row->addWidget(first);
  form->AddOkCancelRow(row, form->Ok, form->Cancel, platform::mrNone);
  form->Ok->setObjectName("Ok");
  form->Cancel->setObjectName("Cancel");
}

inline void ColourLabel(QLabel* label, uint32_t colour) {
  QPalette p = label->palette();
  // The preference record holds colours as 0x00BBGGRR.
  p.setColor(QPalette::WindowText,
             QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  label->setPalette(p);
}
