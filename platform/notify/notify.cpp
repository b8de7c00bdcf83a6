// WinShowNotification over Qt D-Bus: the org.freedesktop.Notifications
// service of the user's session bus.
//
// The session bus is the one DBUS_SESSION_BUS_ADDRESS names, else the
// socket "bus" in XDG_RUNTIME_DIR where one is there; nothing else is tried,
// so no bus is ever started (autolaunched) for a notification. The
// connection is made at the first notification and kept; one that broke is
// made again at the next.
//
// Whether the session has a server is asked of the bus (which answers at
// once) before each notification: someone owns the name, or the bus can
// start someone for it. The calls to the server itself never wait: the
// server's capabilities are asked once, and notifications wait in a queue
// until the answer is in (a server that reads markup in the body gets its
// text escaped); each Notify's answer, and the server's signals about the
// notification, come back through the event loop and are posted to the
// program's window.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "os2notify.h"
#include "os2notifytest.h"
#include "pm.h"

namespace os2notify {
namespace {

const char* const serviceName = "org.freedesktop.Notifications";
const char* const objectPath = "/org/freedesktop/Notifications";
const char* const interfaceName = "org.freedesktop.Notifications";
const char* const connectionName = "os2notify";
// The key of the action that a click on the notification chooses.
const char* const defaultAction = "default";
// The size of the picture handed to the server, in pixels.
constexpr int iconSize = 48;

std::mutex responderMutex;
std::function<ULONG(const Os2NotificationRecord&)> responder;

// The session bus's address, or empty when the session has none.
QString sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && address[0] != '\0') return QString::fromUtf8(address);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return QString();
    const QString socket = QString::fromUtf8(runtime) + "/bus";
    return QFileInfo(socket).exists() ? "unix:path=" + socket : QString();
}

// The text for a server that reads markup in the body: the three
// characters that markup gives a meaning written as entities.
QString escapeMarkup(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        if (c == '&')
            escaped += "&amp;";
        else if (c == '<')
            escaped += "&lt;";
        else if (c == '>')
            escaped += "&gt;";
        else
            escaped += c;
    }
    return escaped;
}

// The picture as the protocol's "image-data" hint: width, height, bytes
// per row, alpha, bits per sample, samples per pixel, the RGBA bytes.
QVariant imageData(HPOINTER icon) {
    QImage image = os2pm::pointerPixmap(icon, iconSize).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull()) return QVariant();
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << static_cast<int>(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// One notification on its way: what Notify needs, and whom to tell.
struct Request {
    HWND hwnd = 0;
    USHORT id = 0;
    QString appName, summary, body, action;
    QVariant image;
    int timeout = NTF_TIMEOUT_SERVER;
};

}  // namespace

class Client : public QObject {
    Q_OBJECT

  public:
    static Client& instance() {
        static Client* client = new Client(QCoreApplication::instance());
        return *client;
    }

    ULONG show(Request request) {
        if (!serverPresent()) return NTFERR_NO_SERVER;
        waiting_.push_back(std::move(request));
        if (capabilitiesKnown_)
            sendWaiting();
        else
            askCapabilities();
        return 0;
    }

  private slots:
    void actionInvoked(uint serverId, const QString&) { post(serverId, NN_ACTION, false); }
    void notificationClosed(uint serverId, uint) { post(serverId, NN_CLOSED, true); }

  private:
    explicit Client(QObject* parent) : QObject(parent), bus_(QString()) {}

    bool connected() {
        if (bus_.isConnected()) return true;
        QDBusConnection::disconnectFromBus(connectionName);
        const QString address = sessionBusAddress();
        if (address.isEmpty()) return false;
        bus_ = QDBusConnection::connectToBus(address, connectionName);
        if (!bus_.isConnected()) return false;
        // A new connection: what was shown on the old one is forgotten.
        shown_.clear();
        capabilitiesKnown_ = false;
        askingCapabilities_ = false;
        bus_.connect(serviceName, objectPath, interfaceName, "ActionInvoked", this, SLOT(actionInvoked(uint, QString)));
        bus_.connect(serviceName, objectPath, interfaceName, "NotificationClosed", this,
                     SLOT(notificationClosed(uint, uint)));
        return true;
    }

    bool serverPresent() {
        if (!connected()) return false;
        QDBusConnectionInterface* bus = bus_.interface();
        if (bus == nullptr) return false;
        const QDBusReply<bool> owned = bus->isServiceRegistered(serviceName);
        if (owned.isValid() && owned.value()) return true;
        const QDBusReply<QStringList> startable = bus->activatableServiceNames();
        return startable.isValid() && startable.value().contains(serviceName);
    }

