#pragma once
// Registers every AppKit class that an interface description can name, with its outlets and
// actions, in the class registry. Runs once per process (later calls return at once); the first
// AppKit object made and the interface-description loader call it.
void registerAppKitClasses();
