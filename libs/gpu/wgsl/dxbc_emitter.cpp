#include "gpu/wgsl/dxbc_emitter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <optional>
#include <set>

#include "gpu/wgsl/dxbc_container.h"

namespace loam::wgsl {
namespace {

// Opcodes of the tokenized program format.
enum Op : std::uint32_t {
  kAdd = 0,
  kAnd = 1,
  kBreak = 2,
  kBreakc = 3,
  kDiscard = 13,
  kDiv = 14,
  kDp2 = 15,
  kDp3 = 16,
  kDp4 = 17,
  kElse = 18,
  kEndif = 21,
  kEndloop = 22,
  kEq = 24,
  kExp = 25,
  kFrc = 26,
  kFtoi = 27,
  kFtou = 28,
  kGe = 29,
  kIadd = 30,
  kIf = 31,
  kIeq = 32,
  kIge = 33,
  kIlt = 34,
  kImax = 36,
  kImin = 37,
  kImul = 38,
  kIne = 39,
  kIneg = 40,
  kItof = 43,
  kLd = 45,
  kLog = 47,
  kLoop = 48,
  kLt = 49,
  kMad = 50,
  kMin = 51,
  kMax = 52,
  kCustomData = 53,
  kMov = 54,
  kMovc = 55,
  kMul = 56,
  kNe = 57,
  kNot = 59,
  kOr = 60,
  kResinfo = 61,
  kRet = 62,
  kRoundNi = 65,
  kRsq = 68,
  kSample = 69,
  kSampleL = 72,
  kSqrt = 75,
  kSincos = 77,
  kUlt = 79,
  kUge = 80,
  kUmax = 83,
  kUmin = 84,
  kUtof = 86,
  kDclResource = 88,
  kDclConstantBuffer = 89,
  kDclSampler = 90,
  kDclInput = 95,
  kDclInputSgv = 96,
  kDclInputPs = 98,
  kDclInputPsSiv = 100,
  kDclOutput = 101,
  kDclOutputSiv = 103,
  kDclTemps = 104,
  kDclIndexableTemp = 105,
  kDclGlobalFlags = 106,
};

// Operand types.
enum OperandType : std::uint32_t {
  kTemp = 0,
  kInput = 1,
  kOutput = 2,
  kIndexableTemp = 3,
  kImmediate = 4,
  kSampler = 6,
  kResource = 7,
  kConstantBuffer = 8,
  kImmediateConstantBuffer = 9,
  kNull = 13,
};

constexpr std::uint32_t kTestNonZero = 1u << 18;
constexpr std::uint32_t kTrue = 0xFFFFFFFFu;

struct Index {
  std::uint32_t imm = 0;
  int rel = -1;  // a temp whose .x is added
};

// A source operand: a register (or immediate values) read through a swizzle.
struct Src {
  std::uint32_t type = kTemp;
  std::array<Index, 3> idx{};
  std::uint32_t dims = 1;
  std::array<std::uint8_t, 4> swz = {0, 1, 2, 3};
  std::array<std::uint32_t, 4> imm{};
  bool neg = false;
  bool abs = false;
};

// A scalar or vector value: `n` components of `src`.
struct Leaf {
  Src src{};
  std::uint32_t n = 1;
};

Src imm4(std::array<std::uint32_t, 4> v) {
  Src s{.type = kImmediate, .dims = 0};
  s.imm = v;
  return s;
}
Src imm1(std::uint32_t v) { return imm4({v, v, v, v}); }
Src immf(float f) { return imm1(std::bit_cast<std::uint32_t>(f)); }

Src temp(std::uint32_t reg) { return Src{.type = kTemp, .idx = {Index{reg}}, .dims = 1}; }

// Reads components `swizzle` of `s`.
Src swizzled(Src s, const std::array<std::uint8_t, 4>& swizzle) {
  if (s.type == kImmediate) {
    const std::array<std::uint32_t, 4> v = s.imm;
    for (int k = 0; k < 4; ++k) s.imm[static_cast<std::size_t>(k)] = v[swizzle[static_cast<std::size_t>(k)]];
    return s;
  }
  const std::array<std::uint8_t, 4> old = s.swz;
  for (int k = 0; k < 4; ++k) s.swz[static_cast<std::size_t>(k)] = old[swizzle[static_cast<std::size_t>(k)]];
  return s;
}

// The value as a four-component source: components past its size repeat its last one, so that
// scalars spread over vectors.
Src wide(const Leaf& l) {
  std::array<std::uint8_t, 4> sw{};
  for (std::uint32_t k = 0; k < 4; ++k) sw[k] = static_cast<std::uint8_t>(std::min(k, l.n - 1));
  return swizzled(l.src, sw);
}

Src component(const Leaf& l, std::uint32_t k) {
  const auto c = static_cast<std::uint8_t>(k);
  return swizzled(l.src, {c, c, c, c});
}

// The destination of an instruction: a register and the components written.
struct Dst {
  std::uint32_t type = kTemp;
  std::array<Index, 3> idx{};
  std::uint32_t dims = 1;
  std::uint8_t mask = 0xF;
};

Dst temp_dst(std::uint32_t reg, std::uint32_t n) {
  return Dst{.type = kTemp, .idx = {Index{reg}}, .dims = 1, .mask = static_cast<std::uint8_t>((1u << n) - 1)};
}
Dst null_dst() { return Dst{.type = kNull, .dims = 0, .mask = 0}; }

class Code {
 public:
  std::vector<std::uint32_t> words{};
  std::uint32_t last = ~0u;  // the opcode of the last instruction

  // Whether the last instruction leaves its block: code right after it would never run, and the
  // translation to SPIR-V takes no instructions after a block's end.
  bool ended() const { return last == kRet || last == kBreak; }

  void index_words(std::vector<std::uint32_t>& out, const std::array<Index, 3>& idx, std::uint32_t dims) {
    for (std::uint32_t i = 0; i < dims; ++i) {
      out.push_back(idx[i].imm);
      if (idx[i].rel >= 0) {
        // The relative part: a temp's x component.
        out.push_back(1u | (2u << 2) | (0u << 4) | (kTemp << 12) | (1u << 20));
        out.push_back(static_cast<std::uint32_t>(idx[i].rel));
      }
    }
  }

  static std::uint32_t index_reps(const std::array<Index, 3>& idx, std::uint32_t dims) {
    std::uint32_t reps = 0;
    for (std::uint32_t i = 0; i < dims; ++i) {
      if (idx[i].rel >= 0) reps |= 3u << (22 + 3 * i);  // an immediate plus a relative register
    }
    return reps;
  }

  void src(std::vector<std::uint32_t>& out, const Src& s, bool scalar) {
    if (s.type == kImmediate) {
      // Modifiers are only put on floats: they fold into the values' sign bits.
      std::array<std::uint32_t, 4> v = s.imm;
      for (std::uint32_t& x : v) {
        if (s.abs) x &= 0x7FFFFFFFu;
        if (s.neg) x ^= 0x80000000u;
      }
      if (scalar) {
        out.push_back(1u | (kImmediate << 12));
        out.push_back(v[0]);
      } else {
        out.push_back(2u | (kImmediate << 12));
        out.insert(out.end(), v.begin(), v.end());
      }
      return;
    }
    std::uint32_t token = (s.type << 12) | (s.dims << 20) | index_reps(s.idx, s.dims);
    if (s.type == kSampler) {
      // Samplers are read whole.
    } else if (scalar) {
      token |= 2u | (2u << 2) | (static_cast<std::uint32_t>(s.swz[0]) << 4);
    } else {
      token |= 2u | (1u << 2) |
               ((s.swz[0] | s.swz[1] << 2 | s.swz[2] << 4 | static_cast<std::uint32_t>(s.swz[3]) << 6) << 4);
    }
    const bool modified = s.neg || s.abs;
    if (modified) token |= 1u << 31;
    out.push_back(token);
    if (modified) out.push_back(1u | ((s.neg && s.abs ? 3u : s.neg ? 1u : 2u) << 6));
    index_words(out, s.idx, s.dims);
  }

