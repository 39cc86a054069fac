/*
 * A read-only line edit that holds a folder set only by the browser or by a drop. Browse, reached
 * from the trailing action or Alt+Down, asks m_browser starting at StartFolder and puts a
 * non-empty answer in the text. A drop puts the dropped folder, or a dropped file's folder, there.
 * Every setText emits textChanged, which the constructor forwards as Change, so both routes raise
 * it.
 */
#include "window/DirectoryEdit.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

namespace kalmo {
namespace {

// The default browser is Qt's folder dialog without a caption, listing folders only.
QString AskForFolder(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

// The local path a drop carries, or an empty text when it carries none.
QString DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    // Only the first local URL counts: a drop of a web link and a file yields the file's path, and
    // a drop of links only yields nothing.
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

} // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QLineEdit(parent), m_browser(AskForFolder),
      m_browseAction(addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition)) {
    setReadOnly(true);
    setAcceptDrops(true);
    m_browseAction->setObjectName("BrowseAction");
    m_browseAction->setToolTip(tr("Ordner wählen (Alt+Unten)"));
    connect(m_browseAction, &QAction::triggered, this, &DirectoryEdit::Browse);
    connect(this, &QLineEdit::textChanged, this, &DirectoryEdit::Change);
}

void DirectoryEdit::SetFolderBrowser(FolderBrowser browser) {
    m_browser = std::move(browser);
}

QString DirectoryEdit::StartFolder() const {
    const QString shown = text();
    if (shown.isEmpty()) {
        return m_lastChosen.isEmpty() ? QStringLiteral("/") : m_lastChosen;
    }
    return QFileInfo(shown).isDir() ? shown : QStringLiteral("/");
}

void DirectoryEdit::Browse() {
    const QString chosen = m_browser(this, StartFolder());
    if (chosen.isEmpty()) {
        return;
    }
    // Only a browsed folder is remembered, so a dropped one never becomes the start of a later
    // browse in an empty field.
    m_lastChosen = chosen;
    setText(chosen);
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event) {
    // The modifiers must be Alt alone; Alt+Shift+Down goes on to the line edit.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        Browse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// The field is read-only, so the line edit itself would refuse every drop; files and folders are taken here.
void DirectoryEdit::dragEnterEvent(QDragEnterEvent* event) {
    if (DroppedPath(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DirectoryEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedPath(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void DirectoryEdit::dropEvent(QDropEvent* event) {
    const QString path = DroppedPath(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    const QFileInfo info(path);
    // A dropped folder "/data/Routen/" shows as "/data/Routen"; a dropped file
    // "/data/Routen/a.txt" shows as "/data/Routen/", its folder with a closing slash.
    setText(info.isDir() ? QDir::cleanPath(path) : info.absolutePath() + QLatin1Char('/'));
    event->acceptProposedAction();
}

} // namespace kalmo
