// The desktop shell's verbs on files.
#pragma once

#include <string>

namespace tolvane {

// Opens the file (a local path) with the program the desktop associates
// with its kind, as the shell's "open" verb does; nothing happens where
// there is no desktop to ask.
void ShellOpen(const std::string& path);

}  // namespace tolvane
