// The drawing library (cairo), loaded the first time something is drawn rather than with the
// platform: a process that draws nothing - the agent on the virtual machine until something asks for
// its pixels, the tools that only read and write settings - never maps it, nor the twenty libraries
// it brings (X, xcb, fontconfig, freetype, pixman, png).
//
// The platform's drawing code calls cairo as usual; the calls land in the forwarders below, which are
// the library's own functions to the rest of the platform and hidden from every other object, so a
// program or module that links cairo itself gets cairo. Each forwarder finds its function once. A
// machine without the library ends the process with one line. A cairo function that the platform
// starts to call needs its line here: the platform library is linked with no undefined symbols, so
// the build says which one.
#pragma GCC visibility push(hidden)
#include <cairo.h>
#pragma GCC visibility pop

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kLibrary = "libcairo.so.2";

[[noreturn]] void cannotLoad(const char* what) {
    std::fprintf(stderr, "cannot load the drawing library (%s)\n", what);
    std::abort();
}

void* library() {
    static void* const handle = [] {
        void* loaded = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);  // stays loaded for the life of the process
        if (!loaded) cannotLoad(dlerror());
        return loaded;
    }();
    return handle;
}

template <class Function>
Function* resolve(const char* name) {
    void* found = dlsym(library(), name);
    if (!found) cannotLoad(name);
    return reinterpret_cast<Function*>(found);
}

template <class Function>
struct ResultOf;
template <class Result, class... Arguments>
struct ResultOf<Result(Arguments...)> {
    using type = Result;
};

}  // namespace

