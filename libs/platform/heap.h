#pragma once

namespace loam::platform {

// Sets the C library's heap up for a program that allocates and frees large blocks every frame: the
// software Vulkan driver builds its per-frame bins in fresh heap memory, and a heap that hands the top
// of its memory back to the system as soon as it is free takes page faults for all of it again on the
// next frame. It also bounds how many heaps the worker threads spread over, so that what one world's
// workers freed is found again by the next world's. Called once, first thing in the program.
void keep_heap_between_frames();

// Hands the heap's free memory back to the system, every heap and the kept top too: called when a
// play session has ended, whose world the title no longer needs.
void give_back_free_heap();

}  // namespace loam::platform
