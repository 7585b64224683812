#pragma once

#include <filesystem>

// A fault hook of the Windows branch, installed only by tests: where the system makes no link that its
// own calls and the C++ library see (Wine answers that it made a symbolic link and makes nothing), a test
// makes an ordinary entry and marks it here. From then on the platform layer treats that entry as the
// reparse point it stands for: reported as a link, followed on the way to what lies beyond it and by the
// calls that follow links. The product never marks anything.
namespace loam::platform::link_marks {

// Reports `entry` as a symbolic link to the absolute path `target` for as long as `entry` stays the
// same file: a replacement made at that name later is not marked.
void mark(const std::filesystem::path& entry, const std::filesystem::path& target);
// Forgets the marks made within `folder`, before it is removed.
void forget_within(const std::filesystem::path& folder);

}  // namespace loam::platform::link_marks
