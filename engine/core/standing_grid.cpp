#include "engine/core/standing_grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

std::uint32_t StandingGrid::Track(Transform& t, std::uint8_t kind) {
  const int k = std::countr_zero(static_cast<unsigned>(kind)) & 7;
  // A transform tracked here carries its entry's id as the tag of its index watcher.
  if (t.indexWatcher() == this) {
    const std::uint32_t known = t.indexTag();
    Entry& e = entries_[known];
    if (e.refs[static_cast<std::size_t>(k)]++ == 0) {
      CountKinds(e.kinds, static_cast<std::uint8_t>(e.kinds | (1u << k)));
      e.kinds |= static_cast<std::uint8_t>(1u << k);
      KindsChanged(known);
    }
    return known;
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
  e.refs[static_cast<std::size_t>(k)] = 1;
  e.kinds = static_cast<std::uint8_t>(1u << k);
  CountKinds(0, e.kinds);
  t.SetIndexWatcher(this, id);
  StartMoving(id, frame_);
  return id;
}

void StandingGrid::Untrack(std::uint32_t id, std::uint8_t kind) {
  if (id >= entries_.size() || entries_[id].state == State::Free) return;
  Entry& e = entries_[id];
  const auto k = static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(kind)) & 7);
  if (e.refs[k] == 0) return;
  if (--e.refs[k] > 0) return;
  CountKinds(e.kinds, static_cast<std::uint8_t>(e.kinds & ~(1u << k)));
  e.kinds = static_cast<std::uint8_t>(e.kinds & ~(1u << k));
  if (e.kinds != 0) {
    KindsChanged(id);
    return;
  }
  if (e.state == State::Moving) TakeOffList(id);
  else TakeOffCell(id);
  e.transform->SetIndexWatcher(nullptr, 0);
  e = Entry{};
  free_.push_back(id);
}

void StandingGrid::CountKinds(std::uint8_t was, std::uint8_t now) {
  for (unsigned a = 0; a < 8; ++a)
    for (unsigned b = 0; b < 8; ++b) {
      const auto counts = [&](std::uint8_t k) { return ((k >> a) & 1u) != 0 && ((k >> b) & 1u) == 0; };
      if (counts(was)) --without_[a * 8 + b];
      if (counts(now)) ++without_[a * 8 + b];
    }
}

void StandingGrid::KindsChanged(std::uint32_t id) {
  const Entry& e = entries_[id];
  if (e.state == State::Standing) FindCell(e.cell)->spots[e.slot].kinds = e.kinds;
}

void StandingGrid::Clear() {
  for (Entry& e : entries_)
    if (e.state != State::Free) e.transform->SetIndexWatcher(nullptr, 0);
  entries_.clear();
  free_.clear();
  without_.fill(0);
  moving_.clear();
  moved_.clear();
  cells_.clear();
  regionCells_.clear();
  regionKnown_ = false;
  nearCells_.clear();
  nearKnown_ = false;
  nextCheck_ = kNever;
}

void StandingGrid::Reserve(std::size_t more) {
  entries_.reserve(entries_.size() + more);
  const std::size_t room = entries_.capacity();
  free_.reserve(room);
  moving_.reserve(room);
  moved_.reserve(room);
  // The cells of the places entries are at now, each with the count that is there (made
  // here, they may move the cells: the frames must not, so a few more places get room).
  struct Place {
    std::int64_t key;
    int ix, iz;
    float y;
  };
  std::vector<Place> places;
  places.reserve(entries_.size());
  for (const Entry& e : entries_) {
    if (e.state == State::Free) continue;
    const glm::vec3 p = e.transform->position();
    const int ix = CellOf(p.x), iz = CellOf(p.z);
    places.push_back({CellKey(ix, iz), ix, iz, p.y});
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.key < b.key; });
  for (std::size_t i = 0; i < places.size();) {
    std::size_t j = i;
    while (j < places.size() && places[j].key == places[i].key) ++j;
    const Place& place = places[i];
    auto cell = FindCell(place.key);
    // Made with the height of one entry that will stand in it: a cell's heights only
    // decide whether a visit looks in it, never what the visit then finds.
    if (cell == cells_.end() || cell->key != place.key)
      cell = cells_.insert(cell, Cell{place.key, place.ix, place.iz, place.y, place.y, {}});
    cell->spots.reserve(cell->spots.size() + (j - i) + more);
    i = j;
  }
  cells_.reserve(cells_.size() + 8);
  regionCells_.reserve(cells_.capacity());
  nearCells_.reserve(cells_.capacity());
  regionKnown_ = nearKnown_ = false;
  constexpr std::size_t kSpareCells = 8;
  spareSpots_.reserve(kSpareCells);
  while (spareSpots_.size() < kSpareCells) spareSpots_.emplace_back();
  for (std::vector<Spot>& spare : spareSpots_) spare.reserve(more);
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
  nextCheck_ = std::min(nextCheck_, e.checkFrame);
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
  if (cell == cells_.end() || cell->key != key) {
    std::vector<Spot> spots;
    if (!spareSpots_.empty()) {
      spots = std::move(spareSpots_.back());
      spareSpots_.pop_back();
    }
    cell = cells_.insert(cell, Cell{key, ix, iz, p.y, p.y, std::move(spots)});
    regionKnown_ = nearKnown_ = false;
    // The lists of cells hold at most every cell: a search in a frame never allocates.
    regionCells_.reserve(cells_.capacity());
    nearCells_.reserve(cells_.capacity());
  }
  if (p.y < cell->yMin || p.y > cell->yMax) regionKnown_ = false;  // a cell that reaches higher or lower
  if (cell->spots.empty()) regionKnown_ = nearKnown_ = false;      // the searches left it out
  cell->yMin = std::min(cell->yMin, p.y);
  cell->yMax = std::max(cell->yMax, p.y);
  e.state = State::Standing;
  e.cell = key;
  e.slot = static_cast<std::uint32_t>(cell->spots.size());
  cell->spots.push_back({p, id, e.kinds});
}

