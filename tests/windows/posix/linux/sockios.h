// Stands in for <linux/sockios.h> in the Windows build of the test suites.
#pragma once
#include "posix_sockets.h"
