#include "XoManager.h"