  void dst(std::vector<std::uint32_t>& out, const Dst& d) {
    if (d.type == kNull) {
      out.push_back(kNull << 12);
      return;
    }
    out.push_back(2u | (static_cast<std::uint32_t>(d.mask) << 4) | (d.type << 12) | (d.dims << 20) |
                  index_reps(d.idx, d.dims));
    index_words(out, d.idx, d.dims);
  }

  // One instruction; bit i of `scalars` marks source i as read through one selected component.
  void op(std::uint32_t opcode, const std::vector<Dst>& dsts, const std::vector<Src>& srcs, std::uint32_t controls = 0,
          std::uint32_t scalars = 0) {
    std::vector<std::uint32_t> body;
    for (const Dst& d : dsts) dst(body, d);
    for (std::size_t i = 0; i < srcs.size(); ++i) src(body, srcs[i], ((scalars >> i) & 1u) != 0);
    last = opcode & 0x7FF;
    words.push_back(opcode | controls | static_cast<std::uint32_t>(body.size() + 1) << 24);
    words.insert(words.end(), body.begin(), body.end());
  }
};

// Where a value of any type lives.
struct Place {
  enum class Kind : std::uint8_t { Leaves, Cb, Icb, Indexable };
  Kind kind = Kind::Leaves;
  TypeId type = kNoType;
  std::vector<Leaf> leaves{};  // Leaves: scalars and vectors in order
  // Cb: a constant buffer range and a byte offset; Icb: a row of the immediate constant buffer;
  // Indexable: a row of indexable temp `reg`. Rows hold one leaf each.
  std::uint32_t range = 0;
  std::uint32_t reg = 0;
  std::uint64_t offset = 0;
  int rel = -1;  // a temp whose .x adds rows (cb: rows of 16 bytes)
};

std::uint64_t round_up(std::uint64_t v, std::uint64_t a) { return a == 0 ? v : (v + a - 1) / a * a; }

struct Frame {
  int result_reg = -1;  // first temp of the result, -1 in the entry point
  std::vector<std::uint32_t> result_regs{};
  bool in_loop = false;  // returns break out of the loop wrapped around the body
  int flag = -1;         // set when a return leaves nested loops
  int loops = 0;
};

class Emitter {
 public:
  Emitter(std::string_view path, const Program& p, EntryPoint& entry)
      : path_(path), p_(p), ty_(p.types), entry_(entry) {}

  Result<void> run(int index) {
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
    stage_ = f.stage;
    LOAM_TRY(bind_inputs(index));
    frames_.push_back(Frame{});
    LOAM_TRY(block(f.body));
    frames_.pop_back();
    if (!code_.ended()) code_.op(kRet, {}, {});
    entry_.dxbc = finish();
    return {};
  }

 private:
  std::unexpected<Error> fail(Pos pos, std::string_view what) const {
    return std::unexpected(error_at(path_, pos, fmt::format("Direct3D: {}", what)));
  }

  std::uint32_t fresh(std::uint32_t count = 1) {
    const std::uint32_t r = temps_;
    temps_ += count;
    return r;
  }

  // ---- Layouts ----

  std::uint32_t slots(TypeId id) const {
    const TypeInfo& t = ty_[id];
    switch (t.kind) {
      case TypeKind::Matrix: return 4;
      case TypeKind::Array: return t.count * slots(t.element);
      case TypeKind::Struct: {
        std::uint32_t n = 0;
        for (const StructMemberType& m : ty_.struct_members[static_cast<std::size_t>(t.struct_index)])
          n += slots(m.type);
        return n;
      }
      default: return 1;
    }
  }

  std::uint32_t width(TypeId id) const {
    const TypeInfo& t = ty_[id];
    return t.kind == TypeKind::Vector ? t.count : t.kind == TypeKind::Matrix ? 4 : 1;
  }

  std::uint64_t member_offset(int s, std::size_t member) const {
    std::uint64_t at = 0;
    const auto& members = ty_.struct_members[static_cast<std::size_t>(s)];
    for (std::size_t i = 0; i <= member; ++i) {
      const Layout l = wgsl_layout(ty_, members[i].type);
      at = round_up(at, l.align);
      if (i == member) return at;
      at += l.size;
    }
    return at;
  }

  std::uint64_t array_stride(TypeId array) const {
    const Layout l = wgsl_layout(ty_, ty_[array].element);
    return round_up(l.size, l.align);
  }

  // ---- Places ----

  // The scalars and vectors of a place, as sources.
  std::vector<Leaf> leaves(const Place& p) {
    if (p.kind == Place::Kind::Leaves) return p.leaves;
    std::vector<Leaf> out;
    collect(p, p.type, p.offset, out);
    return out;
  }

  void collect(const Place& p, TypeId type, std::uint64_t offset, std::vector<Leaf>& out) {
    const TypeInfo& t = ty_[type];
    if (t.kind == TypeKind::Struct) {
      const auto& members = ty_.struct_members[static_cast<std::size_t>(t.struct_index)];
      std::uint64_t slot = offset;
      for (std::size_t m = 0; m < members.size(); ++m) {
        if (p.kind == Place::Kind::Cb) {
          collect(p, members[m].type, offset + member_offset(t.struct_index, m), out);
        } else {
          collect(p, members[m].type, slot, out);
          slot += slots(members[m].type);
        }
      }
      return;
    }
    if (t.kind == TypeKind::Array) {
      const std::uint64_t stride = p.kind == Place::Kind::Cb ? array_stride(type) : slots(t.element);
      for (std::uint32_t i = 0; i < t.count; ++i) collect(p, t.element, offset + i * stride, out);
      return;
    }
    if (t.kind == TypeKind::Matrix) {
      // Columns of four floats, a row each.
      for (std::uint32_t i = 0; i < 4; ++i) collect_leaf(p, 4, offset + i * (p.kind == Place::Kind::Cb ? 16 : 1), out);
      return;
    }
    collect_leaf(p, width(type), offset, out);
  }

  void collect_leaf(const Place& p, std::uint32_t n, std::uint64_t offset, std::vector<Leaf>& out) {
    Leaf l{.n = n};
    if (p.kind == Place::Kind::Cb) {
      l.src = Src{.type = kConstantBuffer,
                  .idx = {Index{p.range}, Index{p.reg}, Index{static_cast<std::uint32_t>(offset / 16), p.rel}},
                  .dims = 3};
      const auto first = static_cast<std::uint8_t>((offset % 16) / 4);
      for (std::uint8_t k = 0; k < 4; ++k) l.src.swz[k] = static_cast<std::uint8_t>(std::min(first + k, 3));
    } else if (p.kind == Place::Kind::Indexable) {
      l.src = Src{
          .type = kIndexableTemp, .idx = {Index{p.reg}, Index{static_cast<std::uint32_t>(offset), p.rel}}, .dims = 2};
    } else {
      l.src =
          Src{.type = kImmediateConstantBuffer, .idx = {Index{static_cast<std::uint32_t>(offset), p.rel}}, .dims = 1};
    }
    out.push_back(l);
  }

  // Leaves `first`.. of a leaves place that make up a part of type `type`.
  Place part(const Place& p, TypeId type, std::uint32_t first) {
    Place out{.kind = Place::Kind::Leaves, .type = type};
    const std::uint32_t n = leaf_count(type);
    out.leaves.assign(p.leaves.begin() + first, p.leaves.begin() + first + n);
    return out;
  }

  std::uint32_t leaf_count(TypeId id) const { return slots(id); }

  // ---- Storage ----

  // Fresh temps for a value of `type`, one per leaf.
  Place storage(TypeId type) {
    Place p{.kind = Place::Kind::Leaves, .type = type};
    std::vector<std::uint32_t> widths;
    flatten(type, widths);
    for (std::uint32_t w : widths) p.leaves.push_back(Leaf{temp(fresh()), w});
    return p;
  }

  void flatten(TypeId type, std::vector<std::uint32_t>& out) const {
    const TypeInfo& t = ty_[type];
    if (t.kind == TypeKind::Struct) {
      for (const StructMemberType& m : ty_.struct_members[static_cast<std::size_t>(t.struct_index)])
        flatten(m.type, out);
    } else if (t.kind == TypeKind::Array) {
      for (std::uint32_t i = 0; i < t.count; ++i) flatten(t.element, out);
    } else if (t.kind == TypeKind::Matrix) {
      for (int i = 0; i < 4; ++i) out.push_back(4);
    } else {
      out.push_back(width(type));
    }
  }

