#include "Peoplestore.h"
