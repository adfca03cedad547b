#pragma once
// A report printed to a PDF, read back by poppler's pdftotext and held to the lines it was
// printed from: the words of every line that has any, in order. The printer lays the words
// out in its own font; a line wider than the page is cut at its edge (the lines are not
// wrapped), and the degree sign comes back as the printer's glyph for it, so such a line is
// passed over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace layouttest {

// The line's words, one blank between them.
inline std::string Words(const std::string& line) {
  std::istringstream in(line);
  std::string out;
  for (std::string w; in >> w;)
    out += (out.empty() ? "" : " ") + w;
  return out;
}

inline void ExpectPrintedAs(const std::string& pdf, const std::vector<std::string>& lines,
                            char degree) {
  const std::string text = pdf + ".txt";
  ASSERT_EQ(0, std::system(("pdftotext -layout '" + pdf + "' '" + text + "'").c_str()))
      << "pdftotext (poppler-utils) is needed";
  std::ifstream in(text);
  std::vector<std::string> printed, wanted;
  for (std::string l; std::getline(in, l);)
    if (!Words(l).empty()) printed.push_back(Words(l));
  for (const std::string& l : lines)
    if (!Words(l).empty()) wanted.push_back(Words(l));
  ASSERT_EQ(wanted.size(), printed.size());
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i].find(degree) != std::string::npos) continue;
    if (wanted[i].size() <= 60) {
      EXPECT_EQ(wanted[i], printed[i]);
    } else {
      EXPECT_EQ(0u, wanted[i].rfind(printed[i], 0)) << printed[i];
      EXPECT_GE(printed[i].size(), 60u) << printed[i];
    }
  }
}

} // namespace layouttest
