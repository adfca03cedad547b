#pragma once
// Shared by the importers' tests: the nest's panels and a panel's curves as lists, and the
// fixtures beside the tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Curves.h"
#include "core/Panel2D.h"

inline std::vector<Panel2D*> Panels() {
  std::vector<Panel2D*> out;
  for (Panel2D* p = NestList; p; p = p->next)
    out.push_back(p);
  return out;
}

inline std::vector<Curve*> Curves(const Panel2D* p) {
  std::vector<Curve*> out;
  for (Curve* c = p->firstCurve; c; c = c->next)
    out.push_back(c);
  return out;
}

inline std::string DataPath(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
