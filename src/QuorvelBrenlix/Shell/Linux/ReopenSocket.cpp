#include "QuorvelBrenlix/Shell/Linux/ReopenSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "Foundation/Log.h"
#include "QuorvelBrenlix/Shell/ReopenChannel.h"

namespace brenlix::app {

namespace {

const quorvel::Logger& log() {
    static const quorvel::Logger logger("com.quorvel.brenlix", "reopen");
    return logger;
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating zero must fit as well: with Linux's 108-byte sun_path, 107 characters pass
    // and 108 are refused.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The socket's folder must be a real folder of ours that nobody else can
// enter; one that is not is left alone and reopening stays off.
bool prepareFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    // lstat does not follow links, so a symbolic link to a folder fails the S_ISDIR test below.
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

// The folder a reopen may be sent into: a real folder (not a link) of this
// user that nobody else can write to.
bool isPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool sendReopen(const std::string& path, const std::string& window) {
    sockaddr_un address{};
    if (!fillAddress(path, address)) return false;
    // Another user must not be able to take this start for a reopen.
    const std::string folder = path.substr(0, path.rfind('/'));
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!isPrivateFolder(folder)) {
        log().error("Reopen socket folder " + folder + " is not a private folder of this user; starting normally");
        return false;
    }
    if (::lstat(path.c_str(), &info) != 0) return false;
    if (!S_ISSOCK(info.st_mode)) {
        log().error("Reopen socket " + path + " is not a socket; starting normally");
        return false;
    }
    quorvel::linuxio::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    int rc;
    do {
        rc = ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return false;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
        log().error("Reopen socket " + path + " is held by another user; starting normally");
        return false;
    }
    if (quorvel::linuxio::writeAll(fd.get(), ReopenChannel::line(window)) < 0) return false;
    ::shutdown(fd.get(), SHUT_WR);
    // Wait for the other end to close: it has read the line by then.
    char byte;
    while (quorvel::linuxio::readSome(fd.get(), &byte, 1) > 0) {}
    return true;
}

ReopenServer::ReopenServer(std::string path, Handler onReopen)
        : path_(std::move(path)), onReopen_(std::move(onReopen)) {}

ReopenServer::~ReopenServer() {
    // The notifier goes first, while fd_ is still open; members are destroyed only after this
    // body.
    delete notifier_;
    // Only an instance that bound the path removes it; one whose listen() failed would otherwise
    // delete the running instance's socket.
    if (bound_) ::unlink(path_.c_str());
}

bool ReopenServer::listen() {
    const std::string folder = path_.substr(0, path_.rfind('/'));
    if (!prepareFolder(folder)) {
        log().error("Reopen socket folder " + folder + " is not a private folder of this user; reopen is off");
        return false;
    }
    sockaddr_un address{};
    if (!fillAddress(path_, address)) return false;
    fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd_) return false;
    // A socket left by an instance that ended without cleaning up.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && !sendReopenProbe()) ::unlink(path_.c_str());
    if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_.get(), 8) != 0) {
        log().error("Cannot listen for reopen on " + path_ + ": " + quorvel::linuxio::errnoText(errno));
        fd_.reset();
        return false;
    }
    bound_ = true;
    notifier_ = new QSocketNotifier(fd_.get(), QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { accept(); });
    return true;
}

// Connects and hangs up without writing. A live server reads an empty text from this and does not
// call onReopen_.
bool ReopenServer::sendReopenProbe() const {
    sockaddr_un address{};
    if (!fillAddress(path_, address)) return false;
    quorvel::linuxio::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd && ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

void ReopenServer::accept() {
    for (;;) {
        quorvel::linuxio::UniqueFd client(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client) return;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
            log().error("Reopen request from another user refused");
            continue;
        }
        // A short line; the sender waits for the close, so a blocking read
        // with a small limit cannot stall on a slow peer for long.
        timeval timeout{0, 200000};
        ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string text;
        quorvel::linuxio::readUpTo(client.get(), 64, text);
        client.reset();
        const std::optional<std::string> window = ReopenChannel::parse(text);
        if (window && onReopen_) onReopen_(*window);
    }
}

}  // namespace brenlix::app
