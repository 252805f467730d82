#pragma once
// Waiting in real time, for tests that drive other processes (an X server, the agent, an
// application): the platform clock may be a virtual one there.
#include <functional>

// Sleeps for this long.
void pauseRealTime(double seconds);
// Serves the main run loop until the condition holds, looking every 50 ms; false after `seconds`.
bool eventually(const std::function<bool()>& condition, double seconds = 15);
