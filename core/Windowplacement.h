// Where windows appear: every window and dialog opens centred on the screen.
#pragma once

class QWidget;

void CentreOnScreen(QWidget* window);
