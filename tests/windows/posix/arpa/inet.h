// Stands in for <arpa/inet.h> in the Windows build of the test suites.
#pragma once
#include "posix_sockets.h"
