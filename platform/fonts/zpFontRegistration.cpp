/*
 * Destroying a registration asks its service to drop the entry with the registration's id.
 */
#include "platform/fonts/zpFontRegistration.h"

#include "platform/fonts/zpFontService.h"

namespace tolvane {

TzpFontRegistration::~TzpFontRegistration() { FService.Unregister(FId); }

}  // namespace tolvane
