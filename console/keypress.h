#pragma once
// The keypress stop: is a key press that counts waiting on the console
// keyboard? Standard input is never read.
#include "os/os.h"

namespace lorvex {

// The key rule. A key going down counts when it delivers a character, or
// when the key has a code of its own in the modifier state that decides:
// the first of Alt, Ctrl and Shift that is held, else none. Keys with a
// code of their own:
// - F1 to F12, in every state;
// - Insert, Delete, Home, End, Page Up, Page Down and the arrows of the
//   cursor block, and the keypad's Enter and slash, in every state;
// - the same keys of the numeric keypad (Num Lock off), alone or with Ctrl;
// - with Alt: Esc, Backspace, Tab, Enter, and the digit, letter and
//   punctuation keys of the main block but backslash and the extra key
//   beside the left Shift;
// - Shift+Tab, Ctrl+Tab and Ctrl+2.
// Modifier and lock keys alone, keypad 5 with Num Lock off, the system and
// menu keys, Print Screen and Pause have none; nor does any other key.
// Key releases never count.
bool key_event_counts(const os::key_event& e);

// At the first call, opens the console keyboard; without one every call
// returns false. Never waits, and consumes nothing: the key stays pending
// for whatever reads the console next.
bool key_pending();

// Gives the keyboard back exactly as it was found, keeping pending input.
// Does nothing when the keyboard was never opened.
void release_keyboard();

}  // namespace lorvex
