// Global shortcuts through the desktop portal (org.freedesktop.portal.GlobalShortcuts), for a
// Wayland session: there the program runs through XWayland, and a grab on the X root window
// only sees keys typed into X windows. The desktop binds the keys, asking the user where it
// will, and tells of each press.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "platform/events.h"

namespace vellora {

class PortalShortcuts : public QObject {
    Q_OBJECT
public:
    // In a Wayland session whose portal offers global shortcuts.
    static bool offered();
    explicit PortalShortcuts(std::function<void(size_t)> pressed) : pressed_(std::move(pressed)) {}
    // Asks the desktop for these shortcuts; what it binds is its own and the user's choice.
    void bind(std::vector<GlobalKey> keys);

private slots:
    void session_made(uint response, const QVariantMap& results);
    // Activated(session, id, timestamp, options): a shortcut's id is its index.
    void activated(const QDBusMessage& message);

private:
    void bind_in_session();

    std::function<void(size_t)> pressed_;
    std::vector<GlobalKey> keys_;
    QString session_;
};

}  // namespace vellora
