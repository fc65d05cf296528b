#include "XoLibrary.h"
