#include "RegistryKey.h"
