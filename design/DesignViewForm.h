#pragma once
// Printing the design view through Qt's printer: the print dialog, or a PDF file when a path
// is given.
#include <string>

class TGLView;

// The 2-D picture drawn on the page, or in render mode the rendered picture of `glView`.
// False when the dialog was cancelled or the page could not be written.
bool Screen1Click(TGLView* glView, const std::string& pdfPath = {});