    void askCapabilities() {
        if (askingCapabilities_) return;
        askingCapabilities_ = true;
        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "GetCapabilities");
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<QStringList> reply = *w;
            w->deleteLater();
            // A server that does not answer is taken to read no markup; the
            // notifications themselves then tell whether it is there.
            markup_ = reply.isValid() && reply.value().contains("body-markup");
            capabilitiesKnown_ = true;
            askingCapabilities_ = false;
            sendWaiting();
        });
    }

    void sendWaiting() {
        while (!waiting_.empty()) {
            Request request = std::move(waiting_.front());
            waiting_.pop_front();
            send(request);
        }
    }

    void send(const Request& request) {
        QStringList actions;
        if (!request.action.isEmpty()) actions << defaultAction << request.action;
        QVariantMap hints;
        hints.insert("urgency", QVariant::fromValue<uchar>(1));
        if (request.image.isValid()) hints.insert("image-data", request.image);
        const QString entry = QGuiApplication::desktopFileName();
        if (!entry.isEmpty()) hints.insert("desktop-entry", entry);

        QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, "Notify");
        call << request.appName << uint(0) << QString() << request.summary
             << (markup_ ? escapeMarkup(request.body) : request.body) << actions << hints << request.timeout;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        const HWND hwnd = request.hwnd;
        const USHORT id = request.id;
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, hwnd, id](QDBusPendingCallWatcher* w) {
            QDBusPendingReply<uint> reply = *w;
            w->deleteLater();
            if (!reply.isValid()) {
                if (hwnd != NULLHANDLE) WinPostMsg(hwnd, WM_NOTIFICATION, MPFROM2SHORT(id, NN_FAILED), MPVOID);
                return;
            }
            if (hwnd != NULLHANDLE) shown_[reply.value()] = Shown{hwnd, id};
        });
    }

    void post(uint serverId, USHORT what, bool last) {
        auto it = shown_.find(serverId);
        if (it == shown_.end()) return;
        WinPostMsg(it->second.hwnd, WM_NOTIFICATION, MPFROM2SHORT(it->second.id, what), MPVOID);
        if (last) shown_.erase(it);
    }

    struct Shown {
        HWND hwnd;
        USHORT id;
    };

    QDBusConnection bus_;
    std::map<uint, Shown> shown_;  // by the server's id
    std::deque<Request> waiting_;  // until the capabilities are known
    bool capabilitiesKnown_ = false;
    bool askingCapabilities_ = false;
    bool markup_ = false;
};

}  // namespace os2notify

using namespace os2notify;

void os2SetNotificationResponder(std::function<ULONG(const Os2NotificationRecord&)> r) {
    std::lock_guard<std::mutex> lock(responderMutex);
    responder = std::move(r);
}

ULONG WinShowNotification(const NOTIFYINFO* pni) {
    if (pni == nullptr || pni->cb != sizeof(NOTIFYINFO) || pni->pszSummary == nullptr) return NTFERR_INVALID;
    if (!os2pm::ensureApp()) return NTFERR_NO_SERVER;
    Request request;
    request.hwnd = pni->hwndNotify;
    request.id = pni->usId;
    request.appName = pni->pszAppName != nullptr ? os2pm::toQ(pni->pszAppName)
                                                 : QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    request.summary = os2pm::toQ(pni->pszSummary);
    if (pni->pszBody != nullptr) request.body = os2pm::toQ(pni->pszBody);
    if (pni->pszAction != nullptr) request.action = os2pm::toQ(pni->pszAction);
    request.timeout = pni->lTimeout;

    std::function<ULONG(const Os2NotificationRecord&)> answer;
    {
        std::lock_guard<std::mutex> lock(responderMutex);
        answer = responder;
    }
    if (answer) {
        Os2NotificationRecord record;
        record.hwndNotify = request.hwnd;
        record.id = request.id;
        record.appName = request.appName.toStdString();
        record.summary = request.summary.toStdString();
        record.body = request.body.toStdString();
        record.icon = pni->hIcon;
        record.action = request.action.toStdString();
        record.timeout = request.timeout;
        return answer(record);
    }
    if (pni->hIcon != NULLHANDLE) request.image = imageData(pni->hIcon);
    return Client::instance().show(std::move(request));
}

#include "notify.moc"
