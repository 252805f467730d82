#pragma once
// Registers every agent class that an interface description can name, before the main interface
// description loads. Called once, from the agent's main.
void registerAgentClasses();
