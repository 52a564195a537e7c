#include "ps/core/vm_state.h"

#include "runtime/pse.h"
#include "stream/ffs.h"

namespace veltrip {
namespace {

// Chunks grow with the arena: most save levels hold very little, and a few hold whole fonts.
constexpr size_t kSmallestChunk = 2 * 1024;
constexpr size_t kLargestChunk = 64 * 1024;

}  // namespace

void VmArena::Charge(size_t size) {
  if (!budget_.Fits(size)) ERR_Raise(PSE::VMerror);
  budget_.used += size;
  charged_ += size;
}

std::byte* VmArena::AllocateInNewChunk(size_t size) {
  const size_t usual_size = std::clamp(charged_, kSmallestChunk, kLargestChunk);
  const size_t chunk_size = size > usual_size / 2 ? size : usual_size;
  Charge(chunk_size);
  if (rt_seh_filter([&] { chunks_.push_back(Buffer<std::byte>::Uninitialized(chunk_size)); })) {
    ERR_Raise(PSE::VMerror);
  }
  std::byte* chunk = chunks_.back().data();
  if (chunk_size - size > left_) {
    next_ = chunk + size;
    left_ = chunk_size - size;
  }
  return chunk;
}

VmState::VmState(VmBudget& budget, PsLevel save_level, bool is_global)
    : arena(budget), level(save_level), global(is_global) {}

VmState::~VmState() = default;

void VmState::CloseStreams() {
  for (; !streams.empty(); streams.pop_back()) {
    // No program is left to tell of a failed flush.
    (void)rt_seh_filter([&] { streams.back()->Close(); });
  }
}

}  // namespace veltrip
