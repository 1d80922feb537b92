/*
 * Loads a level's template on first use, and compares and names sources without opening a file.
 */
#include "game/levels/level_source.h"

#include <filesystem>

#include "engine/core/field_codec.h"
#include "engine/platform/resources.h"

namespace Base {

const engine::Template& LevelSource::get() const {
  // A throw leaves parsed_ null, so the next call tries the load again.
  if (!parsed_) {
    if (!resource_) throw engine::DataError("no level to read");
    parsed_ = engine::Resources::Load<engine::Template>(*resource_);
    if (!parsed_) throw engine::DataError(*resource_ + ".json: (file): the level is not there");
  }
  return *parsed_;
}

bool LevelSource::operator==(const LevelSource& other) const {
  // A named source never equals one made from a template, whose resource() is empty.
  if (resource_ || other.resource_) return resource() == other.resource();
  return parsed_ == other.parsed_;
}

std::string LevelSource::name() const {
  if (resource_) return resource_->substr(resource_->find_last_of('/') + 1);
  return parsed_ ? std::filesystem::path(parsed_->file()).stem().string() : std::string();
}

}  // namespace Base
