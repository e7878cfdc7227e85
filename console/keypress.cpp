#include "console/keypress.h"

namespace lorvex {
namespace {

// Virtual key codes of the keys that the rule names.
enum : std::uint16_t {
  vk_tab = 0x09,
  vk_return = 0x0D,
  vk_page_up = 0x21,
  vk_page_down = 0x22,
  vk_end = 0x23,
  vk_home = 0x24,
  vk_left = 0x25,
  vk_up = 0x26,
  vk_right = 0x27,
  vk_down = 0x28,
  vk_insert = 0x2D,
  vk_delete = 0x2E,
  vk_2 = 0x32,
  vk_divide = 0x6F,
  vk_f1 = 0x70,
  vk_f12 = 0x7B,
};

enum class held { none, shift, ctrl, alt };

// The first of Alt, Ctrl and Shift that is held.
held deciding_modifier(std::uint32_t m) {
  if ((m & (os::left_alt_pressed | os::right_alt_pressed)) != 0) return held::alt;
  if ((m & (os::left_ctrl_pressed | os::right_ctrl_pressed)) != 0) return held::ctrl;
  if ((m & os::shift_pressed) != 0) return held::shift;
  return held::none;
}

bool is_navigation_key(std::uint16_t vk) {
  return (vk >= vk_page_up && vk <= vk_down) || vk == vk_insert || vk == vk_delete;
}

// The keys of the main block that have a code of their own with Alt, by
// their place on the keyboard (scan code): Esc, the digit row with
// Backspace, Tab and the letter rows with Enter, the bottom row. The
// backslash key (0x2B) and the extra key beside the left Shift (0x56) are
// not among them.
bool is_main_block_key(std::uint16_t scan) {
  return (scan >= 0x01 && scan <= 0x1C) || (scan >= 0x1E && scan <= 0x29) || (scan >= 0x2C && scan <= 0x35);
}

bool has_own_code(const os::key_event& e) {
  const bool enhanced = (e.modifiers & os::enhanced_key) != 0;
  const std::uint16_t vk = e.virtual_key;
  if (vk >= vk_f1 && vk <= vk_f12) return true;
  if (enhanced && (is_navigation_key(vk) || vk == vk_return)) return true;
  if (vk == vk_divide) return true;  // the keypad's slash
  const held m = deciding_modifier(e.modifiers);
  switch (m) {
    case held::none:
      return is_navigation_key(vk);  // the keypad's, Num Lock off
    case held::shift:
      return vk == vk_tab;
    case held::ctrl:
      return is_navigation_key(vk) || vk == vk_tab || vk == vk_2;
    case held::alt:
      return !enhanced && is_main_block_key(e.scan_code);
  }
  return false;
}

enum class keyboard_state { not_opened, open, unavailable };
keyboard_state state = keyboard_state::not_opened;

}  // namespace

bool key_event_counts(const os::key_event& e) { return e.key_down && (e.character != 0 || has_own_code(e)); }

bool key_pending() {
  if (state == keyboard_state::not_opened)
    state = os::open_keyboard() ? keyboard_state::open : keyboard_state::unavailable;
  return state == keyboard_state::open && os::find_pending_key(key_event_counts);
}

void release_keyboard() {
  if (state != keyboard_state::open) return;
  os::close_keyboard();
  state = keyboard_state::unavailable;
}

}  // namespace lorvex
