#pragma once
// The dorava's "Twist seams" window: the shared twist-seam editor without its Battens button,
// its edge labels in the luff and leech colours, and a Delete that leaves the list's first
// seam alone.
struct TwistDialogInput;

// The variants table's ShowTwistSeams: true on OK; a changed seam marks the panel layout
// modified.
bool DoravaShowTwistSeams(const TwistDialogInput& input, bool& changed);
