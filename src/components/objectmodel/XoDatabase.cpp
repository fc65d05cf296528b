#include "XoDatabase.h"
