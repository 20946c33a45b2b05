// The window's look: one style sheet for all its controls.
#pragma once

#include <QString>

namespace tolvane {

QString SkinStyleSheet();

}  // namespace tolvane
