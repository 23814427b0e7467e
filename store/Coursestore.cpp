#include "Coursestore.h"
