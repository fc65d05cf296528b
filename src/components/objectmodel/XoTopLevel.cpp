#include "XoTopLevel.h"
