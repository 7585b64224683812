#pragma once

#include "gpu/gpu.h"

namespace loam::gpu {

// Copies a texture view onto another of the same size by drawing it, which works between formats
// and usages a texture copy would not allow (a render target onto a surface texture). The target's
// format is fixed at construction; the source must be a filterable-float 2D view.
class TextureBlitter {
 public:
  TextureBlitter(const Device& device, TextureFormat format);

  // Records one pass into `encoder` that replaces `target` with `source`.
  void copy(const CommandEncoder& encoder, const TextureView& source, const TextureView& target) const;

  TextureFormat format() const { return format_; }

 private:
  Device device_;
  TextureFormat format_;
  BindGroupLayout layout_;
  RenderPipeline pipeline_;
};

}  // namespace loam::gpu
