#pragma once
// Builds the pages of the tabbed option dialogs: one grid of two columns per tab, each number
// field with the label that names it (its buddy), boxes and radio rows across both columns.
#include <initializer_list>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

QGridLayout* AddOptionPage(QTabWidget* tabs, const char* caption);
QLineEdit* AddLabelledEdit(QGridLayout* page, const char* name, const char* caption);
QCheckBox* AddOptionBox(QGridLayout* page, const char* name, const char* caption);
// Exclusive radio buttons in a group box, named `name` followed by 0, 1, ...
std::vector<QRadioButton*> AddOptionRadios(QGridLayout* page, const char* name, const char* caption,
                                           std::initializer_list<const char*> items);
// Shows or hides an edit of `form` together with the label that names it.
void ShowWithLabel(QWidget* form, QWidget* edit, bool visible);
