#pragma once

namespace loam::platform {

// Sets the C library's heap up for a program that allocates and frees large blocks every frame: the
// software Vulkan driver builds its per-frame bins in fresh heap memory, and a heap that hands the top
// of its memory back to the system as soon as it is free takes page faults for all of it again on the
// next frame. Called once, first thing in the program.
void keep_heap_between_frames();

}  // namespace loam::platform
