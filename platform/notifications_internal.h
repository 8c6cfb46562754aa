// The receiver of the notification server's signals, for notifications.cpp
// only (it is the one Qt object of the layer that needs moc: the bus
// delivers signals to named slots).
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace platform {

// Lives on the UI thread, so the bus delivers its signals there.
class NotificationSignals : public QObject {
    Q_OBJECT
public:
    // The default action's callback of each notification shown, by its id.
    std::map<uint, std::function<void()>> activations;

public slots:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

}  // namespace platform
