#include "platform/appkit/graphics/TextContext.h"

#include "platform/appkit/graphics/NSFont.h"
#include "platform/appkit/graphics/TextEngine.h"
#include "platform/foundation/Dispatch.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

PangoContext* makeContext() {
    const TextEngine& engine = textEngine();
    PangoFontMap* fontMap = engine.pango_cairo_font_map_new();
    PangoContext* context = engine.pango_font_map_create_context(fontMap);
    engine.g_object_unref(fontMap);  // the context holds it
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    engine.pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    engine.pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

// Lays out and draws a line in each font, which finds, loads and shapes its face and fills the
// caches of the context's font map on the way.
void warmUp(PangoContext* context, const std::vector<std::shared_ptr<NSFont>>& fonts) {
    const TextEngine& engine = textEngine();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    for (const auto& font : fonts) {
        PangoLayout* layout = engine.pango_layout_new(context);
        engine.pango_layout_set_font_description(layout, font->fontDescription());
        engine.pango_layout_set_text(layout, "Aa", -1);
        engine.pango_cairo_show_layout(cr, layout);
        engine.g_object_unref(layout);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The fonts made so far (a few: those of the interface loaded), else the system font.
std::vector<std::shared_ptr<NSFont>> fontsToWarm() {
    constexpr size_t kMostFonts = 8;  // enough for an interface's, few enough to end soon
    std::vector<std::shared_ptr<NSFont>> fonts = NSFont::distinctFontsMade();
    if (fonts.size() > kMostFonts) fonts.resize(kMostFonts);
    if (fonts.empty()) fonts.push_back(NSFont::systemFontOfSize(0));
    return fonts;
}

// The context made ahead, until a thread takes it. Never destroyed: the thread that makes it may
// still run while the process exits.
struct Prepared {
    std::mutex mutex;
    std::condition_variable ready;
    bool started = false;
    bool done = false;
    PangoContext* context = nullptr;
};

Prepared& prepared() {
    static auto* state = new Prepared;
    return *state;
}

// The prepared context, once it is ready; nullptr when none was prepared or another thread has it.
PangoContext* takePrepared() {
    Prepared& p = prepared();
    std::unique_lock lock(p.mutex);
    if (!p.started) return nullptr;
    p.ready.wait(lock, [&p] { return p.done; });
    PangoContext* context = p.context;
    p.context = nullptr;
    return context;
}

}  // namespace

PangoContext* TextContext::current() {
    struct Holder {
        PangoContext* context;
        ~Holder() { textEngine().g_object_unref(context); }
    };
    thread_local Holder holder{[] {
        PangoContext* context = takePrepared();
        return context ? context : makeContext();
    }()};
    return holder.context;
}

void TextContext::prepareInBackground() {
    Prepared& p = prepared();
    {
        std::lock_guard lock(p.mutex);
        if (p.started) return;
        p.started = true;
    }
    platform::startThread([&p, fonts = fontsToWarm()] {
        PangoContext* context = makeContext();
        warmUp(context, fonts);
        std::lock_guard lock(p.mutex);
        p.context = context;
        p.done = true;
        p.ready.notify_all();
    });
}
