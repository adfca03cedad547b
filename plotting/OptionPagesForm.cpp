/*
 * Builds option pages from the top down: AddOptionPage makes a tab with its grid, and the other
 * builders append to that grid, so the order of calls is the order on the page. New widgets are
 * parented to the grid's parent widget, which therefore has to exist first.
 */
#include "plotting/OptionPagesForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

QGridLayout* AddOptionPage(QTabWidget* tabs, const char* caption) {
  auto* page = new QWidget;
  page->setObjectName(caption);
  auto* grid = new QGridLayout(page);
  tabs->addTab(page, caption);
  return grid;
}

QLineEdit* AddLabelledEdit(QGridLayout* page, const char* name, const char* caption) {
  // Read once, before either widget goes in, so that label and edit share the row.
  int row = page->rowCount();
  auto* label = new QLabel(caption, page->parentWidget());
  auto* e = new QLineEdit(page->parentWidget());
  e->setObjectName(name);
  // This link is what ShowWithLabel searches for later.
  label->setBuddy(e);
  page->addWidget(label, row, 0);
  page->addWidget(e, row, 1);
  return e;
}

QCheckBox* AddOptionBox(QGridLayout* page, const char* name, const char* caption) {
  auto* b = new QCheckBox(caption, page->parentWidget());
  b->setObjectName(name);
  page->addWidget(b, page->rowCount(), 0, 1, 2);
  return b;
}

std::vector<QRadioButton*> AddOptionRadios(QGridLayout* page, const char* name, const char* caption,
                                           std::initializer_list<const char*> items) {
  auto* group = new QGroupBox(caption, page->parentWidget());
  group->setObjectName(name);
  auto* l = new QHBoxLayout(group);
  auto* exclusive = new QButtonGroup(group);
  std::vector<QRadioButton*> buttons;
  int i = 0;
  for (const char* item : items) {
    auto* r = new QRadioButton(item, group);
    // With the name "Mode" and three items the buttons become Mode0, Mode1 and Mode2.
    r->setObjectName(QString("%1%2").arg(name).arg(i++));
    exclusive->addButton(r);
    l->addWidget(r);
    buttons.push_back(r);
  }
  page->addWidget(group, page->rowCount(), 0, 1, 2);
  return buttons;
}

void ShowWithLabel(QWidget* form, QWidget* edit, bool visible) {
  edit->setVisible(visible);
  // The search goes through nested children too, so labels inside tab pages are found from the
  // form.
  for (QLabel* l : form->findChildren<QLabel*>())
    if (l->buddy() == edit) l->setVisible(visible);
}
