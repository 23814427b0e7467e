// Where windows appear: every window and dialog opens centred on the
// screen; the lists, reports and the print window fill it.
#pragma once

class QWidget;

void CentreOnScreen(QWidget* window);
// Maximized: the window takes the screen's working area at once, so it
// fills the screen also where no window manager maximizes it.
void Maximize(QWidget* window);
