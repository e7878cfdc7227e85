#pragma once
// Key events as a Windows console reports them, and whether each one ends
// a run with -d: one row or more for every line of the key table, both
// precedence examples, and the keys that must not count. Used by the key
// rule's unit test and by the Windows console test, which writes them into
// a real console's input.
#include <cstdint>

#include "os/os.h"

namespace lorvex::test {

struct key_case {
  const char* name;
  os::key_event event;
  bool counts;
};

namespace key_bits {
inline constexpr std::uint32_t alt = os::left_alt_pressed;
inline constexpr std::uint32_t right_alt = os::right_alt_pressed;
inline constexpr std::uint32_t ctrl = os::left_ctrl_pressed;
inline constexpr std::uint32_t right_ctrl = os::right_ctrl_pressed;
inline constexpr std::uint32_t shift = os::shift_pressed;
inline constexpr std::uint32_t enhanced = os::enhanced_key;
inline constexpr std::uint32_t num_lock = os::num_lock_on;
inline constexpr std::uint32_t caps_lock = os::caps_lock_on;
}  // namespace key_bits

constexpr os::key_event down(std::uint16_t vk, std::uint16_t scan, std::uint16_t ch, std::uint32_t mods = 0) {
  return {true, vk, scan, ch, mods};
}
constexpr os::key_event up(std::uint16_t vk, std::uint16_t scan, std::uint16_t ch, std::uint32_t mods = 0) {
  return {false, vk, scan, ch, mods};
}

inline constexpr key_case key_cases[] = {
    // Keys that deliver a character, with or without modifiers.
    {"a", down(0x41, 0x1E, 'a'), true},
    {"Shift+A", down(0x41, 0x1E, 'A', key_bits::shift), true},
    {"digit 1", down(0x31, 0x02, '1'), true},
    {"comma", down(0xBC, 0x33, ','), true},
    {"Space", down(0x20, 0x39, ' '), true},
    {"Enter", down(0x0D, 0x1C, '\r'), true},
    {"Esc", down(0x1B, 0x01, 0x1B), true},
    {"Backspace", down(0x08, 0x0E, 0x08), true},
    {"Tab", down(0x09, 0x0F, '\t'), true},
    {"Ctrl+A", down(0x41, 0x1E, 0x01, key_bits::ctrl), true},
    {"keypad 7, Num Lock on", down(0x67, 0x47, '7', key_bits::num_lock), true},
    {"AltGr+Q delivering @", down(0x51, 0x10, '@', key_bits::right_alt | key_bits::ctrl), true},
    // F1 to F12, alone or with any modifier.
    {"F1", down(0x70, 0x3B, 0), true},
    {"Shift+F5", down(0x74, 0x3F, 0, key_bits::shift), true},
    {"Ctrl+F10", down(0x79, 0x44, 0, key_bits::ctrl), true},
    {"Alt+F12", down(0x7B, 0x58, 0, key_bits::alt), true},
    // The cursor block, the keypad's Enter and slash: with any modifier.
    {"Insert", down(0x2D, 0x52, 0, key_bits::enhanced), true},
    {"Shift+Delete", down(0x2E, 0x53, 0, key_bits::enhanced | key_bits::shift), true},
    {"Alt+Home", down(0x24, 0x47, 0, key_bits::enhanced | key_bits::alt), true},
    {"Ctrl+End", down(0x23, 0x4F, 0, key_bits::enhanced | key_bits::ctrl), true},
    {"Page Up", down(0x21, 0x49, 0, key_bits::enhanced), true},
    {"Alt+Page Down", down(0x22, 0x51, 0, key_bits::enhanced | key_bits::alt), true},
    {"Up", down(0x26, 0x48, 0, key_bits::enhanced), true},
    {"Shift+Left", down(0x25, 0x4B, 0, key_bits::enhanced | key_bits::shift), true},
    {"Alt+Right", down(0x27, 0x4D, 0, key_bits::enhanced | key_bits::alt), true},
    {"Ctrl+Down", down(0x28, 0x50, 0, key_bits::enhanced | key_bits::right_ctrl), true},
    {"Alt+keypad Enter", down(0x0D, 0x1C, 0, key_bits::enhanced | key_bits::alt), true},
    {"Ctrl+keypad slash", down(0x6F, 0x35, 0, key_bits::enhanced | key_bits::ctrl), true},
    {"Alt+keypad slash", down(0x6F, 0x35, 0, key_bits::enhanced | key_bits::alt), true},
    // The keypad's cursor keys (Num Lock off): alone or with Ctrl; with
    // Shift or Alt only while a character is delivered.
    {"keypad Home", down(0x24, 0x47, 0), true},
    {"Ctrl+keypad Left", down(0x25, 0x4B, 0, key_bits::ctrl), true},
    {"Ctrl+keypad Delete", down(0x2E, 0x53, 0, key_bits::ctrl), true},
    {"Shift+keypad End", down(0x23, 0x4F, 0, key_bits::shift), false},
    {"Alt+keypad Page Up", down(0x21, 0x49, 0, key_bits::alt), false},
    {"Shift+keypad Insert delivering 0", down(0x2D, 0x52, '0', key_bits::shift), true},
    // Alt with Esc, Backspace, Tab, Enter and the main block's keys.
    {"Alt+Esc", down(0x1B, 0x01, 0, key_bits::alt), true},
    {"Alt+Backspace", down(0x08, 0x0E, 0, key_bits::alt), true},
    {"Alt+Tab", down(0x09, 0x0F, 0, key_bits::alt), true},
    {"Alt+Enter", down(0x0D, 0x1C, 0, key_bits::alt), true},
    {"Alt+5", down(0x35, 0x06, 0, key_bits::alt), true},
    {"Alt+Q", down(0x51, 0x10, 0, key_bits::alt), true},
    {"Alt+semicolon", down(0xBA, 0x27, 0, key_bits::alt), true},
    {"Alt+grave", down(0xC0, 0x29, 0, key_bits::right_alt), true},
    {"Alt+slash", down(0xBF, 0x35, 0, key_bits::alt), true},
    {"Alt+backslash", down(0xDC, 0x2B, 0, key_bits::alt), false},
    {"Alt+extra key beside left Shift", down(0xE2, 0x56, 0, key_bits::alt), false},
    {"Alt+Space", down(0x20, 0x39, 0, key_bits::alt), false},
    // Shift+Tab, Ctrl+Tab, Ctrl+2.
    {"Shift+Tab", down(0x09, 0x0F, 0, key_bits::shift), true},
    {"Ctrl+Tab", down(0x09, 0x0F, 0, key_bits::ctrl), true},
    {"Ctrl+2", down(0x32, 0x03, 0, key_bits::ctrl), true},
    {"Ctrl+3", down(0x33, 0x04, 0, key_bits::ctrl), false},
    // The first of Alt, Ctrl and Shift that is held decides.
    {"Ctrl+Alt+keypad Left", down(0x25, 0x4B, 0, key_bits::ctrl | key_bits::alt), false},
    {"Ctrl+Alt+keypad Left delivering a character", down(0x25, 0x4B, 'x', key_bits::ctrl | key_bits::alt),
     true},
    {"Ctrl+Shift+keypad Left", down(0x25, 0x4B, 0, key_bits::ctrl | key_bits::shift), true},
    {"Alt+Shift+Tab", down(0x09, 0x0F, 0, key_bits::alt | key_bits::shift), true},
    {"Ctrl+Shift+2", down(0x32, 0x03, 0, key_bits::ctrl | key_bits::shift), true},
    {"Alt+Ctrl+2", down(0x32, 0x03, 0, key_bits::alt | key_bits::ctrl), true},
    {"Shift+2 without a character", down(0x32, 0x03, 0, key_bits::shift), false},
    // Keys that never count by themselves.
    {"Shift alone", down(0x10, 0x2A, 0, key_bits::shift), false},
    {"Ctrl alone", down(0x11, 0x1D, 0, key_bits::ctrl), false},
    {"right Ctrl alone", down(0x11, 0x1D, 0, key_bits::enhanced | key_bits::right_ctrl), false},
    {"Alt alone", down(0x12, 0x38, 0, key_bits::alt), false},
    {"Caps Lock", down(0x14, 0x3A, 0, key_bits::caps_lock), false},
    {"Num Lock", down(0x90, 0x45, 0, key_bits::enhanced), false},
    {"Scroll Lock", down(0x91, 0x46, 0), false},
    {"keypad 5, Num Lock off", down(0x0C, 0x4C, 0), false},
    {"Ctrl+keypad 5, Num Lock off", down(0x0C, 0x4C, 0, key_bits::ctrl), false},
    {"left Windows key", down(0x5B, 0x5B, 0, key_bits::enhanced), false},
    {"menu key", down(0x5D, 0x5D, 0, key_bits::enhanced), false},
    {"Print Screen", down(0x2C, 0x37, 0, key_bits::enhanced), false},
    {"Pause", down(0x13, 0x45, 0), false},
    {"Ctrl+keypad 7, Num Lock on", down(0x67, 0x47, 0, key_bits::ctrl | key_bits::num_lock), false},
    // Releases.
    {"a going up", up(0x41, 0x1E, 'a'), false},
    {"F1 going up", up(0x70, 0x3B, 0), false},
    {"Up going up", up(0x26, 0x48, 0, key_bits::enhanced), false},
};

}  // namespace lorvex::test
