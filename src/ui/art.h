// The program's own pictures, drawn in code.
#pragma once

#include "pipeline/image.h"

namespace vellora {

// 15 × 15: a yellow frame, an orange ring inside it and an 11 × 11 red square in the middle.
Image marker_background();
// The red dot during a timed practice picture: its red darkens clockwise from twelve o'clock, a
// pie of the time gone, with thousandths of the time left still bright. Frame and ring stay.
Image marker_time_left(int thousandths_left);
// The logo at size × size: a sheet of paper with a pencil over it and the red dot in its corner.
Image logo(int size);
// A padlock at size × size, shut or open, on a dark round badge that shows on any picture.
Image padlock(int size, bool shut);
// A pause mark at size × size, two light bars on the same dark badge as the padlock.
Image pause_mark(int size);
// The loupe's picture: side × side pixels, each one magnified × magnified, the middle one framed
// by a dark line and a light one inside it, each magnified / 9 wide, to show on any colour.
// Pixels are row by row.
Image loupe_picture(const uint32_t* pixels, int side, int magnified);
// A small decorative picture: a dusk sky over hills.
Image small_picture(int size);

}  // namespace vellora
