#include "QelHome.h"
