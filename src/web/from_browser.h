// Pictures straight from a web page: an image dragged out of the browser, or its address
// copied, fetched into the cache folder and shown as a pasted picture is shown.
#pragma once

#include "app/app_state.h"
#include "platform/definitions.h"
#include "platform/downloads.h"

namespace vellora {

// The picture whose address the page offers: a data: address is shown at once, an http or https
// one fetched, in place of any fetch still running; nothing changes when it offers none.
void fetch_offered_picture(AppState& s, const OfferedText& offered);
// Esc, or another picture chosen, dropped or pasted: the fetch running ends, leaving everything
// as it was. Whether one ran.
bool cancel_fetch(AppState& s);

// The limits of every fetch; the end-to-end tests shorten the timeouts.
DownloadLimits fetch_limits();

}  // namespace vellora
