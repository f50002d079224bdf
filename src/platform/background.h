// Work done in the background, behind what the user sees.
#pragma once

namespace vellora {

// The calling thread runs at a lower priority from now on: a frame being drawn, or a key being
// handled, never waits behind a decode for a processor.
void give_way_to_the_ui();

}  // namespace vellora
