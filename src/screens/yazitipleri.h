#pragma once

namespace screens {

// Registers metric-compatible stand-ins for the named fonts the system may
// lack ("Tahoma", "MS Sans Serif"), and sets the windows' default font.
void yaziTipleriniYukle();

} // namespace screens