bool StandingGrid::LeaveCell(std::uint32_t id) {
  Entry& e = entries_[id];
  if (e.state != State::Standing || !e.queued) return false;
  TakeOffCell(id);
  StartMoving(id, frame_);
  return true;
}

void StandingGrid::LeaveCells() {
  for (std::uint32_t id : moved_) (void)LeaveCell(id);
  moved_.clear();
}

void StandingGrid::Settle(std::int64_t frame) {
  frame_ = frame;
  LeaveCells();
  if (frame < nextCheck_) return;
  std::int64_t next = kNever;
  for (std::size_t i = 0; i < moving_.size();) {
    const std::uint32_t id = moving_[i];
    Entry& e = entries_[id];
    if (e.checkFrame > frame) {
      next = std::min(next, e.checkFrame);
      ++i;
    } else if (StillSince(*e.transform, e.checkStamp)) {
      Stand(id);  // the last entry of the list takes its place
    } else {
      e.checkStamp = Transform::LatestChangeStamp();
      e.checkFrame = frame + kStillFrames;
      next = std::min(next, e.checkFrame);
      ++i;
    }
  }
  nextCheck_ = next;
}

// The furthest a cell's box reaches along the view: nothing in it when that is behind.
bool StandingGrid::CellInRegion(const Cell& cell, const Region& region) const {
  const glm::vec3 lo(static_cast<float>(cell.ix) * kCellSize, cell.yMin, static_cast<float>(cell.iz) * kCellSize);
  const glm::vec3 hi(lo.x + kCellSize, cell.yMax, lo.z + kCellSize);
  float reach = 0.0f;
  for (int a = 0; a < 3; ++a)
    reach += std::max(region.forward[a] * (lo[a] - region.centre[a]), region.forward[a] * (hi[a] - region.centre[a]));
  return reach >= -(region.behind + kPad);
}

namespace {
// Whether a cell's column on the ground comes within `reach` of (cx, cz).
bool CellWithin(float x0, float z0, float cx, float cz, float reach) {
  const float dx = std::max({0.0f, x0 - cx, cx - (x0 + StandingGrid::kCellSize)});
  const float dz = std::max({0.0f, z0 - cz, cz - (z0 + StandingGrid::kCellSize)});
  return dx * dx + dz * dz <= reach * reach;
}
}  // namespace

// The view's circle (padded for rounding) lies inside the kept one.
bool StandingGrid::NearCellsHold(const Region& region) const {
  if (!nearKnown_) return false;
  const float dx = region.centre.x - nearCentre_.x, dz = region.centre.z - nearCentre_.y;
  const float room = nearReach_ - (region.radius + 2.0f * kPad);
  return room > 0.0f && dx * dx + dz * dz <= room * room;  // false for NaN
}

void StandingGrid::FindNearCells(const Region& region) {
  nearCells_.clear();
  nearKnown_ = true;
  nearCentre_ = glm::vec2(region.centre.x, region.centre.z);
  nearReach_ = region.radius + kNearSlack;
  const float r = nearReach_ + kPad;
  const float cx = region.centre.x, cz = region.centre.z;
  for (int ix = CellOf(cx - r), ixEnd = CellOf(cx + r); ix <= ixEnd; ++ix) {
    const float x0 = static_cast<float>(ix) * kCellSize, x1 = x0 + kCellSize;
    const float dx = std::max({0.0f, x0 - cx, cx - x1});
    if (dx > r) continue;
    const float dz = std::sqrt(r * r - dx * dx) + kPad;
    const std::int64_t last = CellKey(ix, CellOf(cz + dz));
    // An empty cell gives a visit nothing; one that fills again makes the search anew.
    for (auto cell = FindCell(CellKey(ix, CellOf(cz - dz))); cell != cells_.end() && cell->key <= last; ++cell)
      if (!cell->spots.empty()) nearCells_.push_back(static_cast<std::uint32_t>(cell - cells_.begin()));
  }
}

const std::vector<std::uint32_t>& StandingGrid::CellsOf(const Region& region) {
  auto same = [](const Region& a, const Region& b) {
    return a.everything == b.everything && std::memcmp(&a.centre, &b.centre, sizeof a.centre) == 0 &&
           std::memcmp(&a.forward, &b.forward, sizeof a.forward) == 0 && std::memcmp(&a.radius, &b.radius, sizeof a.radius) == 0 &&
           std::memcmp(&a.behind, &b.behind, sizeof a.behind) == 0;
  };
  if (regionKnown_ && same(region, region_)) return regionCells_;
  region_ = region;
  regionKnown_ = true;
  regionCells_.clear();
  if (region.everything) {
    for (std::uint32_t c = 0; c < cells_.size(); ++c) regionCells_.push_back(c);
    return regionCells_;
  }
  if (!NearCellsHold(region)) FindNearCells(region);
  const float r = region.radius + 2.0f * kPad;
  for (std::uint32_t c : nearCells_) {
    const Cell& cell = cells_[c];
    if (CellWithin(static_cast<float>(cell.ix) * kCellSize, static_cast<float>(cell.iz) * kCellSize, region.centre.x, region.centre.z, r) &&
        CellInRegion(cell, region))
      regionCells_.push_back(c);
  }
  return regionCells_;
}

}  // namespace engine
