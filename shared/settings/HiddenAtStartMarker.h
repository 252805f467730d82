#pragma once
// The hidden-at-start marker: one machine-wide file, read and written only through the authorising
// opener (the writes through the shell too), with one write at a time per process. AppDelegate and
// KeyboardPrefPaneView answer the marker messages by forwarding here:
//
//     bool AppDelegate::getKeyboardHiddenAtStartPrefs_deprecated() { return quorprefs::readHiddenAtStart(); }
//     bool KeyboardPrefPaneView::getKeyboardHiddenAtStartPrefs() { return quorprefs::readHiddenAtStart(); }
//     void AppDelegate::touchFileForHiddenAtStart() { quorprefs::touchFileForHiddenAtStart(); }
//     void KeyboardPrefPaneView::touchFileForHiddenAtStart() {
//         quorprefs::touchFileForHiddenAtStart([self = sharedFrom(this)] { self->refreshKeyboardHiddenState(); });
//     }
//
// (untouchFileForHiddenAtStart likewise). No caller is told of a failure: a failed read means shown
// at start, a failed write leaves the file as it was.
#include <functional>
#include <optional>
#include <string>

namespace quorprefs {

// The three command lines, the writes run as "/bin/sh -c LINE" and the read as the words of its
// line (the opener and the marker, which is what the shell would run). With QUORVA_SYSTEM_ROOT unset (or empty)
// they are exactly
//     /usr/libexec/authopen /Library/Preferences/com.quorva.clavoraHiddenAtStart
//     echo "1" | /usr/libexec/authopen -c -w /Library/Preferences/com.quorva.clavoraHiddenAtStart
//     echo "0" | /usr/libexec/authopen -c -w /Library/Preferences/com.quorva.clavoraHiddenAtStart
// With a root, the opener and the marker are its paths under the root, each shell-quoted: the root
// is all that comes from outside, and it never reaches the shell as anything but a word.
std::string hiddenAtStartReadCommandLine();
std::string hiddenAtStartWriteCommandLine(bool hidden);

// Runs the read line's opener and answers markerSaysHidden of its output; a missing or unreadable file, a
// failing shell or opener, output that is not UTF-8, too long or too late all mean false. Blocks
// until the command has ended, at most the command runner's deadline: the agent calls it on a
// background queue, the pane on its main thread. Never refused, also while a write runs.
// The commands' messages are not passed on: a marker that does not exist yet is the normal case,
// and any other trouble with a read or a write is one line (standard error and the system log)
// when it starts, not one per command while it lasts.
bool readHiddenAtStart();
// True when the output, trimmed of white space and line ends, is exactly "1".
bool markerSaysHidden(const std::optional<std::string>& output);

// Write hidden ("1") or shown ("0"); main thread, returns at once. While an earlier write of this
// process is still running the request is dropped. Otherwise taskInProgress is set, and a job on
// the global queue of default priority runs the write line; the flag is cleared when its command
// has ended (also when the shell could not be started). The command's output is ignored. When
// `afterWrite` is given (the pane's refreshKeyboardHiddenState) it is then scheduled on the main
// queue, after the command has ended; the agent passes none.
void touchFileForHiddenAtStart(std::function<void()> afterWrite = nullptr);
void untouchFileForHiddenAtStart(std::function<void()> afterWrite = nullptr);

// True from the moment a write is accepted until its command has ended; one flag per process.
bool taskInProgress();

}  // namespace quorprefs
