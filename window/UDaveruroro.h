#pragma once

#include "device/TPDAConnectThread.h"
#include "intake/TFileChangeThread.h"
#include "window/DirectoryEdit.h"
#include "window/ListedNames.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

namespace kalmo {

class ErrorReporter;
class FormStorage;
class IniFileStorage;

// The main window: the connection state, the route folder, both file lists and the delete command. It owns
// the device connection monitor and the route folder watcher, and reads what they publish once a second on
// its timer; they never call into it.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    // Reads and writes the settings file in settingsFolder instead of the program's folder.
    explicit TForm1(const std::string& settingsFolder, QWidget* parent = nullptr);
    ~TForm1() override;

    QTimer* Ti_Auswertung;
    QLabel* Lbl_TomTomTPfad;
    QLabel* Lbl_PDAConnect;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    DirectoryEdit* CB_DaveruroroPfad;
    // The settings file in memory; it writes the file when it is destroyed, after FormDestroy.
    std::unique_ptr<IniFileStorage> JvAppIniFileStorage1;
    std::unique_ptr<FormStorage> JvFormStorage1;
    QLabel* Lbl_DirChange;
    QLabel* Label7;
    QLabel* Lbl_LastRoute;
    QListWidget* PDAFileCLB;
    QListWidget* PCFilesCLB;
    QLabel* Label9;
    QLabel* Label10;
    QPushButton* Bt_ClrFiles;
    std::unique_ptr<TPDAConnectThread> FPDAThread;
    std::unique_ptr<TFileChangeThread> FFileThread;

    // Deletes every ticked file, the route lists first, then the itineraries on the handheld.
    void Bt_ClrFilesClick();
    void CB_DaveruroroPfadChange();
    void FormShow();
    // One evaluation: mirrors the workers into the window and takes at most one queued route list to the
    // handheld.
    void Ti_AuswertungTimer();
    void FormDestroy();
    void FormCreate();

    ErrorReporter& Errors() const { return *m_errors; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    // The stored window placement and route folder are applied on the first show, before FormShow hands the
    // folder to the watcher. Nothing is stored yet.
    void ApplyStoredSettings();
    // Keeps the placement and the route folder for the next run; called on closing, and on destruction when
    // closing did not.
    void StoreSettings();

    void Evaluate();
    void ShowDeviceFiles(bool connected);
    void ListRouteFiles();
    void UploadNextRoute(const std::string& devicePath, bool connected);
    void DeletePcFiles();
    void DeleteDeviceFiles();
    // Runs a handler; an error that escapes it goes to the error window, and the program goes on.
    template <typename Handler> void Guarded(Handler&& handler);

    ErrorReporter* m_errors;
    // The names in PCFilesCLB, so that a tick finds out whether a name is listed without a search through it.
    ListedNames m_listedRouteNames;
    bool m_shown = false;
    bool m_settingsStored = false;
    bool m_destroyed = false;
};

} // namespace kalmo
