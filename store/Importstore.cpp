#include "Importstore.h"
