/*
 * Folds a list of modifiers over a base value to give one attribute value. Adding sorts the list,
 * so the calculation can walk it once from front to back. A change to the list sets isDirty, and
 * the next Value() call recalculates. BaseValue is a public field with no setter to raise that
 * flag, so Value() also compares it with the one last used.
 */
#include "game/util/at_float.h"

#include <stdexcept>
#include <utility>

#include "game/util/introspective_sort.h"
#include "game/util/rounding.h"

namespace Base {

float ATFloat::Value() const {
  if (isDirty || BaseValue != lastBaseValue) {
    lastBaseValue = BaseValue;
    _value = CalculateFinalValue();
    isDirty = false;
  }
  return _value;
}

void ATFloat::AddModifier(std::shared_ptr<AtModifier> mod) {
  if (!mod) throw std::invalid_argument("ATFloat::AddModifier: the modifier is null");
  isDirty = true;
  statModifiers.push_back(std::move(mod));
  // Sorts the whole list again, so an Order changed since the last add takes effect here.
  // Capturing this lets an override of CompareModifierOrder decide.
  IntrospectiveSort(statModifiers, [this](const std::shared_ptr<AtModifier>& a, const std::shared_ptr<AtModifier>& b) {
    return CompareModifierOrder(*a, *b);
  });
}

bool ATFloat::RemoveModifier(const std::shared_ptr<AtModifier>& mod) {
  for (auto it = statModifiers.begin(); it != statModifiers.end(); ++it)
    if (*it == mod && mod) {
      statModifiers.erase(it);
      isDirty = true;
      return true;
    }
  return false;
}

bool ATFloat::RemoveAllModifiersFromSource(const AtModifierSource& source) {
  bool removed = false;
  // Runs backwards because erase shifts only the elements after i, which have been checked
  // already.
  for (std::size_t i = statModifiers.size(); i-- > 0;)
    if (statModifiers[i]->Source == source) {
      isDirty = true;
      removed = true;
      statModifiers.erase(statModifiers.begin() + static_cast<std::ptrdiff_t>(i));
    }
  return removed;
}

int ATFloat::CompareModifierOrder(const AtModifier& a, const AtModifier& b) const {
  if (a.Order < b.Order) return -1;
  if (a.Order > b.Order) return 1;
  return 0;
}

float ATFloat::CalculateFinalValue() const {
  float finalValue = BaseValue;
  float sumPercentAdd = 0.0f;
  for (std::size_t i = 0; i < statModifiers.size(); ++i) {
    const AtModifier& mod = *statModifiers[i];
    switch (mod.Type) {
      case AT_AttributeModifierType::Flat:
        finalValue += mod.Value;
        break;
      case AT_AttributeModifierType::PercentMult:
        finalValue *= 1.0f + mod.Value;
        break;
      case AT_AttributeModifierType::PercentAdd:
        sumPercentAdd += mod.Value;
        // A run of neighbouring percentage additions acts as one multiplier.
        if (i + 1 >= statModifiers.size() || statModifiers[i + 1]->Type != AT_AttributeModifierType::PercentAdd) {
          // With base 10 and neighbouring additions 0.1 and 0.2 this gives 10 * 1.3 = 13, not 10 *
          // 1.1 * 1.2 = 13.2.
          finalValue *= 1.0f + sumPercentAdd;
          sumPercentAdd = 0.0f;
        }
        break;
    }
  }
  return static_cast<float>(RoundToDecimals(finalValue, 4));
}

}  // namespace Base
