#pragma once
// Where the text focus front (TextFocus.h) learns what holds the desktop's keyboard focus: the
// virtual machine's word, or the accessibility bus of a live session. Main thread only.
#include "platform/foundation/NSGeometry.h"

#include <functional>
#include <optional>

// What holds the keyboard focus, as far as typing goes.
struct TextFocusState {
    bool editable = false;        // an editable text field
    std::optional<NSRect> frame;  // that field on the screen, in points; none when the desktop does not say
    bool operator==(const TextFocusState&) const = default;
};

class TextFocusBackend {
public:
    virtual ~TextFocusBackend() = default;

    // The backend the front uses: a stand-in installed by a test, else the chosen backend's.
    static TextFocusBackend& current();
    static void install(TextFocusBackend* backend);  // nullptr: back to the backend's

    // With a handler: follow the focus from now on and hand each change to it on the main thread.
    // Empty: stop following (a live backend lets go of what it held for it).
    using Changed = std::function<void(const TextFocusState&)>;
    virtual void setTextFocusHandler(Changed handler) = 0;
};
