// Stands in for <sys/ioctl.h> in the Windows build of the test suites.
#pragma once
#include "posix_sockets.h"
