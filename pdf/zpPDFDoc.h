// The document class the program creates.
#pragma once

#include "pdf/zpCstPDFDoc.h"

namespace tolvane {

class TzpPDFDocument : public TzpExPDFDocument {};

}  // namespace tolvane
