#pragma once

namespace zorva::shell {
// Makes Homescape's own windows known to the runtime.
void registerForms();

// Before the application opens its display: the desktop idles for hours
// and repaints its clock every second. On X11 each repaint through shared
// memory costs a wait for the server's word that it is done, two more
// wakeups a second (bench/README.md: clock); its windows are small, and a
// plain copy is as quick. The programs it starts paint as they choose
// (RealHost::launch takes the setting out of their environment).
void paintForLongIdling();
} // namespace zorva::shell
