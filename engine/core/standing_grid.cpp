#include "engine/core/standing_grid.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {
// Cells are chosen this much wider than the region asked for, so that rounding in the
// caller's own test (distances squared in floats) never falls outside what was visited.
constexpr float kPad = 1.0f;
}  // namespace

std::int64_t StandingGrid::CellKey(int ix, int iz) { return static_cast<std::int64_t>(ix) * 4294967296LL + (static_cast<std::int64_t>(iz) + 2147483648LL); }

int StandingGrid::CellOf(float v) {
  const float c = std::floor(v / kCellSize);
  if (!(c == c)) return 0;  // NaN: a place no view sees, any cell will do
  return static_cast<int>(std::clamp(c, -1.0e9f, 1.0e9f));
}

std::uint32_t StandingGrid::Track(Transform& t) {
  if (auto it = byTransform_.find(&t); it != byTransform_.end()) {
    ++entries_[it->second].refs;
    return it->second;
  }
  std::uint32_t id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<std::uint32_t>(entries_.size());
    entries_.emplace_back();
    // The lists hold at most every entry: a frame that moves, stops or frees entries never
    // allocates for them.
    const std::size_t room = entries_.capacity();
    free_.reserve(room);
    moving_.reserve(room);
    moved_.reserve(room);
  }
  Entry& e = entries_[id];
  e = Entry{};
  e.transform = &t;
  e.refs = 1;
  byTransform_.emplace(&t, id);
  t.SetIndexWatcher(this, id);
  StartMoving(id, frame_);
  return id;
}

void StandingGrid::Untrack(std::uint32_t id) {
  if (id >= entries_.size() || entries_[id].state == State::Free) return;
  Entry& e = entries_[id];
  if (--e.refs > 0) return;
  if (e.state == State::Moving) TakeOffList(id);
  else TakeOffCell(id);
  e.transform->SetIndexWatcher(nullptr, 0);
  byTransform_.erase(e.transform);
  e = Entry{};
  free_.push_back(id);
}

void StandingGrid::Clear() {
  for (Entry& e : entries_)
    if (e.state != State::Free) e.transform->SetIndexWatcher(nullptr, 0);
  entries_.clear();
  free_.clear();
  byTransform_.clear();
  moving_.clear();
  moved_.clear();
  cells_.clear();
}

void StandingGrid::TransformMoved(std::uint32_t id) {
  if (id >= entries_.size()) return;
  Entry& e = entries_[id];
  if (e.state != State::Standing || e.queued) return;
  e.queued = true;
  moved_.push_back(id);
}

void StandingGrid::StartMoving(std::uint32_t id, std::int64_t frame) {
  Entry& e = entries_[id];
  e.state = State::Moving;
  e.queued = false;
  e.slot = static_cast<std::uint32_t>(moving_.size());
  e.checkStamp = Transform::LatestChangeStamp();
  e.checkFrame = frame + kStillFrames;
  moving_.push_back(id);
}

void StandingGrid::TakeOffList(std::uint32_t id) {
  const std::uint32_t at = entries_[id].slot;
  const std::uint32_t last = moving_.back();
  moving_[at] = last;
  entries_[last].slot = at;
  moving_.pop_back();
}

std::vector<StandingGrid::Cell>::iterator StandingGrid::FindCell(std::int64_t key) {
  return std::lower_bound(cells_.begin(), cells_.end(), key, [](const Cell& c, std::int64_t k) { return c.key < k; });
}

// An emptied cell stays, with its room, for whatever stands there next.
void StandingGrid::TakeOffCell(std::uint32_t id) {
  Entry& e = entries_[id];
  auto cell = FindCell(e.cell);
  std::vector<Spot>& spots = cell->spots;
  spots[e.slot] = spots.back();
  entries_[spots[e.slot].id].slot = e.slot;
  spots.pop_back();
  e.queued = false;
}

bool StandingGrid::StillSince(const Transform& t, std::uint64_t stamp) const {
  for (const Transform* p = &t; p; p = p->parent())
    if (p->changeStamp() > stamp) return false;
  return true;
}

