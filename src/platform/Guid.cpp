#include "Guid.h"
