#include "window/qt/DirectoryEdit.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QStyle>
#include <QUrl>

namespace kalmo {
namespace {

QString AskTheUser(QWidget* parent, const QString& startFolder) {
    return QFileDialog::getExistingDirectory(parent, QString(), startFolder, QFileDialog::ShowDirsOnly);
}

// The bytes of the first local path a drop carries, or empty. They are taken from the URL's percent-encoding,
// not from its decoded text: a name that is no valid UTF-8 ("Gr\xfcn" in Latin-1) keeps its bytes.
QByteArray DroppedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.host().isEmpty()) {
            return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        }
    }
    return {};
}

} // namespace

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QLineEdit(parent), m_browser(AskTheUser),
      m_browseAction(addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition)) {
    setReadOnly(true);
    setAcceptDrops(true);
    m_browseAction->setObjectName("BrowseAction");
    connect(m_browseAction, &QAction::triggered, this, &DirectoryEdit::BrowseRequested);
}

void DirectoryEdit::SetFolderBrowser(FolderBrowser browser) {
    m_browser = std::move(browser);
}

QString DirectoryEdit::AskForFolder(const QString& startFolder) {
    return m_browser(this, startFolder);
}

void DirectoryEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        emit BrowseRequested();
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
    const QByteArray path = DroppedPath(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit Dropped(path);
}

} // namespace kalmo
