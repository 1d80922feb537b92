#pragma once
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/field_codec.h"
#include "game/util/at_modifier.h"

namespace Base {

// A real-valued attribute: a base value and modifiers kept sorted by order. The final
// value is computed on demand and cached until the modifiers or the base value change.
// Changing a modifier's fields after adding it is noticed only at the next change.
class ATFloat {
 public:
  using ModifierList = std::vector<std::shared_ptr<AtModifier>>;

  ATFloat() = default;
  explicit ATFloat(float baseValue) : BaseValue(baseValue) {}
  virtual ~ATFloat() = default;
  ATFloat(const ATFloat&) = default;
  ATFloat& operator=(const ATFloat&) = default;

  float BaseValue = 0.0f;

  virtual float Value() const;
  // Throws std::invalid_argument for a null modifier, leaving the list unchanged.
  virtual void AddModifier(std::shared_ptr<AtModifier> mod);
  // Removes this very modifier (not an equal one); false when it is not in the list.
  virtual bool RemoveModifier(const std::shared_ptr<AtModifier>& mod);
  virtual bool RemoveAllModifiersFromSource(const AtModifierSource& source);

  // Authored as {"BaseValue": 5}; modifiers are applied at run time.
  static void Fields(engine::FieldList<ATFloat>& f) { f.Add("BaseValue", &ATFloat::BaseValue); }

 protected:
  virtual int CompareModifierOrder(const AtModifier& a, const AtModifier& b) const;
  virtual float CalculateFinalValue() const;

  // The cache; Value() refreshes it, so it may change on a read.
  mutable bool isDirty = true;
  mutable float lastBaseValue = std::numeric_limits<float>::lowest();
  mutable float _value = 0.0f;
  const ModifierList& StatModifiers() const { return statModifiers; }
  ModifierList statModifiers;
};

}  // namespace Base
