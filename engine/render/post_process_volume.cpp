/*
 * Keeps vignette settings within their ranges and loads a volume's authored fields, sending
 * intensity and smoothness through the same clamping setters.
 */
#include "engine/render/post_process_volume.h"

#include <algorithm>
#include <cmath>

namespace engine {

// NaN is caught first because it fails both of clamp's comparisons and would pass through.
void Vignette::SetIntensity(float v) { intensity_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

void Vignette::SetSmoothness(float v) { smoothness_ = std::isnan(v) ? 0.4f : std::clamp(v, 0.01f, 1.0f); }

void PostProcessVolume::VignetteData::Fields(FieldList<VignetteData>& f) {
  f.Add("intensity", &VignetteData::intensity);
  f.Add("smoothness", &VignetteData::smoothness);
  f.Add("color", &VignetteData::color);
}

void PostProcessVolume::Fields(FieldList<PostProcessVolume>& f) {
  f.Add("weight", &PostProcessVolume::weight);
  // AddSettings returns an existing vignette, so applying the data again overwrites it.
  f.AddSetter<VignetteData>("vignette", [](PostProcessVolume& v, VignetteData d) {
    Vignette& vig = v.profile().AddSettings<Vignette>();
    vig.SetIntensity(d.intensity);
    vig.SetSmoothness(d.smoothness);
    vig.color = d.color;
  });
}

}  // namespace engine

BEELINE_COMPONENT(engine::PostProcessVolume, "PostProcessVolume");