  static Dst dst_of(const Leaf& target) {
    Dst d{.type = target.src.type, .idx = target.src.idx, .dims = target.src.dims, .mask = 0};
    for (std::uint32_t k = 0; k < target.n; ++k) d.mask |= static_cast<std::uint8_t>(1u << target.src.swz[k]);
    return d;
  }

  // Writes `value` into the components of a temp that `target` names.
  void store_leaf(const Leaf& target, const Leaf& value) {
    std::array<std::uint8_t, 4> sw = {0, 0, 0, 0};
    const Src v = wide(value);
    Src placed = v;
    for (std::uint32_t k = 0; k < target.n; ++k) {
      sw[target.src.swz[k]] = static_cast<std::uint8_t>(k);
    }
    placed = swizzled(v, sw);
    code_.op(kMov, {dst_of(target)}, {placed});
  }

  void store(const Place& target, const Place& value) {
    const std::vector<Leaf> from = leaves(value);
    for (std::size_t i = 0; i < target.leaves.size(); ++i) store_leaf(target.leaves[i], from[i]);
  }

  Place copy(const Place& value) {
    Place out = storage(value.type);
    store(out, value);
    return out;
  }

  Leaf fresh_leaf(std::uint32_t n) { return Leaf{temp(fresh()), n}; }

  Place scalar_place(TypeId type, Leaf l) { return Place{.kind = Place::Kind::Leaves, .type = type, .leaves = {l}}; }

  // ---- Entry point inputs and outputs ----

  static dxbc::ComponentType component_type(Scalar s) {
    return s == Scalar::U32   ? dxbc::ComponentType::Uint
           : s == Scalar::I32 ? dxbc::ComponentType::Sint
                              : dxbc::ComponentType::Float;
  }

  // Registers of values at a stage edge: the position takes register 0 and location n register n + 1,
  // on both sides, so that vertex outputs and fragment inputs meet.
  Result<Leaf> input(const Io& io, TypeId type) {
    const std::uint32_t n = width(type);
    const auto mask = static_cast<std::uint8_t>((1u << n) - 1);
    const Scalar scalar = ty_.element_scalar(type);
    dxbc::SignatureElement e{.component_type = component_type(scalar), .mask = mask};
    std::uint32_t reg = 0;
    if (io.builtin == Builtin::Position) {
      e.semantic = "SV_Position";
      e.system_value = dxbc::SystemValue::Position;
      reg = 0;
      e.mask = 0xF;
      // The pixel's centre in window coordinates, as WGSL's position input.
      decls_.op(kDclInputPsSiv | (4u << 11), {Dst{.type = kInput, .idx = {Index{0}}, .dims = 1, .mask = 0xF}}, {});
      decls_.words.push_back(static_cast<std::uint32_t>(dxbc::SystemValue::Position));
      decls_.words[decls_.words.size() - 4] += 1u << 24;
      inputs_.push_back(e);
      // Direct3D gives the clip w where WGSL's position holds its reciprocal.
      const Src v0{.type = kInput, .idx = {Index{0}}, .dims = 1};
      const Leaf position = fresh_leaf(4);
      code_.op(kMov, {dst_of(position)}, {v0});
      Dst w = dst_of(position);
      w.mask = 0x8;
      code_.op(kDiv, {w}, {immf(1.0f), v0});
      return position;
    } else if (io.builtin == Builtin::VertexIndex || io.builtin == Builtin::InstanceIndex) {
      const bool vertex = io.builtin == Builtin::VertexIndex;
      e.semantic = vertex ? "SV_VertexID" : "SV_InstanceID";
      e.system_value = vertex ? dxbc::SystemValue::VertexId : dxbc::SystemValue::InstanceId;
      e.component_type = dxbc::ComponentType::Uint;
      e.mask = 1;
      reg = vertex ? 30 : 31;
      decls_.op(kDclInputSgv, {Dst{.type = kInput, .idx = {Index{reg}}, .dims = 1, .mask = 1}}, {});
      decls_.words.push_back(static_cast<std::uint32_t>(e.system_value));
      decls_.words[decls_.words.size() - 4] += 1u << 24;
    } else {
      e.semantic = "TEXCOORD";
      e.semantic_index = *io.location;
      if (stage_ == Stage::Vertex) {
        reg = *io.location;
        decls_.op(kDclInput, {Dst{.type = kInput, .idx = {Index{reg}}, .dims = 1, .mask = mask}}, {});
      } else {
        reg = *io.location + 1;
        const bool flat = io.flat || scalar != Scalar::F32;
        decls_.op(kDclInputPs | ((flat ? 1u : 2u) << 11),
                  {Dst{.type = kInput, .idx = {Index{reg}}, .dims = 1, .mask = mask}}, {});
      }
    }
    e.reg = reg;
    inputs_.push_back(e);
    return Leaf{Src{.type = kInput, .idx = {Index{reg}}, .dims = 1}, n};
  }

  Result<void> bind_inputs(int index) {
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(index)];
    const FunctionInfo& info = p_.functions[static_cast<std::size_t>(index)];
    for (std::size_t i = 0; i < f.params.size(); ++i) {
      const TypeId type = info.params[i];
      Place p{.kind = Place::Kind::Leaves, .type = type};
      if (ty_[type].kind == TypeKind::Struct) {
        const auto s = static_cast<std::size_t>(ty_[type].struct_index);
        for (std::size_t m = 0; m < p_.struct_io[s].size(); ++m)
          p.leaves.push_back(LOAM_TRY(input(p_.struct_io[s][m], ty_.struct_members[s][m].type)));
      } else {
        p.leaves.push_back(LOAM_TRY(input(info.param_io[i], type)));
      }
      locals_[info.param_symbols[i]] = p;
    }
    // Outputs are declared up front: every return writes them.
    if (info.result == ty_.void_type()) return {};
    if (ty_[info.result].kind == TypeKind::Struct) {
      const auto s = static_cast<std::size_t>(ty_[info.result].struct_index);
      for (std::size_t m = 0; m < p_.struct_io[s].size(); ++m)
        outputs_.push_back(output(p_.struct_io[s][m], ty_.struct_members[s][m].type));
    } else {
      outputs_.push_back(output(info.result_io, info.result));
    }
    return {};
  }

  Leaf output(const Io& io, TypeId type) {
    const std::uint32_t n = width(type);
    const Scalar scalar = ty_.element_scalar(type);
    dxbc::SignatureElement e{.component_type = component_type(scalar),
                             .mask = static_cast<std::uint8_t>((1u << n) - 1)};
    std::uint32_t reg = 0;
    if (io.builtin == Builtin::Position) {
      e.semantic = "SV_Position";
      e.system_value = dxbc::SystemValue::Position;
      decls_.op(kDclOutputSiv, {Dst{.type = kOutput, .idx = {Index{0}}, .dims = 1, .mask = 0xF}}, {});
      decls_.words.push_back(static_cast<std::uint32_t>(dxbc::SystemValue::Position));
      decls_.words[decls_.words.size() - 4] += 1u << 24;
    } else if (stage_ == Stage::Vertex) {
      e.semantic = "TEXCOORD";
      e.semantic_index = *io.location;
      reg = *io.location + 1;
      decls_.op(kDclOutput, {Dst{.type = kOutput, .idx = {Index{reg}}, .dims = 1, .mask = e.mask}}, {});
    } else {
      e.semantic = "SV_Target";
      e.semantic_index = *io.location;
      reg = *io.location;
      decls_.op(kDclOutput, {Dst{.type = kOutput, .idx = {Index{reg}}, .dims = 1, .mask = e.mask}}, {});
    }
    e.reg = reg;
    outputs_sig_.push_back(e);
    return Leaf{Src{.type = kOutput, .idx = {Index{reg}}, .dims = 1}, n};
  }

  // ---- Resources ----

