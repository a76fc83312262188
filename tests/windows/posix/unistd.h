// Stands in for <unistd.h> in the Windows build of the test suites.
#pragma once
#include_next <unistd.h>
#include "posix_sockets.h"
