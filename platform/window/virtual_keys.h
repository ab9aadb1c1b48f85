#pragma once

// The Windows virtual-key codes the widget toolkit expects in its key calls.
// Letters and digits are their upper-case ASCII codes ('A', '0').
namespace platform::window::vk {

inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int clear = 12;
inline constexpr int enter = 13;
inline constexpr int shift = 16;
inline constexpr int control = 17;
inline constexpr int alt = 18;
inline constexpr int pause = 19;
inline constexpr int caps_lock = 20;
inline constexpr int escape = 27;
inline constexpr int space = 32;
inline constexpr int page_up = 33;
inline constexpr int page_down = 34;
inline constexpr int end = 35;
inline constexpr int home = 36;
inline constexpr int left = 37;
inline constexpr int up = 38;
inline constexpr int right = 39;
inline constexpr int down = 40;
inline constexpr int select = 41;
inline constexpr int execute = 43;
inline constexpr int print_screen = 44;
inline constexpr int insert = 45;
inline constexpr int del = 46;
inline constexpr int help = 47;
inline constexpr int left_system = 91;
inline constexpr int right_system = 92;
inline constexpr int application = 93;
inline constexpr int sleep = 95;
inline constexpr int numpad_0 = 96;  // to numpad_0 + 9
inline constexpr int multiply = 106;
inline constexpr int add = 107;
inline constexpr int separator = 108;
inline constexpr int subtract = 109;
inline constexpr int decimal = 110;
inline constexpr int divide = 111;
inline constexpr int f1 = 112;  // to f1 + 23 (F24)
inline constexpr int f2 = 113;
inline constexpr int f3 = 114;
inline constexpr int f4 = 115;
inline constexpr int f5 = 116;
inline constexpr int f6 = 117;
inline constexpr int f7 = 118;
inline constexpr int f8 = 119;
inline constexpr int f9 = 120;
inline constexpr int f10 = 121;
inline constexpr int f11 = 122;
inline constexpr int f12 = 123;
inline constexpr int num_lock = 144;
inline constexpr int scroll_lock = 145;
// Punctuation keys, named by their character on a US keyboard.
inline constexpr int semicolon = 186;
inline constexpr int equals = 187;
inline constexpr int comma = 188;
inline constexpr int minus = 189;
inline constexpr int period = 190;
inline constexpr int slash = 191;
inline constexpr int back_quote = 192;
inline constexpr int left_bracket = 219;
inline constexpr int backslash = 220;
inline constexpr int right_bracket = 221;
inline constexpr int quote = 222;
inline constexpr int less_than = 226;  // the extra key of ISO keyboards

}  // namespace platform::window::vk

// The phases of a key message as the GL window hands it on and the toolkit's
// items receive it (not key codes: a key's phase, whatever the key).
namespace platform::window::key_phase {

inline constexpr int first_press = 1;
inline constexpr int repeat = 2;
inline constexpr int release = 3;

}  // namespace platform::window::key_phase
