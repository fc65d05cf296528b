#include "EoLocation.h"
