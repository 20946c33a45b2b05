// The document class the program creates.
#pragma once

#include "render/zpExProPDFDoc.h"

namespace tolvane {

class TzpPDFDocument : public TzpExProPDFDocument {};

}  // namespace tolvane
