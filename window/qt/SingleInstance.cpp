#include "window/qt/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {
namespace {

using namespace std::chrono_literals;

// How long a start waits for the Kalmo that holds the settings file: to answer while it is starting, or to
// let go while it is ending.
constexpr auto ClaimTime = 5s;
constexpr auto RetryPause = 100ms;
constexpr int AnswerMilliseconds = 2000;
const QByteArray Request = "activate\n";
const QByteArray Reply = "ok\n";

// Links followed before the chain counts as a loop, as the kernel counts them.
constexpr int MaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The real path of an existing file or folder, or empty.
std::string Resolved(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string result(real);
    std::free(real);
    return result;
}

// The settings file by its real path: the file that the settings are read from and written to, whatever
// leads there. Two spellings of one file (a link to the program's folder) and two links to one file (two
// program folders sharing their settings) are one. A file that does not exist yet is the one its write will
// make: at the end of the chain of links, which may lead out of the folder (a link whose file is missing), in
// that folder by its real path.
std::string RealPath(const std::string& path) {
    if (std::string real = Resolved(path); !real.empty()) {
        return real;
    }
    std::string target = path;
    for (int hop = 0; hop < MaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            break;
        }
        char next[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), next, sizeof next);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof next) {
            break;
        }
        const std::string link(next, static_cast<std::size_t>(length));
        target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
    }
    const std::string folder = Resolved(FolderOf(target));
    return folder.empty() ? target : (folder == "/" ? "" : folder) + "/" + NameOf(target);
}

} // namespace

SingleInstance::SingleInstance(const std::string& settingsFile, QObject* parent) : QObject(parent) {
    if (settingsFile.empty()) {
        return;
    }
    // The lock file lies beside the file itself, not beside a link to it: every Kalmo that reaches the file
    // takes the same lock.
    const std::string realFile = RealPath(settingsFile);
    m_lockPath = realFile + ".lock";
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(realFile), QCryptographicHash::Sha256)
            .toHex()
            .left(32);
    // An absolute name: the abstract namespace would otherwise put the temporary folder of the moment, which
    // a later start need not share, before it.
    m_socketName = "/kalmo-" + QString::fromLatin1(hash);
}

SingleInstance::~SingleInstance() {
    if (m_server != nullptr) {
        m_server->close();
    }
    ReleaseLock();
}

SingleInstance::Start SingleInstance::Claim() {
    // Without a settings file (no home to keep it in) nothing is written at the end either: there is nothing
    // to claim, and no lock file is made in whatever folder the program was started from.
    if (m_lockPath.empty()) {
        return Start::First;
    }
    const auto deadline = std::chrono::steady_clock::now() + ClaimTime;
    for (;;) {
        const Lock lock = TakeLock();
        // With the lock this is the one Kalmo, whether or not it can listen. Without a lock file to be had,
        // the socket's name decides; where it cannot be listened on at all, nothing can keep a second Kalmo
        // out, and this one is never kept out either.
        if (lock == Lock::Taken) {
            Listen();
            return Start::First;
        }
        if (lock == Lock::Impossible && Listen() != Listening::Taken) {
            return Start::First;
        }
        if (AskToActivate()) {
            return Start::Activated;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return Start::NoAnswer;
        }
        QThread::msleep(static_cast<unsigned long>(RetryPause.count()));
    }
}

// The lock file is made if missing and kept locked while the program runs. A lock taken on a file that
// another Kalmo removed at its end in the meantime would lock nothing: then it is tried again on the file now
// there.
SingleInstance::Lock SingleInstance::TakeLock() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            // A read-only folder may still hold a lock file from a run when it was writable.
            fd = ::open(m_lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        }
        if (fd < 0) {
            return Lock::Impossible;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? Lock::Held : Lock::Impossible;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::stat(m_lockPath.c_str(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            m_lockFd = fd;
            return Lock::Taken;
        }
        ::close(fd);
    }
    return Lock::Impossible;
}

SingleInstance::Listening SingleInstance::Listen() {
    if (m_server == nullptr) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::Answer);
    }
    if (m_server->isListening() || m_server->listen(m_socketName)) {
        return Listening::Yes;
    }
    return m_server->serverError() == QAbstractSocket::AddressInUseError ? Listening::Taken : Listening::No;
}

bool SingleInstance::AskToActivate() const {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(AnswerMilliseconds)) {
        return false;
    }
    socket.write(Request);
    if (!socket.waitForBytesWritten(AnswerMilliseconds)) {
        return false;
    }
    QByteArray answer;
    while (answer.size() < Reply.size() && socket.waitForReadyRead(AnswerMilliseconds)) {
        answer += socket.readAll();
    }
    return answer.startsWith(Reply);
}

void SingleInstance::Answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Serve(socket); });
        Serve(socket);
    }
}

void SingleInstance::StopAnswering() {
    m_answering = false;
    if (m_server != nullptr) {
        m_server->close();
    }
}

void SingleInstance::Serve(QLocalSocket* socket) {
    if (!m_answering) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < Request.size()) {
        return;
    }
    // Anything else is no request of ours.
    if (socket->read(Request.size()) == Request) {
        emit ActivationRequested();
        socket->write(Reply);
        socket->flush();
    }
    socket->disconnectFromServer();
}

// The file goes before the lock: a start that comes now finds the lock free or the file gone, never a lock
// that protects no file.
void SingleInstance::ReleaseLock() {
    if (m_lockFd >= 0) {
        ::unlink(m_lockPath.c_str());
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace kalmo
