#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QString>
#include <functional>

class QAction;

namespace kalmo {

// The route folder field: it shows a folder that is picked, never typed. The button at its right end or
// Alt+Down asks for the folder browser; a file or folder dropped on it is handed on as the bytes of its path.
// What either gives is the window's logic's to decide.
class DirectoryEdit : public QLineEdit {
    Q_OBJECT

public:
    // Asks the user for a folder, starting at startFolder; an empty result means the user cancelled.
    using FolderBrowser = std::function<QString(QWidget* parent, const QString& startFolder)>;

    explicit DirectoryEdit(QWidget* parent = nullptr);

    // Tests put a browser of their own in place of the dialog.
    void SetFolderBrowser(FolderBrowser browser);
    // Opens the browser at startFolder: the folder chosen, or empty when the user cancelled.
    QString AskForFolder(const QString& startFolder);
    QAction* BrowseAction() const { return m_browseAction; }

signals:
    void BrowseRequested();
    void Dropped(const QByteArray& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FolderBrowser m_browser;
    QAction* m_browseAction;
};

} // namespace kalmo
