#pragma once
// Windows stay on the screen when its parameters change (a rotation, another resolution, a display
// gone): on NSApplicationDidChangeScreenParametersNotification every window of the process is
// moved, and shrunk with its aspect ratio if it must, into the main screen's visible frame, as
// AppKit constrains windows to screens. The first window made starts the watching. Main thread only.
class WindowScreenFit {
public:
    // Observes the notification from now on; later calls do nothing.
    static void watch();
    // Fits every window of the process into the main screen's visible frame now.
    static void fitAllWindows();
};
