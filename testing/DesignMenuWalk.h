#pragma once
// The lines that every design program's menu walk (testing/MenuWalk.h) has alike: Zoom (a box
// dragged from the drawing area's centre changes the picture) and Unzoom (changes it back),
// the pop-up menu's animation (a click in the drawing area ends it) and the five stored views,
// each stored and then recalled.
#include <QImage>
#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "design/DesignView.h"
#include "testing/DesignWindowInput.h"
#include "testing/MenuWalk.h"

namespace walktest {

inline std::vector<Item> ZoomLines(TviewScreen& w, const std::string& zoom,
                                   const std::string& unzoom) {
  auto whole = std::make_shared<QImage>();
  auto zoomed = std::make_shared<QImage>();
  return {{zoom,
           {},
           "",
           [&w, whole, zoomed] {
             const QPoint c = w.client->rect().center();
             Drag(w, c, c + QPoint(40, 30));
             *zoomed = Picture(w);
             return *zoomed != *whole;
           },
           [&w, whole] { *whole = Picture(w); }},
          {unzoom, {}, "", [&w, zoomed] { return Picture(w) != *zoomed; }}};
}

inline Item AnimateLine(TviewScreen& w) {
  auto picture = std::make_shared<QImage>();
  return {"animate3",
          {},
          "",
          [&w, picture] { return Picture(w) != *picture; },
          [&w, picture] { *picture = Picture(w); },
          [&w] { Drag(w, w.client->rect().center(), w.client->rect().center()); }};
}

inline std::vector<Item> StoredViewLines() {
  const char* const store[] = {"View11", "View22", "View32", "View42", "View52"};
  const char* const recall[] = {"View1", "View21", "View31", "View41", "View51"};
  std::vector<Item> t;
  for (int n = 0; n < 5; ++n)
    t.push_back({store[n], {}, "", [n] { return UpdateStoredViewItem(n + 1).enabled; }});
  for (int n = 0; n < 5; ++n)
    t.push_back({recall[n], {}, "", [n] { return UpdateStoredViewItem(n + 1).checked; }});
  return t;
}

} // namespace walktest
