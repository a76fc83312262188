// Memory the allocator keeps after a large free, handed back to the system.
#pragma once

namespace chat {

// Gives freed heap memory back where the allocator keeps it (glibc); nothing elsewhere.
void GiveBackFreedMemory();

}  // namespace chat
