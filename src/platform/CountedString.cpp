#include "CountedString.h"
