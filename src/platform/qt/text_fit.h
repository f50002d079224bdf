// Whether a label's or a button's text fits its control as Qt lays it out with the control's own
// font, and keeps off the pictures beside it: told on standard error, one line a control, for the
// end-to-end tests of every language (VELLORA_TEST_TEXT_FIT set). Nothing otherwise.
#pragma once

#include <QWidget>

#include <string>

namespace vellora {

bool text_fit_checked();
// "text-fit WINDOW CONTROL fits|clipped|overlaps OTHER text=WxH box=WxH"
void tell_text_fit(const std::string& window, const std::string& control, const QWidget& widget);

}  // namespace vellora
