#pragma once

#include <QObject>
#include <QString>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace kalmo {

// One Kalmo per settings file. A second Kalmo with the same Kalmo.ini would convert and upload beside the
// first, and whichever ended last would write its folder over one the user picked in the other: a second
// start brings the running window to the front instead and ends without writing anything.
//
// The settings file is the file itself, by its real path: two links to one file (two program folders sharing
// it) are one, also when the file is not there yet. The running one holds a lock on a file beside it
// ("Kalmo.ini.lock", flock: the system releases it when the process ends in any way, so a crashed Kalmo never
// keeps the next one out) and listens on a local socket whose name is made from that path (in the abstract
// namespace: no file to be left behind). A later start that finds the lock taken asks over the socket for the
// window to come to the front. Where the lock file cannot be made (a read-only program folder) the socket's
// name alone keeps a second Kalmo on this computer out.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // settingsFile: the full path of Kalmo.ini; empty when there is none (no home to keep it in), and then
    // every start is the first.
    explicit SingleInstance(const std::string& settingsFile, QObject* parent = nullptr);
    // Stops listening, then removes the lock file and releases the lock.
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Start {
        First,     // this is the one Kalmo with the settings file: it goes on
        Activated, // another one runs and brought its window to the front: this one ends
        NoAnswer,  // another one holds the settings file but did not answer: this one ends all the same
    };
    // Claims the settings file, or asks the Kalmo that holds it to come to the front. Waits a few seconds at
    // most: for one that is still starting to answer, or for one that is just ending to let go.
    Start Claim();
    // The window has closed: Kalmo is ending. It brings its window to the front for no later start. Requests
    // that came before, from a start that may have given up long ago while this one was busy or stopped, are
    // left unanswered; a start from now on finds nobody listening and waits for the settings file to be let
    // go.
    void StopAnswering();

signals:
    // A later start asked for the window.
    void ActivationRequested();

private:
    enum class Lock { Taken, Held, Impossible };
    enum class Listening { Yes, Taken, No };
    Lock TakeLock();
    // Taken: another process listens on the name.
    Listening Listen();
    bool AskToActivate() const;
    void Answer();
    void Serve(QLocalSocket* socket);
    void ReleaseLock();

    std::string m_lockPath;
    QString m_socketName;
    int m_lockFd = -1;
    QLocalServer* m_server = nullptr;
    bool m_answering = true;
};

} // namespace kalmo
