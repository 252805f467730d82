#pragma once
// The control commands every process on a shared machine serves for the machine itself:
//   {"command": "hotkey", "keyCode": N, "flags": N}  presses and releases a hot key of this process
// (the interface's commands are added by the application framework's side).
void registerMachineCommands();
