#include "driver/settings.h"

settings run_settings;
