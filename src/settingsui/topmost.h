#pragma once

class QWidget;

namespace ayarmodul {

// Puts the window into the topmost band or takes it out, as each system
// allows; the window keeps its place and size.
void setTopmost(QWidget *form, bool on);

} // namespace ayarmodul
