#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "Foundation/Linux/FileDescriptor.h"

class QSocketNotifier;

namespace brenlix::app {

// Tells the running instance behind `path` to reopen. True when it took the
// message; false when nobody listens there.
bool sendReopen(const std::string& path);

// The running instance's end: accepts connections of this user only and
// calls `onReopen` (main thread) for each "reopen" line.
class ReopenServer final : public QObject {
    Q_OBJECT
public:
    ReopenServer(std::string path, std::function<void()> onReopen);
    ~ReopenServer() override;
    // Makes the folder (0700, ours), replaces a stale socket and listens.
    bool listen();

private:
    void accept();
    bool sendReopenProbe() const;

    std::string path_;
    std::function<void()> onReopen_;
    quorvel::linuxio::UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
    bool bound_ = false;
};

}  // namespace brenlix::app
