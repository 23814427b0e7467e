#include "Lessonstore.h"
