// Windows virtual-key codes, as every surface delivers them.
#pragma once

namespace vellora {

inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyShift = 16;
inline constexpr int kKeyCtrl = 17;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyPageUp = 33;
inline constexpr int kKeyPageDown = 34;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
// The arrows run without a gap from 37 to 40 as left, up, right, down; the picture's key table
// relies on this to cover them with one row.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyInsert = 45;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKey0 = 48;
inline constexpr int kKey1 = 49;
inline constexpr int kKey9 = 57;
// Letter codes equal the ASCII capitals, whether or not Shift is held; `b` (98) would be a
// different key.
inline constexpr int kKeyB = 66;
inline constexpr int kKeyC = 67;
inline constexpr int kKeyF = 70;
inline constexpr int kKeyH = 72;
inline constexpr int kKeyG = 71;
inline constexpr int kKeyL = 76;
inline constexpr int kKeyP = 80;
inline constexpr int kKeyR = 82;
inline constexpr int kKeyS = 83;
inline constexpr int kKeyT = 84;
inline constexpr int kKeyV = 86;
inline constexpr int kKeyX = 88;
inline constexpr int kKeyNumpadPlus = 107;
inline constexpr int kKeyF1 = 112;
inline constexpr int kKeyF2 = 113;
// The minus of the main keyboard, while the plus above is the numeric keypad's.
inline constexpr int kKeyMinus = 189;
// The brackets are placed as on a US keyboard; other layouts may print other characters there.
inline constexpr int kKeyBracketLeft = 219;
inline constexpr int kKeyBracketRight = 221;

}  // namespace vellora
