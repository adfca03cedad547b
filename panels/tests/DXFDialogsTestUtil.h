#pragma once
// Drawings for the tests of the DXF dialogs: a layer table, lines, squares and header units,
// and the widgets of a form by name.
#include <gtest/gtest.h>

#include <string>

#include "panels/tests/DXFTestUtil.h"
#include "platform/ui/Form.h"
#include "testing/FormControls.h"

namespace dxftest {

// Layer flags: 1 frozen, 2 hidden.
inline std::string LayerTable(std::initializer_list<Pair> layers) {
  std::string s = Pairs({{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LAYER"}});
  for (const Pair& l : layers)
    s += Pairs({{0, "LAYER"},
                {2, l.second},
                {70, std::to_string(l.first & 1)},
                {62, (l.first & 2) ? "-7" : "7"}});
  return s + Pairs({{0, "ENDTAB"}, {0, "ENDSEC"}});
}

inline std::string Line(const std::string& layer, double x1, double y1, double x2, double y2) {
  return Pairs({{0, "LINE"},
                {8, layer},
                {10, std::to_string(x1)},
                {20, std::to_string(y1)},
                {11, std::to_string(x2)},
                {21, std::to_string(y2)}});
}

inline std::string Square(const std::string& layer, double x, double y, double size) {
  return Line(layer, x, y, x + size, y) + Line(layer, x + size, y, x + size, y + size) +
         Line(layer, x + size, y + size, x, y + size) + Line(layer, x, y + size, x, y);
}

inline std::string Header(const std::string& insunits) {
  return Pairs({{0, "SECTION"}, {2, "HEADER"}, {9, "$INSUNITS"}, {70, insunits}, {0, "ENDSEC"}});
}

using testsupport::Child;

} // namespace dxftest