  // The range ID of a global, declared on its first use.
  std::uint32_t resource(int global) {
    if (const auto found = ranges_.find(global); found != ranges_.end()) return found->second;
    const GlobalVar& v = p_.module.globals[static_cast<std::size_t>(global)];
    const GlobalInfo& info = p_.globals[static_cast<std::size_t>(global)];
    const TypeInfo& t = ty_[info.type];
    std::uint32_t id = 0;
    const auto range = [&](std::uint32_t type, std::uint32_t rid) {
      return Dst{.type = type, .idx = {Index{rid}, Index{info.binding}, Index{info.binding}}, .dims = 3, .mask = 0};
    };
    auto declare = [&](std::uint32_t opcode, std::uint32_t type, std::uint32_t rid, std::vector<std::uint32_t> extra) {
      std::vector<std::uint32_t> body;
      const Dst d = range(type, rid);
      // Ranges are named without components.
      body.push_back((type << 12) | (3u << 20));
      if (type == kConstantBuffer) body.back() |= 2u | (1u << 2) | (0xE4u << 4);
      for (std::uint32_t i = 0; i < 3; ++i) body.push_back(d.idx[i].imm);
      body.insert(body.end(), extra.begin(), extra.end());
      decls_.words.push_back(opcode | static_cast<std::uint32_t>(body.size() + 1) << 24);
      decls_.words.insert(decls_.words.end(), body.begin(), body.end());
    };
    if (v.uniform) {
      id = cb_count_++;
      const auto rows = static_cast<std::uint32_t>(round_up(wgsl_layout(ty_, info.type).size, 16) / 16);
      // Dynamically indexed: arrays in uniforms are read at computed rows.
      declare(kDclConstantBuffer | (1u << 11), kConstantBuffer, id, {rows, info.group});
    } else if (t.kind == TypeKind::Texture) {
      id = t_count_++;
      const std::uint32_t ret = t.scalar == Scalar::U32 ? 4 : t.scalar == Scalar::I32 ? 3 : 5;
      const std::uint32_t dim = t.shape == TextureShape::Cube ? 6 : 3;
      declare(kDclResource | (dim << 11), kResource, id, {ret | ret << 4 | ret << 8 | ret << 12, info.group});
    } else {
      id = s_count_++;
      declare(kDclSampler, kSampler, id, {info.group});
    }
    ranges_[global] = id;
    return id;
  }

  Src resource_src(int global, std::uint32_t type) {
    const std::uint32_t id = resource(global);
    return Src{
        .type = type, .idx = {Index{id}, Index{p_.globals[static_cast<std::size_t>(global)].binding}}, .dims = 2};
  }

  // ---- Constants ----

  // The rows of a constant value in the immediate constant buffer layout: one row per leaf.
  Result<void> constant_rows(const Expr& e, std::vector<std::array<std::uint32_t, 4>>& rows) {
    const TypeInfo& t = ty_[e.type];
    if (t.kind == TypeKind::Scalar || t.kind == TypeKind::Vector) {
      std::array<std::uint32_t, 4> row{};
      std::uint32_t n = 0;
      LOAM_TRY(constant_components(e, row, n));
      rows.push_back(row);
      return {};
    }
    if (e.kind == ExprKind::Ident) {
      const Symbol& s = p_.symbols[static_cast<std::size_t>(e.symbol)];
      if (s.kind == SymbolKind::ModuleConst)
        return constant_rows(*p_.module.consts[static_cast<std::size_t>(s.index)].value, rows);
    }
    if (e.kind == ExprKind::Call && e.is_type_call) {
      if (e.args.empty()) {
        rows.resize(rows.size() + slots(e.type));
        return {};
      }
      for (const ExprPtr& a : e.args) LOAM_TRY(constant_rows(*a, rows));
      return {};
    }
    return fail(e.pos, "this constant cannot be placed in the immediate constant buffer");
  }

  static std::uint32_t scalar_bits(Scalar s, const Constant& c) {
    if (s == Scalar::F32 || s == Scalar::AbstractFloat)
      return std::bit_cast<std::uint32_t>(static_cast<float>(c.as_double()));
    if (s == Scalar::Bool) return c.int_value != 0 ? kTrue : 0;
    return static_cast<std::uint32_t>(c.int_value);
  }

  Result<void> constant_components(const Expr& e, std::array<std::uint32_t, 4>& row, std::uint32_t& n) {
    const TypeInfo& t = ty_[e.type];
    if (e.constant) {
      row[n++] = scalar_bits(t.scalar, *e.constant);
      return {};
    }
    if (e.kind == ExprKind::Literal) {
      row[n++] = e.literal.text == "true" ? kTrue : 0;
      return {};
    }
    if (e.kind == ExprKind::Ident) {
      const Symbol& s = p_.symbols[static_cast<std::size_t>(e.symbol)];
      if (s.kind == SymbolKind::ModuleConst)
        return constant_components(*p_.module.consts[static_cast<std::size_t>(s.index)].value, row, n);
    }
    if (e.kind == ExprKind::Call && e.is_type_call && t.kind == TypeKind::Vector) {
      if (e.args.empty()) {
        n += t.count;
        return {};
      }
      const std::uint32_t first = n;
      for (const ExprPtr& a : e.args) LOAM_TRY(constant_components(*a, row, n));
      while (n < first + t.count) {
        row[n] = row[n - 1];
        ++n;
      }
      return {};
    }
    return fail(e.pos, "this constant is not made of literals");
  }

  // A module constant of array or struct type, placed in the immediate constant buffer once.
  Result<Place> icb_const(int index) {
    if (const auto found = icb_at_.find(index); found != icb_at_.end())
      return Place{
          .kind = Place::Kind::Icb, .type = p_.const_types[static_cast<std::size_t>(index)], .offset = found->second};
    const auto at = static_cast<std::uint32_t>(icb_.size());
    LOAM_TRY(constant_rows(*p_.module.consts[static_cast<std::size_t>(index)].value, icb_));
    icb_at_[index] = at;
    return Place{.kind = Place::Kind::Icb, .type = p_.const_types[static_cast<std::size_t>(index)], .offset = at};
  }

  // ---- Statements ----

  Result<void> block(const std::vector<StmtPtr>& body) {
    for (const StmtPtr& s : body) LOAM_TRY(stmt(*s));
    return {};
  }

  Result<Place> declared(const Stmt& s) {
    if (!s.value) {
      Place p = storage(s.decl_type);
      for (const Leaf& l : p.leaves) code_.op(kMov, {dst_of(l)}, {imm1(0)});
      return p;
    }
    const TypeInfo& t = ty_[s.decl_type];
    if (s.kind == StmtKind::Const && (t.kind == TypeKind::Array || t.kind == TypeKind::Struct)) {
      Place p{.kind = Place::Kind::Icb, .type = s.decl_type, .offset = icb_.size()};
      LOAM_TRY(constant_rows(*s.value, icb_));
      return p;
    }
    const Place value = LOAM_TRY(eval(*s.value));
    if (s.kind != StmtKind::Var && value.kind != Place::Kind::Leaves) return value;
    return copy(value);
  }

  Result<void> stmt(const Stmt& s) {
    switch (s.kind) {
      case StmtKind::Let:
      case StmtKind::Var:
      case StmtKind::Const: locals_[s.symbol] = LOAM_TRY(declared(s)); return {};
      case StmtKind::Assign: {
        const Place target = LOAM_TRY(eval(*s.target));
        if (target.kind != Place::Kind::Leaves) return fail(s.pos, "this assignment target is not supported");
        if (s.op == "=") {
          store(target, LOAM_TRY(eval(*s.value)));
          return {};
        }
        const Place value = LOAM_TRY(eval(*s.value));
        const Leaf result =
            LOAM_TRY(arith(s.op.substr(0, 1), *s.target, target, *s.value, value, s.target->type, s.pos));
        store_leaf(target.leaves[0], result);
        return {};
      }
      case StmtKind::Increment:
      case StmtKind::Decrement: {
        const Place target = LOAM_TRY(eval(*s.target));
        const Leaf l = target.leaves[0];
        code_.op(kIadd, {dst_of(l)}, {wide(l), imm1(s.kind == StmtKind::Increment ? 1u : kTrue)});
        return {};
      }
      case StmtKind::If: {
        const Leaf c = LOAM_TRY(value(*s.value));
        code_.op(kIf | kTestNonZero, {}, {component(c, 0)}, 0, 1);
        LOAM_TRY(scoped(s.body));
        if (!s.else_body.empty()) {
          code_.op(kElse, {}, {});
          LOAM_TRY(scoped(s.else_body));
        }
        code_.op(kEndif, {}, {});
        return {};
      }
      case StmtKind::For: {
        if (s.init) LOAM_TRY(stmt(*s.init));
        code_.op(kLoop, {}, {});
        ++frames_.back().loops;
        if (s.value) {
          const Leaf c = LOAM_TRY(value(*s.value));
          code_.op(kBreakc, {}, {component(c, 0)}, 0, 1);  // breakc_z
        }
        LOAM_TRY(scoped(s.body));
        if (s.update) LOAM_TRY(stmt(*s.update));
        --frames_.back().loops;
        code_.op(kEndloop, {}, {});
        const Frame& f = frames_.back();
        if (f.flag >= 0 && (f.loops > 0 || f.in_loop)) {
          code_.op(kBreakc | kTestNonZero, {}, {component(Leaf{temp(static_cast<std::uint32_t>(f.flag)), 1}, 0)}, 0, 1);
        }
        return {};
      }
      case StmtKind::Return: return ret(s);
      case StmtKind::Discard: code_.op(kDiscard | kTestNonZero, {}, {imm1(kTrue)}, 0, 1); return {};
      case StmtKind::Block: return scoped(s.body);
    }
    return {};
  }

