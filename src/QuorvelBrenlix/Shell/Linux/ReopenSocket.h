#pragma once

#include <QObject>
#include <functional>
#include <string>

#include "Foundation/Linux/FileDescriptor.h"

class QSocketNotifier;

namespace brenlix::app {

// Tells the running instance behind `path` to reopen, naming `window` (one
// of the known windows, else a plain reopen). True when an instance of this
// user took the message; false when nobody listens there, and (with a log
// line) when the socket's folder is not a private folder of this user, the
// path is not a socket or the listener is another user.
bool sendReopen(const std::string& path, const std::string& window = {});

// The running instance's end: accepts connections of this user only and
// calls `onReopen` (main thread) for each reopen line with the window it
// names ("" for a plain reopen).
class ReopenServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::string& window)>;
    ReopenServer(std::string path, Handler onReopen);
    ~ReopenServer() override;
    // Makes the folder (0700, ours), replaces a stale socket and listens.
    bool listen();

private:
    void accept();
    bool sendReopenProbe() const;

    std::string path_;
    Handler onReopen_;
    quorvel::linuxio::UniqueFd fd_;
    QSocketNotifier* notifier_ = nullptr;
    bool bound_ = false;
};

}  // namespace brenlix::app
