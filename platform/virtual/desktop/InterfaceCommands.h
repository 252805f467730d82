#pragma once
// The control commands through which the desktop reaches this process's interface as a user's
// pointer would. CONTROL is one of "tag": N, "title": TEXT, "outlet": NAME (see UIAutomation for
// what each finds):
//   {"command": "windows"}                      {"windows": [...]} back to front, as the status lists them
//   {"command": "tap" | "click", CONTROL}      press and release (a menu item: its action)
//   {"command": "press", CONTROL}              the pointer goes down and stays
//   {"command": "release"[, CONTROL]}          it comes up over the pressed control
//   {"command": "set-value", CONTROL, "value": N}   a slider's drag that ends at the value
//   {"command": "read", CONTROL}               {"reading": {...}} what the control shows
//   {"command": "screenshot"[, "title": TEXT][, "scale": N]}
//                                              {"windows": [... with "order" and "png" (base64)],
//                                              "statusItems": [... with their images]}: the visible
//                                              windows, or every window with the title, and the
//                                              status items (VirtualStatusBar::picture)
// A control that cannot be found or acted on is an error for the user; a request of the wrong
// shape is refused as malformed.
void registerInterfaceCommands();
