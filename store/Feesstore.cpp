#include "Feesstore.h"
