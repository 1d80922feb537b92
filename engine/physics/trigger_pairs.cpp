/*
 * Keeps the sorted, duplicate-free pair keys that the merge in EndStep relies on, and drops a
 * departed collider's pairs from the previous step so they can begin again.
 */
#include "engine/physics/trigger_pairs.h"

#include <algorithm>

namespace engine::physics_detail {

void TriggerPairs::Forget(std::uint32_t slot) {
  std::erase_if(previous_, [slot](std::uint64_t k) { return static_cast<std::uint32_t>(k >> 32) == slot || static_cast<std::uint32_t>(k) == slot; });
}

void TriggerPairs::Clear() {
  previous_.clear();
  current_.clear();
  entered_.clear();
}

void TriggerPairs::Sort(std::vector<std::uint64_t>& keys) {
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

}  // namespace engine::physics_detail
