#pragma once

namespace quillion::features::NotesGlyphs {
inline constexpr char32_t trash = U'\uF2ED';      // trash can (regular and solid)
inline constexpr char32_t send = U'\uF1D8';       // paper plane (solid)
} // namespace quillion::features::NotesGlyphs

namespace quillion {
using namespace features;
}