#define QUORVA_CAIRO_FORWARD(name, parameters, arguments)                                  \
    ResultOf<decltype(::name)>::type name parameters {                                      \
        static auto* const function = resolve<decltype(::name)>(#name);                    \
        return function arguments;                                                          \
    }

extern "C" {
QUORVA_CAIRO_FORWARD(cairo_clip, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_close_path, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_create, (cairo_surface_t* target), (target))
QUORVA_CAIRO_FORWARD(cairo_curve_to, (cairo_t* cr, double x1, double y1, double x2, double y2, double x3, double y3), (cr, x1, y1, x2, y2, x3, y3))
QUORVA_CAIRO_FORWARD(cairo_destroy, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_device_to_user_distance, (cairo_t* cr, double* dx, double* dy), (cr, dx, dy))
QUORVA_CAIRO_FORWARD(cairo_fill, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_font_options_create, (), ())
QUORVA_CAIRO_FORWARD(cairo_font_options_destroy, (cairo_font_options_t* options), (options))
QUORVA_CAIRO_FORWARD(cairo_font_options_set_antialias, (cairo_font_options_t* options, cairo_antialias_t antialias), (options, antialias))
QUORVA_CAIRO_FORWARD(cairo_font_options_set_hint_metrics, (cairo_font_options_t* options, cairo_hint_metrics_t hint_metrics), (options, hint_metrics))
QUORVA_CAIRO_FORWARD(cairo_font_options_set_hint_style, (cairo_font_options_t* options, cairo_hint_style_t hint_style), (options, hint_style))
QUORVA_CAIRO_FORWARD(cairo_get_matrix, (cairo_t* cr, cairo_matrix_t* matrix), (cr, matrix))
QUORVA_CAIRO_FORWARD(cairo_get_source, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_identity_matrix, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_image_surface_create, (cairo_format_t format, int width, int height), (format, width, height))
QUORVA_CAIRO_FORWARD(cairo_image_surface_create_from_png, (const char* filename), (filename))
QUORVA_CAIRO_FORWARD(cairo_image_surface_create_from_png_stream, (cairo_read_func_t read_func, void* closure), (read_func, closure))
QUORVA_CAIRO_FORWARD(cairo_image_surface_get_data, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_image_surface_get_format, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_image_surface_get_height, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_image_surface_get_stride, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_image_surface_get_width, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_line_to, (cairo_t* cr, double x, double y), (cr, x, y))
QUORVA_CAIRO_FORWARD(cairo_mask_surface, (cairo_t* cr, cairo_surface_t* surface, double surface_x, double surface_y), (cr, surface, surface_x, surface_y))
QUORVA_CAIRO_FORWARD(cairo_matrix_init, (cairo_matrix_t* matrix, double xx, double yx, double xy, double yy, double x0, double y0), (matrix, xx, yx, xy, yy, x0, y0))
QUORVA_CAIRO_FORWARD(cairo_matrix_invert, (cairo_matrix_t* matrix), (matrix))
QUORVA_CAIRO_FORWARD(cairo_matrix_multiply, (cairo_matrix_t* result, const cairo_matrix_t* a, const cairo_matrix_t* b), (result, a, b))
QUORVA_CAIRO_FORWARD(cairo_move_to, (cairo_t* cr, double x, double y), (cr, x, y))
QUORVA_CAIRO_FORWARD(cairo_new_path, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_paint, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_paint_with_alpha, (cairo_t* cr, double alpha), (cr, alpha))
QUORVA_CAIRO_FORWARD(cairo_pattern_add_color_stop_rgba, (cairo_pattern_t* pattern, double offset, double red, double green, double blue, double alpha), (pattern, offset, red, green, blue, alpha))
QUORVA_CAIRO_FORWARD(cairo_pattern_create_for_surface, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_pattern_create_linear, (double x0, double y0, double x1, double y1), (x0, y0, x1, y1))
QUORVA_CAIRO_FORWARD(cairo_pattern_destroy, (cairo_pattern_t* pattern), (pattern))
QUORVA_CAIRO_FORWARD(cairo_pattern_set_extend, (cairo_pattern_t* pattern, cairo_extend_t extend), (pattern, extend))
QUORVA_CAIRO_FORWARD(cairo_pattern_set_filter, (cairo_pattern_t* pattern, cairo_filter_t filter), (pattern, filter))
QUORVA_CAIRO_FORWARD(cairo_pattern_set_matrix, (cairo_pattern_t* pattern, const cairo_matrix_t* matrix), (pattern, matrix))
QUORVA_CAIRO_FORWARD(cairo_rectangle, (cairo_t* cr, double x, double y, double width, double height), (cr, x, y, width, height))
QUORVA_CAIRO_FORWARD(cairo_reset_clip, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_restore, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_save, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_scale, (cairo_t* cr, double sx, double sy), (cr, sx, sy))
QUORVA_CAIRO_FORWARD(cairo_set_fill_rule, (cairo_t* cr, cairo_fill_rule_t fill_rule), (cr, fill_rule))
QUORVA_CAIRO_FORWARD(cairo_set_line_width, (cairo_t* cr, double width), (cr, width))
QUORVA_CAIRO_FORWARD(cairo_set_matrix, (cairo_t* cr, const cairo_matrix_t* matrix), (cr, matrix))
QUORVA_CAIRO_FORWARD(cairo_set_operator, (cairo_t* cr, cairo_operator_t op), (cr, op))
QUORVA_CAIRO_FORWARD(cairo_set_source, (cairo_t* cr, cairo_pattern_t* source), (cr, source))
QUORVA_CAIRO_FORWARD(cairo_set_source_rgba, (cairo_t* cr, double red, double green, double blue, double alpha), (cr, red, green, blue, alpha))
QUORVA_CAIRO_FORWARD(cairo_set_source_surface, (cairo_t* cr, cairo_surface_t* surface, double x, double y), (cr, surface, x, y))
QUORVA_CAIRO_FORWARD(cairo_status, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_stroke, (cairo_t* cr), (cr))
QUORVA_CAIRO_FORWARD(cairo_surface_create_for_rectangle, (cairo_surface_t* target, double x, double y, double width, double height), (target, x, y, width, height))
QUORVA_CAIRO_FORWARD(cairo_surface_destroy, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_surface_flush, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_surface_mark_dirty, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_surface_reference, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_surface_status, (cairo_surface_t* surface), (surface))
QUORVA_CAIRO_FORWARD(cairo_surface_write_to_png, (cairo_surface_t* surface, const char* filename), (surface, filename))
QUORVA_CAIRO_FORWARD(cairo_surface_write_to_png_stream, (cairo_surface_t* surface, cairo_write_func_t write_func, void* closure), (surface, write_func, closure))
QUORVA_CAIRO_FORWARD(cairo_translate, (cairo_t* cr, double tx, double ty), (cr, tx, ty))
}
