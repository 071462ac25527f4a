// How the C library's heap gives memory back. Call once at program start, before
// other threads run.
#pragma once

// Keeps large freed blocks in the heap for the next use instead of returning them
// to the system at once: a document export allocates and frees buffers of megabytes
// per page, and each fresh block from the system costs page faults and zeroing.
void KeepFreedMemoryForReuse();
