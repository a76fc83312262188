// The Windows heap gives large freed blocks back by itself.
#include "platform/memory.h"

namespace chat {

void GiveBackFreedMemory() {}

}  // namespace chat
