#include "XoType.h"
