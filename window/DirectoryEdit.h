#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>

class QAction;

namespace kalmo {

// The route folder field: it shows a folder that is picked, never typed. The button at its right end or
// Alt+Down opens a folder browser; a folder dropped on it gives its own path, a dropped file the path of its
// folder with a closing "/". Every change of the text raises Change().
class DirectoryEdit : public QLineEdit {
    Q_OBJECT

public:
    // Asks the user for a folder, starting at startFolder; an empty result means the user cancelled.
    using FolderBrowser = std::function<QString(QWidget* parent, const QString& startFolder)>;

    explicit DirectoryEdit(QWidget* parent = nullptr);

    // Tests put a browser of their own in place of the dialog.
    void SetFolderBrowser(FolderBrowser browser);
    // Opens the browser; a confirmed folder replaces the text.
    void Browse();
    // Where the browser starts: the folder shown if it exists; for an empty field the folder last chosen in
    // this run; otherwise "/".
    QString StartFolder() const;
    QAction* BrowseAction() const { return m_browseAction; }

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    FolderBrowser m_browser;
    QString m_lastChosen;
    QAction* m_browseAction;
};

} // namespace kalmo
