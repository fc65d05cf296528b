#include "Privileges.h"
