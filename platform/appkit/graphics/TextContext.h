#pragma once
// The pango context text is laid out in: one per thread (a font map serves one thread at a time),
// all without hinting, so that glyph advances do not depend on the pixel grid and a title measures
// the same at 1x and 2x.
// The first one is the costly one - the engine's libraries, the font system's configuration, the
// first face found and shaped - so a process about to draw text can have it made beforehand on a
// short-lived thread of its own; the first thread to lay out text afterwards takes that context
// over, waiting for it if it is not ready yet (it would have done the same work itself).
typedef struct _PangoContext PangoContext;

namespace TextContext {

// This thread's context, made (or taken over) the first time.
PangoContext* current();

// Starts making a context on a thread of its own, once per process; later calls do nothing. The
// fonts made so far (those of the interface loaded) are found and shaped on the way.
void prepareInBackground();

}  // namespace TextContext
