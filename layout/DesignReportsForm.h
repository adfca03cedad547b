#pragma once
// The "Dimensions" and "Offsets" report windows: the report in a memo with a "Print" menu
// (the offsets report also "Preferences").
#include <QAction>
#include <QPlainTextEdit>

#include <string>
#include <vector>

#include "platform/ui/Form.h"

class QPrinter;

class TReportForm : public platform::Form {
public:
  explicit TReportForm(const char* caption, const char* memoName);
  QPlainTextEdit* memo;
  QAction* Print2;
  void Fill(const std::vector<std::string>& lines);
  void Print2Click();
};

class TPrintDim : public TReportForm {
public:
  TPrintDim();
};

class TPrintOff : public TReportForm {
public:
  TPrintOff();
  QAction* Preferences2;
  void Preferences2Click();
  std::string fileName;
};

// The lines printed at the left edge one line height apart, a page holding what fits: the
// first page starts one line down, the others at the top. The number of pages printed.
int PrintReportLines(QPrinter& printer, const std::vector<std::string>& lines);

TPrintDim& PrintDimForm();
TPrintOff& PrintOffForm();
