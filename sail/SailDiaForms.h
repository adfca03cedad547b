#pragma once
// What the sail's dialogs share: the "Units" button beside OK and Cancel, number edits that
// read back when left and remember which had the focus, Up and Down between the edits, and
// the modal show at the mouse in the dialog font.
#include <QBoxLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <vector>

#include "platform/ui/Form.h"

class TSailDia : public platform::Form {
public:
  explicit TSailDia(const char* caption);

  // "Units", then OK and Cancel at the right, in a row added to `layout`; OK closes only
  // through what its click does.
  void AddUnitsOkCancel(QBoxLayout* layout);
  // Each edit runs `onExit` when it is left and is remembered while it has the focus.
  void WatchEdits(const std::vector<QLineEdit*>& edits, std::function<void(QLineEdit*)> onExit);
  // True when a shown edit holds a typed value not yet read back: OK then applies it and the
  // dialog stays open, so that what follows from it shows before the close.
  static bool AnyTyped(const std::vector<QLineEdit*>& edits);
  // The button shows the current unit suffix.
  void ShowUnitSuffix();
  // Toggles the program-wide percent display and shows its suffix.
  void ToggleUnits();
  // The dialog font, the place at the mouse, the modal show; returns the modal result.
  int RunModal();

  // A control named as the form names it, with its caption, put in the grid's cell (or, with
  // no grid, left for the caller to place).
  template <class W>
  W* NewControl(const char* name, const QString& caption = {}, QGridLayout* grid = nullptr,
                int row = 0, int column = 0) {
    auto* w = new W(this);
    w->setObjectName(name);
    if constexpr (requires { w->setText(caption); })
      if (!caption.isEmpty()) w->setText(caption);
    if (grid) grid->addWidget(w, row, column);
    return w;
  }
  // A speed button of a group: checkable, with its hint, never taking the focus.
  QToolButton* NewSpeedButton(const char* name, const char* caption, const char* hint,
                              QGridLayout* grid = nullptr, int row = 0, int column = 0);

  QPushButton* Units = nullptr;
  QPushButton* Ok = nullptr;
  QPushButton* Cancel = nullptr;
  QLineEdit* lastEdit = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
