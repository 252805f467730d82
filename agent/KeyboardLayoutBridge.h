/*
 * Forwards each layout call to the keyboard object if its type has the matching member, decided at
 * compile time; for a type without it the call does nothing, and the layout type reads as 0.
 */
#pragma once
// Temporary: the keyboard controller's layout calls, until the controller offers them.
#include <cstdint>

template <class Keyboard>
void keyboardToggleLayout(Keyboard& keyboard) {
    if constexpr (requires { keyboard.toggleKeyboard(); }) keyboard.toggleKeyboard();
}
template <class Keyboard>
long keyboardLayoutType(Keyboard& keyboard) {
    if constexpr (requires { keyboard.keyboardDisplayType(); }) return keyboard.keyboardDisplayType();
    else return 0;
}
template <class Keyboard>
void keyboardSetLayoutType(Keyboard& keyboard, int32_t type) {
    if constexpr (requires { keyboard.setKeyboardDisplayType(type); }) keyboard.setKeyboardDisplayType(type);
}