void StandingGrid::Stand(std::uint32_t id) {
  TakeOffList(id);
  Entry& e = entries_[id];
  e.transform->MarkIndexSynced();
  const glm::vec3 p = e.transform->position();
  const int ix = CellOf(p.x), iz = CellOf(p.z);
  const std::int64_t key = CellKey(ix, iz);
  auto cell = FindCell(key);
  if (cell == cells_.end() || cell->key != key) cell = cells_.insert(cell, Cell{key, ix, iz, p.y, p.y, {}});
  cell->yMin = std::min(cell->yMin, p.y);
  cell->yMax = std::max(cell->yMax, p.y);
  e.state = State::Standing;
  e.cell = key;
  e.slot = static_cast<std::uint32_t>(cell->spots.size());
  cell->spots.push_back({p, id});
}

void StandingGrid::LeaveCells() {
  for (std::uint32_t id : moved_) {
    Entry& e = entries_[id];
    if (e.state != State::Standing || !e.queued) continue;
    TakeOffCell(id);
    StartMoving(id, frame_);
  }
  moved_.clear();
}

void StandingGrid::Settle(std::int64_t frame) {
  frame_ = frame;
  LeaveCells();
  for (std::size_t i = 0; i < moving_.size();) {
    const std::uint32_t id = moving_[i];
    Entry& e = entries_[id];
    if (e.checkFrame > frame) {
      ++i;
    } else if (StillSince(*e.transform, e.checkStamp)) {
      Stand(id);  // the last entry of the list takes its place
    } else {
      e.checkStamp = Transform::LatestChangeStamp();
      e.checkFrame = frame + kStillFrames;
      ++i;
    }
  }
}

void StandingGrid::Call(std::uint32_t id, const glm::vec3& p, Callback f, void* ctx) {
  entries_[id].visitPass = pass_;
  ++visited_;
  f(ctx, id, p);
}

void StandingGrid::VisitCell(const Cell& cell, const Region& region, Callback f, void* ctx) {
  if (cell.spots.empty()) return;
  if (!region.everything) {
    // The furthest the cell's box reaches along the view: nothing in it when that is behind.
    const glm::vec3 lo(static_cast<float>(cell.ix) * kCellSize, cell.yMin, static_cast<float>(cell.iz) * kCellSize);
    const glm::vec3 hi = lo + glm::vec3(kCellSize, cell.yMax - cell.yMin, kCellSize);
    float reach = 0.0f;
    for (int a = 0; a < 3; ++a)
      reach += std::max(region.forward[a] * (lo[a] - region.centre[a]), region.forward[a] * (hi[a] - region.centre[a]));
    if (reach < -(region.behind + kPad)) return;
  }
  // By index: what a visit does may tell the grid of moves, never add or remove.
  for (std::size_t i = 0; i < cell.spots.size(); ++i) {
    const Spot& s = cell.spots[i];
    const Entry& e = entries_[s.id];
    Call(s.id, e.queued ? e.transform->position() : s.position, f, ctx);
  }
}

void StandingGrid::VisitWith(const Region& region, Callback f, void* ctx) {
  LeaveCells();
  ++pass_;
  visited_ = 0;
  for (std::size_t i = 0; i < moving_.size(); ++i) Call(moving_[i], entries_[moving_[i]].transform->position(), f, ctx);
  if (region.everything) {
    for (const Cell& cell : cells_) VisitCell(cell, region, f, ctx);
  } else {
    const float r = region.radius + kPad;
    const float cx = region.centre.x, cz = region.centre.z;
    for (int ix = CellOf(cx - r), ixEnd = CellOf(cx + r); ix <= ixEnd; ++ix) {
      const float x0 = static_cast<float>(ix) * kCellSize, x1 = x0 + kCellSize;
      const float dx = std::max({0.0f, x0 - cx, cx - x1});
      if (dx > r) continue;
      const float dz = std::sqrt(r * r - dx * dx) + kPad;
      const std::int64_t last = CellKey(ix, CellOf(cz + dz));
      for (auto cell = FindCell(CellKey(ix, CellOf(cz - dz))); cell != cells_.end() && cell->key <= last; ++cell)
        VisitCell(*cell, region, f, ctx);
    }
  }
  // Standing entries moved by the visit itself, in cells it had passed or never reached:
  // each is looked at once, where it is now.
  for (std::size_t i = 0; i < moved_.size(); ++i) {
    const std::uint32_t id = moved_[i];
    Entry& e = entries_[id];
    if (e.state != State::Standing || !e.queued) continue;
    TakeOffCell(id);
    StartMoving(id, frame_);
    if (e.visitPass != pass_) Call(id, e.transform->position(), f, ctx);
  }
  moved_.clear();
}

}  // namespace engine
