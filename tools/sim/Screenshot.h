#pragma once

#include <string>

/// Writes the pixels of the frame just drawn (the view's whole drawable) to `path` as a PNG. False, with
/// one line in `error`, when there is no view or the file cannot be written.
bool writeScreenshot(const std::string& path, std::string* error);