  Result<void> scoped(const std::vector<StmtPtr>& body) { return block(body); }

  Result<void> ret(const Stmt& s) {
    if (frames_.size() == 1) {
      if (s.value) {
        const std::vector<Leaf> from = leaves(LOAM_TRY(eval(*s.value)));
        for (std::size_t i = 0; i < outputs_.size(); ++i) {
          Leaf target = outputs_[i];
          code_.op(kMov, {dst_of(target)}, {wide(from[i])});
        }
      }
      code_.op(kRet, {}, {});
      return {};
    }
    const Place value = LOAM_TRY(eval(*s.value));
    store(results_.back(), value);
    const Frame& f = frames_.back();
    if (f.in_loop) {
      if (f.loops > 0) code_.op(kMov, {temp_dst(static_cast<std::uint32_t>(f.flag), 1)}, {imm1(kTrue)});
      code_.op(kBreak, {}, {});
    }
    return {};
  }

  static bool returns_early(const std::vector<StmtPtr>& body, bool top) {
    for (std::size_t i = 0; i < body.size(); ++i) {
      const Stmt& s = *body[i];
      if (s.kind == StmtKind::Return && (!top || i + 1 != body.size())) return true;
      if (returns_early(s.body, false) || returns_early(s.else_body, false)) return true;
    }
    return false;
  }

  Result<Place> inline_call(const Expr& e) {
    const int callee = e.callee;
    const FunctionDecl& f = p_.module.functions[static_cast<std::size_t>(callee)];
    const FunctionInfo& info = p_.functions[static_cast<std::size_t>(callee)];
    if (std::count(calling_.begin(), calling_.end(), callee) > 0) return fail(e.pos, "recursion is not supported");
    std::vector<Place> args;
    for (const ExprPtr& a : e.args) args.push_back(LOAM_TRY(eval(*a)));
    for (std::size_t i = 0; i < args.size(); ++i) locals_[info.param_symbols[i]] = args[i];
    results_.push_back(storage(info.result));
    Frame frame;
    frame.in_loop = returns_early(f.body, true);
    if (frame.in_loop) {
      frame.flag = static_cast<int>(fresh());
      code_.op(kMov, {temp_dst(static_cast<std::uint32_t>(frame.flag), 1)}, {imm1(0)});
      code_.op(kLoop, {}, {});
    }
    frames_.push_back(frame);
    calling_.push_back(callee);
    LOAM_TRY(block(f.body));
    calling_.pop_back();
    frames_.pop_back();
    if (frame.in_loop) {
      if (!code_.ended()) code_.op(kBreak, {}, {});
      code_.op(kEndloop, {}, {});
    }
    Place result = results_.back();
    results_.pop_back();
    return result;
  }

  // ---- Expressions ----

  Result<Leaf> value(const Expr& e) {
    const Place p = LOAM_TRY(eval(e));
    const std::vector<Leaf> l = leaves(p);
    if (l.size() != 1) return fail(e.pos, "expected a scalar or vector");
    return l[0];
  }

  Leaf op1(std::uint32_t opcode, std::uint32_t n, std::vector<Src> srcs) {
    const Leaf out = fresh_leaf(n);
    code_.op(opcode, {dst_of(out)}, srcs);
    return out;
  }

  Scalar scalar_of(TypeId t) const {
    const Scalar s = ty_.element_scalar(t);
    return s == Scalar::AbstractFloat ? Scalar::F32 : s == Scalar::AbstractInt ? Scalar::I32 : s;
  }

  Result<Place> eval(const Expr& e) {
    const TypeId type = e.type;
    if (e.constant) {
      Scalar s = ty_[type].scalar;
      return scalar_place(type, Leaf{imm1(scalar_bits(s, *e.constant)), 1});
    }
    switch (e.kind) {
      case ExprKind::Literal: return scalar_place(type, Leaf{imm1(e.literal.text == "true" ? kTrue : 0), 1});
      case ExprKind::Ident: return ident(e);
      case ExprKind::Unary: {
        const Leaf a = LOAM_TRY(value(*e.args[0]));
        if (e.op == "!") return scalar_place(type, op1(kNot, a.n, {wide(a)}));
        if (scalar_of(type) == Scalar::F32) {
          Src s = wide(a);
          s.neg = !s.neg;
          return scalar_place(type, op1(kMov, a.n, {s}));
        }
        return scalar_place(type, op1(kIneg, a.n, {wide(a)}));
      }
      case ExprKind::Binary: {
        if (e.op == "&&" || e.op == "||") {
          const Leaf a = LOAM_TRY(value(*e.args[0]));
          const Leaf b = LOAM_TRY(value(*e.args[1]));
          return scalar_place(type, op1(e.op == "&&" ? kAnd : kOr, 1, {wide(a), wide(b)}));
        }
        const Place a = LOAM_TRY(eval(*e.args[0]));
        const Place b = LOAM_TRY(eval(*e.args[1]));
        return binary(e, a, b);
      }
      case ExprKind::Member: {
        const Place base = LOAM_TRY(eval(*e.args[0]));
        const TypeInfo& t = ty_[e.args[0]->type];
        if (!e.swizzle.empty()) {
          Leaf l = leaves(base)[0];
          std::array<std::uint8_t, 4> sw{};
          for (std::size_t k = 0; k < 4; ++k)
            sw[k] = static_cast<std::uint8_t>(e.swizzle[std::min(k, e.swizzle.size() - 1)]);
          l.src = swizzled(l.src, sw);
          l.n = static_cast<std::uint32_t>(e.swizzle.size());
          return scalar_place(type, l);
        }
        const auto& members = ty_.struct_members[static_cast<std::size_t>(t.struct_index)];
        std::size_t m = 0;
        while (members[m].name != e.name) ++m;
        return member(base, t.struct_index, m);
      }
      case ExprKind::Index: return index(e);
      case ExprKind::Call: return call(e);
    }
    return fail(e.pos, "unsupported expression");
  }

  Place member(const Place& base, int s, std::size_t m) {
    const auto& members = ty_.struct_members[static_cast<std::size_t>(s)];
    Place out = base;
    out.type = members[m].type;
    if (base.kind == Place::Kind::Cb) {
      out.offset = base.offset + member_offset(s, m);
      return out;
    }
    std::uint32_t first = 0;
    for (std::size_t i = 0; i < m; ++i) first += slots(members[i].type);
    if (base.kind == Place::Kind::Icb || base.kind == Place::Kind::Indexable) {
      out.offset = base.offset + first;
      return out;
    }
    return part(base, members[m].type, first);
  }

