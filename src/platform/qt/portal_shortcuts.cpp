/*
 * Asks the desktop portal over the session bus for a session, binds the caller's keys in it and
 * turns each press back into an index into those keys. The steps are chained by signals: bind()
 * keeps the keys and requests the session, session_made() stores its handle and calls
 * bind_in_session(), and activated() then handles presses. Thus keys_ must be set before the
 * session is answered, and session_ before a press can count. Only offered() waits for its answer.
 */
#include "platform/qt/portal_shortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace vellora {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

// One shortcut as the portal takes it: its id and what describes it.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Marshals as the D-Bus structure (sa{sv}), so the order of the two fields is part of the wire
// format.
QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& s) {
    out.beginStructure();
    out << s.id << s.properties;
    out.endStructure();
    return out;
}

// Registering the type with Qt's D-Bus needs this reader too; it must take the fields in the order
// they are written.
const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& s) {
    in.beginStructure();
    in >> s.id >> s.properties;
    in.endStructure();
    return in;
}
}  // namespace
}  // namespace vellora

// The macro specialises a Qt template, so it has to stand outside our namespace, and before the
// type is first put in a QVariant.
Q_DECLARE_METATYPE(vellora::PortalShortcut)

namespace vellora {

namespace {
// The keys as the shortcuts' triggers are written there: "CTRL+ALT+c".
QString trigger_of(const Shortcut& keys) {
    QString text;
    if (keys.modifiers & kCtrl) text += "CTRL+";
    if (keys.modifiers & kAlt) text += "ALT+";
    if (keys.modifiers & kShift) text += "SHIFT+";
    if (keys.modifiers & kWin) text += "LOGO+";
    const int key = keys.key;
    // Letters go out in lower case: 'C' (67) becomes 67 - 65 + 97 = 99, 'c'.
    if (key >= 'A' && key <= 'Z') return text + QChar(key - 'A' + 'a');
    if (key >= '0' && key <= '9') return text + QChar(key);
    // Key 112 gives F1 and 135 gives F24.
    if (key >= 112 && key < 112 + 24) return text + "F" + QString::number(key - 111);
    struct Named {
        int key;
        const char* name;
    };
    static constexpr Named kNamed[] = {{33, "Page_Up"}, {34, "Page_Down"}, {35, "End"},    {36, "Home"},
                                       {37, "Left"},    {38, "Up"},        {39, "Right"},  {40, "Down"},
                                       {45, "Insert"},  {46, "Delete"},    {32, "space"},  {13, "Return"},
                                       {190, "period"}, {188, "comma"},    {186, "semicolon"}, {187, "equal"},
                                       {189, "minus"},  {191, "slash"},    {219, "bracketleft"}, {221, "bracketright"}};
    for (const Named& n : kNamed)
        if (n.key == key) return text + n.name;
    // A key with no name here gives an empty text, dropping the modifiers gathered above;
    // bind_in_session() then sends no preferred trigger.
    return {};
}

// Where the portal answers a request of ours that carries this token.
QString request_path(const QString& token) {
    // A bus name of ":1.42" becomes "1_42", giving a path that ends in "/request/1_42/" and the
    // token.
    QString sender = QDBusConnection::sessionBus().baseService().mid(1);
    sender.replace('.', '_');
    return kPath + "/request/" + sender + "/" + token;
}
}  // namespace

bool PortalShortcuts::offered() {
    if (!std::getenv("WAYLAND_DISPLAY")) return false;
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
    get << kInterface << QStringLiteral("version");
    constexpr int kAnswerWithinMs = 2000;
    // Blocks the caller for up to two seconds; an error or a timeout comes back as another message
    // type, and so counts as not offered.
    const QDBusMessage answer = QDBusConnection::sessionBus().call(get, QDBus::Block, kAnswerWithinMs);
    return answer.type() == QDBusMessage::ReplyMessage;
}

void PortalShortcuts::bind(std::vector<GlobalKey> keys) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    keys_ = std::move(keys);
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(kService, kPath, kInterface, "Activated", this, SLOT(activated(QDBusMessage)));
    const QString token = QStringLiteral("vellora_session");
    // Subscribed before the request is sent, at a path worked out from the token, so that a quick
    // answer is not missed.
    bus.connect(kService, request_path(token), kRequest, "Response", this, SLOT(session_made(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(kService, kPath, kInterface, "CreateSession");
    create << QVariantMap{{"handle_token", token}, {"session_handle_token", QStringLiteral("vellora")}};
    bus.asyncCall(create);
}

void PortalShortcuts::session_made(uint response, const QVariantMap& results) {
    if (response != 0) {
        std::fprintf(stderr, "vellora: the desktop's portal gave no session for global shortcuts\n");
        return;
    }
    const QVariant handle = results.value("session_handle");
    session_ = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    bind_in_session();
}

void PortalShortcuts::bind_in_session() {
    QList<PortalShortcut> shortcuts;
    for (size_t i = 0; i < keys_.size(); ++i) {
        QVariantMap properties{{"description", QString::fromStdString(keys_[i].description)}};
        if (const QString trigger = trigger_of(keys_[i].keys); !trigger.isEmpty())
            properties.insert("preferred_trigger", trigger);
        shortcuts.push_back({QString::number(i), properties});
    }
    QDBusMessage bind = QDBusMessage::createMethodCall(kService, kPath, kInterface, "BindShortcuts");
    bind << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(shortcuts) << QString()
         << QVariantMap{{"handle_token", QStringLiteral("vellora_bind")}};
    QDBusConnection::sessionBus().asyncCall(bind);
}

void PortalShortcuts::activated(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    // The empty check matters: an argument that holds no object path yields an empty one, which
    // would match a session not yet made.
    if (session_.isEmpty() || arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != session_) return;
    const QString id = arguments[1].toString();
    bool number = false;
    // Text that is no number yields 0, a valid index, hence the separate flag.
    const uint index = id.toUInt(&number);
    if (number && index < keys_.size()) pressed_(index);
}

}  // namespace vellora
