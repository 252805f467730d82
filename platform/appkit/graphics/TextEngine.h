#pragma once
// The text engine (pango over cairo), loaded the first time text is laid out rather than with the
// platform: a process that draws and measures no text - the agent on the virtual machine until
// something asks for its pixels - never maps it, nor the dozen libraries it brings (GLib's object
// system, shaping, bidirectional text), and starts that much sooner and smaller.
// Any thread; loaded once. A machine without the engine ends the process with one line.
#include <pango/pangocairo.h>

#define QUORVA_TEXT_ENGINE_FUNCTIONS(F)                                                                            \
    F(g_object_unref) F(pango_attr_font_desc_new) F(pango_attr_foreground_alpha_new) F(pango_attr_foreground_new) \
    F(pango_attr_list_insert) F(pango_attr_list_new) F(pango_attr_list_unref) F(pango_cairo_context_set_font_options) \
    F(pango_cairo_font_map_get_default) F(pango_cairo_show_layout) F(pango_context_set_round_glyph_positions)      \
    F(pango_font_description_free) F(pango_font_description_new) F(pango_font_description_set_absolute_size)      \
    F(pango_font_description_set_family) F(pango_font_description_set_style) F(pango_font_description_set_weight) \
    F(pango_font_map_create_context) F(pango_layout_get_extents) F(pango_layout_get_iter) F(pango_layout_iter_free) \
    F(pango_layout_iter_get_run_extents) F(pango_layout_iter_get_run_readonly) F(pango_layout_iter_next_run)       \
    F(pango_layout_new) F(pango_layout_set_alignment) F(pango_layout_set_attributes) F(pango_layout_set_ellipsize) \
    F(pango_layout_set_font_description) F(pango_layout_set_justify) F(pango_layout_set_text)                     \
    F(pango_layout_set_width) F(pango_layout_set_wrap)

struct TextEngine {
#define QUORVA_TEXT_ENGINE_POINTER(name) decltype(&::name) name;
    QUORVA_TEXT_ENGINE_FUNCTIONS(QUORVA_TEXT_ENGINE_POINTER)
#undef QUORVA_TEXT_ENGINE_POINTER
};

const TextEngine& textEngine();
