#pragma once
// Whether an editable text field holds the desktop's keyboard focus, and where that field is on
// the screen when the desktop says. A process that follows it (setFollowing) hears each change as
// the local notification TextFocusDidChangeNotification, posted on the main thread with no object
// and the user information {TextFocusEditableKey: bool, TextFocusFrameKey: [x, y, width, height]
// in screen points, left out when unknown}; a report equal to the one before is not posted again.
// A desktop that cannot tell (no accessibility bus) posts nothing. Main thread only.
#include "platform/appkit/TextFocusBackend.h"

#include <optional>
#include <string_view>

class NSNotification;

inline constexpr std::string_view TextFocusDidChangeNotification = "TextFocusDidChangeNotification";
inline constexpr std::string_view TextFocusEditableKey = "editable";
inline constexpr std::string_view TextFocusFrameKey = "frame";

class TextFocus {
public:
    // Starts or stops following the focus; asking for what is already so does nothing.
    static void setFollowing(bool following);
    static bool isFollowing();
    // What a TextFocusDidChangeNotification says; none for one without a readable "editable".
    static std::optional<TextFocusState> stateOf(const NSNotification& notification);
};