  Result<Place> ident(const Expr& e) {
    const Symbol& s = p_.symbols[static_cast<std::size_t>(e.symbol)];
    switch (s.kind) {
      case SymbolKind::Local:
      case SymbolKind::Param:
      case SymbolKind::LocalConst: {
        const auto found = locals_.find(e.symbol);
        if (found == locals_.end()) return fail(e.pos, fmt::format("`{}` has no value here", s.name));
        return found->second;
      }
      case SymbolKind::ModuleConst: {
        const TypeInfo& t = ty_[s.type];
        if (t.kind == TypeKind::Array || t.kind == TypeKind::Struct) return icb_const(s.index);
        return eval(*p_.module.consts[static_cast<std::size_t>(s.index)].value);
      }
      case SymbolKind::Uniform: {
        const std::uint32_t id = resource(s.index);
        return Place{.kind = Place::Kind::Cb,
                     .type = s.type,
                     .range = id,
                     .reg = p_.globals[static_cast<std::size_t>(s.index)].binding};
      }
      default: return fail(e.pos, "textures and samplers are only read by texture built-ins");
    }
  }

  // A copy of a value's leaves in an indexable temp, for reading at a computed row.
  Place indexable(const Place& value) {
    const std::vector<Leaf> from = leaves(value);
    const auto reg = static_cast<std::uint32_t>(indexable_rows_.size());
    indexable_rows_.push_back(static_cast<std::uint32_t>(from.size()));
    for (std::uint32_t row = 0; row < from.size(); ++row) {
      const Dst d{.type = kIndexableTemp,
                  .idx = {Index{reg}, Index{row}},
                  .dims = 2,
                  .mask = static_cast<std::uint8_t>((1u << from[row].n) - 1)};
      code_.op(kMov, {d}, {wide(from[row])});
    }
    return Place{.kind = Place::Kind::Indexable, .type = value.type, .reg = reg};
  }

  // A component picked by a computed index: each later component replaces the first where it matches.
  Result<Place> vector_element(const Expr& e, const Place& base, std::uint32_t count) {
    const Leaf v = leaves(base)[0];
    const Leaf i = LOAM_TRY(value(*e.args[1]));
    const Leaf k = op1(kUmin, 1, {component(i, 0), imm1(count - 1)});
    const Leaf out = op1(kMov, 1, {component(v, 0)});
    for (std::uint32_t c = 1; c < count; ++c) {
      const Leaf hit = op1(kIeq, 1, {component(k, 0), imm1(c)});
      code_.op(kMovc, {dst_of(out)}, {component(hit, 0), component(v, c), component(out, 0)});
    }
    return scalar_place(e.type, out);
  }

  Result<Place> index(const Expr& e) {
    Place base = LOAM_TRY(eval(*e.args[0]));
    const TypeInfo& t = ty_[e.args[0]->type];
    const Expr& i = *e.args[1];
    if (t.kind == TypeKind::Vector) {
      if (!i.constant) return vector_element(e, base, t.count);
      Leaf l = leaves(base)[0];
      const auto k = static_cast<std::uint8_t>(std::min<std::int64_t>(i.constant->int_value, t.count - 1));
      l.src = swizzled(l.src, {k, k, k, k});
      l.n = 1;
      return scalar_place(e.type, l);
    }
    const TypeId element = t.kind == TypeKind::Matrix ? e.type : t.element;
    const std::uint32_t count = t.kind == TypeKind::Matrix ? 4 : t.count;
    const std::uint64_t stride = base.kind == Place::Kind::Cb
                                     ? (t.kind == TypeKind::Matrix ? 16 : array_stride(e.args[0]->type))
                                     : slots(element);
    if (i.constant) {
      const auto k = static_cast<std::uint64_t>(std::clamp<std::int64_t>(i.constant->int_value, 0, count - 1));
      if (base.kind == Place::Kind::Leaves) return part(base, element, static_cast<std::uint32_t>(k * slots(element)));
      Place out = base;
      out.type = element;
      out.offset += k * stride;
      return out;
    }
    if (base.kind == Place::Kind::Leaves) base = indexable(base);
    if (base.kind == Place::Kind::Cb && (stride % 16 != 0 || base.offset % 16 != 0))
      return fail(e.pos, "this uniform array cannot be indexed by a value");
    const Leaf idx = LOAM_TRY(value(i));
    // Out-of-range indices read the last element, as WGSL keeps them in bounds.
    const Leaf row = op1(kUmin, 1, {component(idx, 0), imm1(count - 1)});
    const std::uint64_t rows = base.kind == Place::Kind::Cb ? stride / 16 : stride;
    if (rows != 1)
      code_.op(kImul, {null_dst(), dst_of(row)}, {component(row, 0), imm1(static_cast<std::uint32_t>(rows))});
    if (base.rel >= 0) {
      code_.op(kIadd, {dst_of(row)},
               {component(row, 0), component(Leaf{temp(static_cast<std::uint32_t>(base.rel)), 1}, 0)});
    }
    Place out = base;
    out.type = element;
    out.rel = static_cast<int>(row.src.idx[0].imm);
    return out;
  }

  Result<Place> binary(const Expr& e, const Place& a, const Place& b) {
    const TypeId ta = e.args[0]->type;
    const TypeId tb = e.args[1]->type;
    const TypeInfo& x = ty_[ta];
    const TypeInfo& y = ty_[tb];
    if (x.kind == TypeKind::Matrix || y.kind == TypeKind::Matrix) return matrix(e, a, b);
    const std::string& op = e.op;
    const Leaf la = leaves(a)[0];
    const Leaf lb = leaves(b)[0];
    const bool comparison = op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
    if (comparison) {
      const Scalar s = scalar_of(ta);
      const std::uint32_t n = std::max(la.n, lb.n);
      const bool f = s == Scalar::F32;
      const bool u = s == Scalar::U32;
      if (op == "==") return scalar_place(e.type, op1(f ? kEq : kIeq, n, {wide(la), wide(lb)}));
      if (op == "!=") return scalar_place(e.type, op1(f ? kNe : kIne, n, {wide(la), wide(lb)}));
      const std::uint32_t lt = f ? kLt : u ? kUlt : kIlt;
      const std::uint32_t ge = f ? kGe : u ? kUge : kIge;
      if (op == "<") return scalar_place(e.type, op1(lt, n, {wide(la), wide(lb)}));
      if (op == ">=") return scalar_place(e.type, op1(ge, n, {wide(la), wide(lb)}));
      if (op == ">") return scalar_place(e.type, op1(lt, n, {wide(lb), wide(la)}));
      return scalar_place(e.type, op1(ge, n, {wide(lb), wide(la)}));
    }
    return scalar_place(e.type, LOAM_TRY(arith(op, *e.args[0], a, *e.args[1], b, e.type, e.pos)));
  }

  Result<Leaf> arith(const std::string& op, const Expr&, const Place& a, const Expr&, const Place& b, TypeId type,
                     Pos pos) {
    const Leaf la = leaves(a)[0];
    const Leaf lb = leaves(b)[0];
    const std::uint32_t n = width(type);
    const bool f = scalar_of(type) == Scalar::F32;
    if (op == "+") return op1(f ? kAdd : kIadd, n, {wide(la), wide(lb)});
    if (op == "-") {
      if (f) {
        Src s = wide(lb);
        s.neg = !s.neg;
        return op1(kAdd, n, {wide(la), s});
      }
      const Leaf negated = op1(kIneg, lb.n, {wide(lb)});
      return op1(kIadd, n, {wide(la), wide(negated)});
    }
    if (op == "*") {
      if (f) return op1(kMul, n, {wide(la), wide(lb)});
      const Leaf out = fresh_leaf(n);
      code_.op(kImul, {null_dst(), dst_of(out)}, {wide(la), wide(lb)});
      return out;
    }
    if (op == "/" && f) return op1(kDiv, n, {wide(la), wide(lb)});
    return fail(pos, fmt::format("'{}' is not supported here", op));
  }

