#pragma once
// The panel-file progress window (one for the program's life): a caption, a label, a
// number label and a progress bar, shown without waiting while a panel file or an import
// is read or written. Without a windowing application (a command-line tool, a benchmark)
// these do nothing.
#include <string>

// Shows the window with the caption and label, the number label empty and the bar at 0 of
// 0..maximum, and repaints it.
void ShowPanelFileProgress(const std::string& caption, const std::string& label, int maximum);
void SetPanelFileProgress(int position);
void SetPanelFileNumber(const std::string& text);
void ClosePanelFileProgress();
