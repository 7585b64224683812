#pragma once

namespace loam::platform {

// Has the C library read the local time zone once and keep it. Without a zone named in the
// environment, glibc looks at the system's zone file again on every conversion of a local time, and
// the ZIP reader converts the date of every entry while it opens an archive: a client JAR of some
// thousands of entries then spent most of its opening in those lookups. The zone named is the one the
// library used already, so local times come out the same; a zone the player changes while the program
// runs is seen at its next start. Called once, first thing in the program, before any thread starts,
// since it writes the environment.
void keep_time_zone_loaded();

}  // namespace loam::platform
