// Stands in for <fcntl.h> in the Windows build of the test suites.
#pragma once
#include_next <fcntl.h>
#include "posix_sockets.h"