  // Column-major 4x4 matrices: each leaf a column.
  Result<Place> matrix(const Expr& e, const Place& a, const Place& b) {
    const TypeInfo& x = ty_[e.args[0]->type];
    const TypeInfo& y = ty_[e.args[1]->type];
    const std::vector<Leaf> la = leaves(a);
    const std::vector<Leaf> lb = leaves(b);
    auto times_vector = [&](const std::vector<Leaf>& m, const Leaf& v) {
      const Leaf out = fresh_leaf(4);
      code_.op(kMul, {dst_of(out)}, {wide(m[0]), component(v, 0)});
      for (std::uint32_t i = 1; i < 4; ++i) code_.op(kMad, {dst_of(out)}, {wide(m[i]), component(v, i), wide(out)});
      return out;
    };
    if (e.op == "*" && x.kind == TypeKind::Matrix && y.kind == TypeKind::Vector)
      return scalar_place(e.type, times_vector(la, lb[0]));
    if (e.op == "*" && x.kind == TypeKind::Vector) {
      const Leaf out = fresh_leaf(4);
      for (std::uint32_t i = 0; i < 4; ++i) {
        Leaf target = out;
        target.src = swizzled(out.src, {static_cast<std::uint8_t>(i), 0, 0, 0});
        target.n = 1;
        code_.op(kDp4, {dst_of(target)}, {wide(la[0]), wide(lb[i])});
      }
      return scalar_place(e.type, out);
    }
    Place out{.kind = Place::Kind::Leaves, .type = e.type};
    for (std::uint32_t i = 0; i < 4; ++i) {
      if (x.kind == TypeKind::Matrix && y.kind == TypeKind::Matrix && e.op == "*") {
        out.leaves.push_back(times_vector(la, lb[i]));
      } else if (e.op == "*") {
        const Leaf& col = x.kind == TypeKind::Matrix ? la[i] : lb[i];
        const Leaf& s = x.kind == TypeKind::Matrix ? lb[0] : la[0];
        out.leaves.push_back(op1(kMul, 4, {wide(col), wide(s)}));
      } else {
        Src r = wide(lb[i]);
        if (e.op == "-") r.neg = !r.neg;
        out.leaves.push_back(op1(kAdd, 4, {wide(la[i]), r}));
      }
    }
    return out;
  }

  // ---- Calls ----

  Result<Place> call(const Expr& e) {
    if (e.callee >= 0) return inline_call(e);
    if (e.is_type_call) return construct(e);
    const std::string& n = e.name;
    if (n.starts_with("texture")) return texture(e);
    std::vector<Leaf> a;
    for (const ExprPtr& arg : e.args) a.push_back(LOAM_TRY(value(*arg)));
    const std::uint32_t w = width(e.type);
    const Scalar s = scalar_of(e.type);
    const bool f = s == Scalar::F32;
    const bool u = s == Scalar::U32;
    auto put = [&](Leaf l) -> Result<Place> { return scalar_place(e.type, l); };
    if (n == "floor") return put(op1(kRoundNi, w, {wide(a[0])}));
    if (n == "fract") return put(op1(kFrc, w, {wide(a[0])}));
    if (n == "sqrt") return put(op1(kSqrt, w, {wide(a[0])}));
    if (n == "sin" || n == "cos") {
      const Leaf out = fresh_leaf(w);
      if (n == "sin") {
        code_.op(kSincos, {dst_of(out), null_dst()}, {wide(a[0])});
      } else {
        code_.op(kSincos, {null_dst(), dst_of(out)}, {wide(a[0])});
      }
      return put(out);
    }
    if (n == "pow") {
      const Leaf l = op1(kLog, w, {wide(a[0])});
      const Leaf m = op1(kMul, w, {wide(l), wide(a[1])});
      return put(op1(kExp, w, {wide(m)}));
    }
    if (n == "abs") {
      if (u) return put(a[0]);
      if (f) {
        Src src = wide(a[0]);
        src.abs = true;
        src.neg = false;
        return put(op1(kMov, w, {src}));
      }
      const Leaf neg = op1(kIneg, w, {wide(a[0])});
      return put(op1(kImax, w, {wide(a[0]), wide(neg)}));
    }
    const std::uint32_t min_op = f ? kMin : u ? kUmin : kImin;
    const std::uint32_t max_op = f ? kMax : u ? kUmax : kImax;
    if (n == "min") return put(op1(min_op, w, {wide(a[0]), wide(a[1])}));
    if (n == "max") return put(op1(max_op, w, {wide(a[0]), wide(a[1])}));
    if (n == "clamp") {
      const Leaf lo = op1(max_op, w, {wide(a[0]), wide(a[1])});
      return put(op1(min_op, w, {wide(lo), wide(a[2])}));
    }
    if (n == "mix") {
      Src neg = wide(a[0]);
      neg.neg = !neg.neg;
      const Leaf d = op1(kAdd, w, {wide(a[1]), neg});
      return put(op1(kMad, w, {wide(d), wide(a[2]), wide(a[0])}));
    }
    if (n == "select") return put(op1(kMovc, w, {wide(a[2]), wide(a[1]), wide(a[0])}));
    const std::uint32_t dp = a[0].n == 2 ? kDp2 : a[0].n == 3 ? kDp3 : kDp4;
    if (n == "dot" || n == "length" || n == "normalize") {
      if (!f) return fail(e.pos, "integer `dot` is not supported");
      const Leaf& v = a[0];
      const Leaf& other = n == "dot" ? a[1] : a[0];
      if (v.n == 1) {
        if (n == "dot") return put(op1(kMul, 1, {wide(v), wide(other)}));
        Src src = wide(v);
        src.abs = true;
        if (n == "length") return put(op1(kMov, 1, {src}));
      }
      const Leaf d = op1(dp, 1, {wide(v), wide(other)});
      if (n == "dot") return put(d);
      if (n == "length") return put(op1(kSqrt, 1, {wide(d)}));
      const Leaf r = op1(kRsq, 1, {wide(d)});
      return put(op1(kMul, v.n, {wide(v), wide(r)}));
    }
    if (n == "cross") {
      const Leaf m = op1(kMul, 3, {swizzled(a[0].src, {1, 2, 0, 0}), swizzled(a[1].src, {2, 0, 1, 0})});
      Src neg = swizzled(a[0].src, {2, 0, 1, 0});
      neg.neg = !neg.neg;
      return put(op1(kMad, 3, {neg, swizzled(a[1].src, {1, 2, 0, 0}), wide(m)}));
    }
    return fail(e.pos, fmt::format("`{}` is not supported", n));
  }

  Leaf convert(const Leaf& a, Scalar from, Scalar to) {
    if (from == to) return a;
    const std::uint32_t n = a.n;
    if (to == Scalar::Bool) return op1(from == Scalar::F32 ? kNe : kIne, n, {wide(a), imm1(0)});
    if (from == Scalar::Bool) {
      return op1(kAnd, n, {wide(a), to == Scalar::F32 ? immf(1.0f) : imm1(1)});
    }
    if (from == Scalar::F32) {
      // Floats saturate into the integer range, as WGSL converts them.
      const Leaf lo = op1(kMax, n, {wide(a), to == Scalar::I32 ? immf(-2147483648.0f) : immf(0.0f)});
      const Leaf hi = op1(kMin, n, {wide(lo), to == Scalar::I32 ? immf(2147483520.0f) : immf(4294967040.0f)});
      return op1(to == Scalar::I32 ? kFtoi : kFtou, n, {wide(hi)});
    }
    if (to == Scalar::F32) return op1(from == Scalar::I32 ? kItof : kUtof, n, {wide(a)});
    return a;  // i32 and u32 share their bits
  }

