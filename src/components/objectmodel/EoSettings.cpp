#include "EoSettings.h"
