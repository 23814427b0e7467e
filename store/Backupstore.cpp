#include "Backupstore.h"