  Result<Place> construct(const Expr& e) {
    const TypeInfo& t = ty_[e.type];
    if (e.args.empty()) {
      Place p = storage(e.type);
      for (const Leaf& l : p.leaves) code_.op(kMov, {dst_of(l)}, {imm1(0)});
      return p;
    }
    if (t.kind == TypeKind::Scalar ||
        (t.kind == TypeKind::Vector && e.args.size() == 1 && ty_[e.args[0]->type].kind == TypeKind::Vector)) {
      const Leaf a = LOAM_TRY(value(*e.args[0]));
      return scalar_place(e.type, convert(a, scalar_of(e.args[0]->type), scalar_of(e.type)));
    }
    if (t.kind == TypeKind::Vector) {
      const Leaf out = fresh_leaf(t.count);
      std::uint32_t at = 0;
      // Literal components go in with one move.
      std::array<std::uint32_t, 4> literal{};
      std::uint8_t literal_mask = 0;
      for (const ExprPtr& arg : e.args) {
        const Leaf a = LOAM_TRY(value(*arg));
        const std::uint32_t n = e.args.size() == 1 ? t.count : a.n;
        if (a.src.type == kImmediate && !a.src.neg) {
          for (std::uint32_t k = 0; k < n; ++k) {
            literal[at + k] = a.src.imm[std::min(k, a.n - 1)];
            literal_mask |= static_cast<std::uint8_t>(1u << (at + k));
          }
        } else {
          Leaf target = out;
          std::array<std::uint8_t, 4> sw{};
          for (std::uint32_t k = 0; k < 4; ++k) sw[k] = static_cast<std::uint8_t>(std::min(at + k, 3u));
          target.src = swizzled(out.src, sw);
          target.n = n;
          Leaf v = a;
          v.n = a.n;
          store_leaf(target, v);
        }
        at += n;
      }
      if (literal_mask != 0) {
        Dst d = dst_of(out);
        d.mask = literal_mask;
        code_.op(kMov, {d}, {imm4(literal)});
      }
      return scalar_place(e.type, out);
    }
    // Matrices, structs and arrays: their parts in order.
    Place out{.kind = Place::Kind::Leaves, .type = e.type};
    for (const ExprPtr& arg : e.args) {
      const Place p = LOAM_TRY(eval(*arg));
      for (const Leaf& l : leaves(p)) out.leaves.push_back(l);
    }
    if (t.kind == TypeKind::Matrix && out.leaves.size() != 4)
      return fail(e.pos, "matrices are built from four columns");
    return copy(out);
  }

  int global_of(const Expr& e) const { return p_.symbols[static_cast<std::size_t>(e.symbol)].index; }

  Result<Place> texture(const Expr& e) {
    const std::string& n = e.name;
    const Src tex = swizzled(resource_src(global_of(*e.args[0]), kResource), {0, 1, 2, 3});
    if (n == "textureSample" || n == "textureSampleLevel") {
      const Src sampler = resource_src(global_of(*e.args[1]), kSampler);
      const Leaf coords = LOAM_TRY(value(*e.args[2]));
      const Leaf out = fresh_leaf(4);
      if (n == "textureSample") {
        code_.op(kSample, {dst_of(out)}, {wide(coords), tex, sampler});
      } else {
        const Leaf lod = LOAM_TRY(value(*e.args[3]));
        code_.op(kSampleL, {dst_of(out)}, {wide(coords), tex, sampler, component(lod, 0)}, 0, 8);
      }
      return scalar_place(e.type, out);
    }
    if (n == "textureDimensions") {
      const Src level = LOAM_TRY(mip_level(tex, e.args.size() > 1 ? e.args[1].get() : nullptr));
      const Leaf out = fresh_leaf(2);
      code_.op(kResinfo | (2u << 11), {dst_of(out)}, {level, tex}, 0, 1);
      return scalar_place(e.type, out);
    }
    // textureLoad: the coordinates in x and y, the level in w, each kept inside the texture as WGSL
    // keeps loads in bounds (the edge texel, not zero, for a coordinate past the edge).
    const Leaf coords = LOAM_TRY(value(*e.args[1]));
    const Src level = LOAM_TRY(mip_level(tex, e.args[2].get()));
    const Leaf size = fresh_leaf(2);
    code_.op(kResinfo | (2u << 11), {dst_of(size)}, {level, tex}, 0, 1);
    code_.op(kIadd, {dst_of(size)}, {wide(size), imm1(kTrue)});
    const Leaf address = fresh_leaf(4);
    const Dst xy = temp_dst(static_cast<std::uint32_t>(address.src.idx[0].imm), 2);
    code_.op(kImax, {xy}, {wide(coords), imm1(0)});
    code_.op(kImin, {xy}, {wide(Leaf{address.src, 2}), wide(size)});
    Dst zw = dst_of(address);
    zw.mask = 0xC;
    code_.op(kMov, {zw}, {level}, 0, 1);
    const Leaf out = fresh_leaf(4);
    code_.op(kLd, {dst_of(out)}, {wide(address), tex});
    return scalar_place(e.type, out);
  }

  // A mip level kept inside the texture's chain; a literal 0 stays as it is.
  Result<Src> mip_level(const Src& tex, const Expr* level) {
    if (level == nullptr || (level->constant && level->constant->int_value == 0)) return imm1(0);
    const Leaf wanted = LOAM_TRY(value(*level));
    const Leaf levels = fresh_leaf(4);
    code_.op(kResinfo | (2u << 11), {dst_of(levels)}, {imm1(0), tex}, 0, 1);
    const Leaf last = op1(kIadd, 1, {component(levels, 3), imm1(kTrue)});
    const Leaf low = op1(kImax, 1, {component(wanted, 0), imm1(0)});
    return component(op1(kImin, 1, {component(low, 0), component(last, 0)}), 0);
  }

  // ---- The container ----

  std::vector<std::uint8_t> finish() {
    Code head;
    head.words.push_back((stage_ == Stage::Vertex ? 1u << 16 : 0u) | (5u << 4) | 1u);
    head.words.push_back(0);
    head.words.push_back(kDclGlobalFlags | (1u << 11) | (1u << 24));  // refactoring allowed
    if (!icb_.empty()) {
      head.words.push_back(kCustomData | (3u << 11));
      head.words.push_back(static_cast<std::uint32_t>(2 + 4 * icb_.size()));
      for (const auto& row : icb_) head.words.insert(head.words.end(), row.begin(), row.end());
    }
    head.words.insert(head.words.end(), decls_.words.begin(), decls_.words.end());
    if (temps_ > 0) {
      head.words.push_back(kDclTemps | (2u << 24));
      head.words.push_back(temps_);
    }
    for (std::size_t x = 0; x < indexable_rows_.size(); ++x) {
      head.words.insert(head.words.end(),
                        {kDclIndexableTemp | (4u << 24), static_cast<std::uint32_t>(x), indexable_rows_[x], 4u});
    }
    head.words.insert(head.words.end(), code_.words.begin(), code_.words.end());
    head.words[1] = static_cast<std::uint32_t>(head.words.size());
    dxbc::Chunk shex{.code = {'S', 'H', 'E', 'X'}};
    for (std::uint32_t w : head.words) {
      for (int i = 0; i < 4; ++i) shex.bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    }
    std::sort(inputs_.begin(), inputs_.end(), [](auto& a, auto& b) { return a.reg < b.reg; });
    std::sort(outputs_sig_.begin(), outputs_sig_.end(), [](auto& a, auto& b) { return a.reg < b.reg; });
    return dxbc::container({dxbc::signature({'I', 'S', 'G', 'N'}, inputs_, false),
                            dxbc::signature({'O', 'S', 'G', 'N'}, outputs_sig_, true), shex});
  }

  std::string_view path_;
  const Program& p_;
  const TypeTable& ty_;
  EntryPoint& entry_;
  Stage stage_ = Stage::Vertex;
  Code decls_{};
  Code code_{};
  std::uint32_t temps_ = 0;
  std::map<int, Place> locals_{};
  std::vector<Place> results_{};
  std::vector<Frame> frames_{};
  std::vector<int> calling_{};
  std::vector<Leaf> outputs_{};
  std::vector<dxbc::SignatureElement> inputs_{};
  std::vector<dxbc::SignatureElement> outputs_sig_{};
  std::map<int, std::uint32_t> ranges_{};
  std::uint32_t cb_count_ = 0;
  std::uint32_t t_count_ = 0;
  std::uint32_t s_count_ = 0;
  std::vector<std::array<std::uint32_t, 4>> icb_{};
  std::map<int, std::uint32_t> icb_at_{};
  std::vector<std::uint32_t> indexable_rows_{};
};

}  // namespace

Result<void> emit_dxbc(std::string_view path, const Program& program, int function, EntryPoint& entry) {
  Emitter emitter(path, program, entry);
  LOAM_TRY(emitter.run(function));
  entry.d3d_bindings.clear();
  for (const ReflectedBinding& b : entry.bindings) {
    const RegisterClass c = b.kind == BindingKind::Uniform   ? RegisterClass::B
                            : b.kind == BindingKind::Texture ? RegisterClass::T
                                                             : RegisterClass::S;
    entry.d3d_bindings.push_back(D3dBinding{.group = b.group,
                                            .binding = b.binding,
                                            .register_class = c,
                                            .reg = b.binding,
                                            .space = b.group,
                                            .kind = b.kind});
  }
  return {};
}

}  // namespace loam::wgsl
