#pragma once
// What the tests of the layouts laid in twist seams (the dorava's and the tent's) share: the
// seam list set and read as (luff, leech) pairs, the panel list newest first, and the fabric
// check and Twist seams window answered OK as they come.
#include <utility>
#include <vector>

#include "layout/DesignPanel.h"
#include "platform/testing/ModalDriver.h"
#include "testing/FormControls.h"

namespace twisttest {

inline std::vector<std::pair<double, double>> Seams() {
  std::vector<std::pair<double, double>> r;
  for (TwistSeam* s = PanelLayout.twistSeams; s; s = s->next)
    r.push_back({s->luff, s->leech});
  return r;
}

inline void SetSeams(const std::vector<std::pair<double, double>>& seams) {
  FreeTwistSeams();
  TwistSeam** link = &PanelLayout.twistSeams;
  for (auto [luff, leech] : seams) {
    *link = NewTwistSeam();
    (*link)->luff = luff;
    (*link)->leech = leech;
    link = &(*link)->next;
  }
}

inline std::vector<Panel3D*> Panels() {
  std::vector<Panel3D*> r;
  for (Panel3D* p = PanelLayout.panels; p; p = p->next)
    r.push_back(p);
  return r;
}

inline void AcceptFabricCheck() {
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "Ok"); }, "TfabricDia");
}
inline void AcceptTwistSeams() {
  uitest::Answer([](platform::Form& f) { testsupport::Click(f, "OK"); }, "TTwistDia");
}

} // namespace twisttest
