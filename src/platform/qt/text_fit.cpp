#include "platform/qt/text_fit.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

#include "platform/qt/picture_view.h"

namespace vellora {

namespace {
// A button's text keeps this far from its edges.
constexpr int kButtonPadding = 4;

// Where each line of a label's text lies in its parent, for lines that need no wrapping.
std::vector<QRect> line_rects(const QLabel& label) {
    std::vector<QRect> rects;
    const QFontMetrics metrics(label.font());
    const QRect inside = label.contentsRect().translated(label.pos());
    int top = inside.top();
    for (const QString& line : label.text().split('\n')) {
        const int width = metrics.horizontalAdvance(line);
        if (width > inside.width()) return {};  // wrapped: the label's own rectangle is all there is
        if (width > 0) rects.emplace_back(inside.left(), top, width, metrics.height());
        top += metrics.lineSpacing();
    }
    return rects;
}

// A picture beside the label that its text runs under; a label over the picture, as clicks
// pass through it, lies there by design.
const QWidget* overlapped(const QLabel& label) {
    if (!label.parentWidget() || label.testAttribute(Qt::WA_TransparentForMouseEvents)) return nullptr;
    const std::vector<QRect> lines = line_rects(label);
    for (const QObject* child : label.parentWidget()->children()) {
        const auto* other = qobject_cast<const QWidget*>(child);
        if (!other || other == &label || !other->isVisibleTo(label.parentWidget()) || !dynamic_cast<const PictureView*>(other))
            continue;
        for (const QRect& line : lines)
            if (line.intersects(other->geometry())) return other;
    }
    return nullptr;
}
}  // namespace

bool text_fit_checked() {
    static const bool checked = qEnvironmentVariableIsSet("VELLORA_TEST_TEXT_FIT");
    return checked;
}

void tell_text_fit(const std::string& window, const std::string& control, const QWidget& widget) {
    QSize needed, box;
    const char* verdict = "fits";
    std::string other_name;
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        if (label->text().isEmpty()) return;
        box = label->contentsRect().size();
        needed = QFontMetrics(label->font())
                     .boundingRect(QRect(0, 0, box.width(), 1 << 20), Qt::TextWordWrap | label->alignment(), label->text())
                     .size();
        if (needed.width() > box.width() || needed.height() > box.height()) {
            verdict = "clipped";
        } else if (const QWidget* other = overlapped(*label)) {
            verdict = "overlaps";
            other_name = other->objectName().toStdString();
        }
    } else if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        if (button->text().isEmpty()) return;
        const QFontMetrics metrics(button->font());
        box = button->contentsRect().size();
        needed = QSize(metrics.horizontalAdvance(button->text()) + 2 * kButtonPadding, metrics.height());
        if (needed.width() > box.width() || needed.height() > box.height()) verdict = "clipped";
    } else {
        return;
    }
    std::fprintf(stderr, "text-fit %s %s %s%s%s text=%dx%d box=%dx%d\n", window.c_str(), control.c_str(), verdict,
                 other_name.empty() ? "" : " ", other_name.c_str(), needed.width(), needed.height(), box.width(),
                 box.height());
}

}  // namespace vellora
