#include "Settingsstore.h"
