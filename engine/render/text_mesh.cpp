/*
 * Registers the text component and its authored fields; renderOrder_ is left out, so each new
 * instance takes a fresh one.
 */
#include "engine/render/text_mesh.h"

namespace engine {

void TextMesh::Fields(FieldList<TextMesh>& f) {
  f.Add("text", &TextMesh::text);
  f.Add("color", &TextMesh::color);
  f.Add("size", &TextMesh::size);
  f.Add("anchor", &TextMesh::anchor);
  f.Add("outline", &TextMesh::outline);
  f.Add("outlineColor", &TextMesh::outlineColor);
}

}  // namespace engine

BEELINE_COMPONENT(engine::TextMesh, "TextMesh");
