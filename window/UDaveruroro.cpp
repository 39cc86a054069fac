#include "window/UDaveruroro.h"

#include "conversion/ItineraryBuilder.h"
#include "conversion/ItineraryName.h"
#include "conversion/RouteListLoader.h"
#include "device/RApi.h"
#include "device/WriteDeviceFile.h"
#include "platform/FileSearch.h"
#include "platform/ProgramFolder.h"
#include "platform/WideText.h"
#include "window/DirectoryEdit.h"
#include "window/ErrorReporter.h"
#include "window/FormStorage.h"
#include "settings/IniFileStorage.h"

#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kalmo {
namespace {

// Every list entry keeps the bytes of its name, since a file name need not be valid text in the locale; a
// route list also keeps the folder in which it was found, so that deleting it deletes the file the user saw.
constexpr int NameRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 581;
constexpr int LabelHeight = 13;
constexpr int ItemHeight = 13;

QString FromBytes(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string ToBytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

std::string ItemBytes(const QListWidgetItem* item, int role) {
    return item->data(role).toByteArray().toStdString();
}

// A label is as wide as its caption, like an auto-sized label; an empty one keeps a sliver of 3 pixels.
// Every tick sets every label: only a caption that changed costs a layout and a repaint.
void SetCaption(QLabel* label, const QString& caption) {
    if (label->text() != caption) {
        label->setText(caption);
    }
    label->resize(std::max(3, label->fontMetrics().horizontalAdvance(caption)), LabelHeight);
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->move(left, top);
    SetCaption(label, caption);
    return label;
}

QListWidget* MakeCheckListBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = new QListWidget(parent);
    box->setObjectName(name);
    box->setGeometry(geometry);
    box->setUniformItemSizes(true);
    box->setSelectionMode(QAbstractItemView::SingleSelection);
    return box;
}

QListWidgetItem* AddUnchecked(QListWidget* box, const std::string& name) {
    auto* item = new QListWidgetItem(FromBytes(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setData(NameRole, QByteArray::fromStdString(name));
    item->setSizeHint(QSize(0, std::max(ItemHeight, box->fontMetrics().height())));
    box->addItem(item);
    return item;
}

bool IsRegularFile(const std::string& path) {
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Holds a list's lock for a sequence of operations that must not be split by another thread.
class ListHold {
public:
    explicit ListHold(TThreadStringList& list) : m_list(list), m_lines(list.LockList()) {}
    ~ListHold() { m_list.UnlockList(); }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;
    TStringList& Lines() { return m_lines; }

private:
    TThreadStringList& m_list;
    TStringList& m_lines;
};

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(ProgramFolder(), parent) {}

TForm1::TForm1(const std::string& settingsFolder, QWidget* parent) : QWidget(parent), m_errors(nullptr) {
    CreateControls();
    JvAppIniFileStorage1 = std::make_unique<IniFileStorage>(settingsFolder);
    JvFormStorage1 = std::make_unique<FormStorage>(*this, *JvAppIniFileStorage1, "Mainform\\");
    JvFormStorage1->AddStoredText(*CB_DaveruroroPfad);
    m_errors = new ErrorReporter(this);
    FormCreate();
}

TForm1::~TForm1() {
    if (!m_settingsStored) {
        StoreSettings();
    }
    FormDestroy();
}

void TForm1::CreateControls() {
    setObjectName("Form1");
    setWindowTitle("Kalmo");
    // Where Tahoma is missing, DejaVu Sans Condensed has nearly its widths, so the captions keep their
    // designed places; the wider DejaVu Sans is the last resort.
    if (QFont::substitutes("Tahoma").isEmpty()) {
        QFont::insertSubstitutions("Tahoma", {"DejaVu Sans Condensed", "DejaVu Sans"});
    }
    QFont font("Tahoma");
    // 8 points at 96 dots per inch; given in pixels, so the captions fit the pixel layout at any resolution.
    font.setPixelSize(11);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    // The client area that a 576 x 620 window keeps inside a frame of 8 pixels and a title bar of 31 pixels;
    // the window manager adds its own frame around it.
    move(0, 0);
    resize(ClientWidth, ClientHeight);

    Lbl_TomTomTPfad = MakeLabel(this, "Lbl_TomTomTPfad", 114, 96, QString());
    Lbl_PDAConnect = MakeLabel(this, "Lbl_PDAConnect", 114, 72, QString());
    Label3 = MakeLabel(this, "Label3", 24, 72, "Pocket PC          :");
    Label4 = MakeLabel(this, "Label4", 24, 96, "Pocket PC Pfad  :");
    Label5 = MakeLabel(this, "Label5", 24, 40, "Weglistenpfad   :");
    Lbl_DirChange = MakeLabel(this, "Lbl_DirChange", 112, 16,
                              "Nach einem Verzeichnisswechsel muss das Programm neu gestartet werden");
    Label7 = MakeLabel(this, "Label7", 24, 120, "Letzte Route     :");
    Lbl_LastRoute = MakeLabel(this, "Lbl_LastRoute", 114, 120, QString());
    Label9 = MakeLabel(this, "Label9", 24, 168, "Reiserouten im Pocket PC");
    Label10 = MakeLabel(this, "Label10", 296, 168, "Weglisten im  PC");

    CB_DaveruroroPfad = new DirectoryEdit(this);
    CB_DaveruroroPfad->setObjectName("CB_DaveruroroPfad");
    CB_DaveruroroPfad->setGeometry(112, 40, 305, 21);
    CB_DaveruroroPfad->setText("Eigene Dateien");
    connect(CB_DaveruroroPfad, &DirectoryEdit::Change, this, &TForm1::CB_DaveruroroPfadChange);

    PDAFileCLB = MakeCheckListBox(this, "PDAFileCLB", QRect(24, 192, 233, 305));
    PCFilesCLB = MakeCheckListBox(this, "PCFilesCLB", QRect(288, 192, 241, 305));

    Bt_ClrFiles = new QPushButton("Markierte Dateien löschen", this);
    Bt_ClrFiles->setObjectName("Bt_ClrFiles");
    Bt_ClrFiles->setGeometry(32, 528, 497, 25);
    connect(Bt_ClrFiles, &QPushButton::clicked, this, &TForm1::Bt_ClrFilesClick);

    setTabOrder(CB_DaveruroroPfad, PDAFileCLB);
    setTabOrder(PDAFileCLB, PCFilesCLB);
    setTabOrder(PCFilesCLB, Bt_ClrFiles);

    Ti_Auswertung = new QTimer(this);
    Ti_Auswertung->setObjectName("Ti_Auswertung");
    Ti_Auswertung->setInterval(1000);
    connect(Ti_Auswertung, &QTimer::timeout, this, &TForm1::Ti_AuswertungTimer);
}

void TForm1::FormCreate() {
    FPDAThread = std::make_unique<TPDAConnectThread>();
    FFileThread = std::make_unique<TFileChangeThread>();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Restoring a minimised window shows it again; the workers start and the timer is enabled only once.
    if (m_shown) {
        return;
    }
    m_shown = true;
    ApplyStoredSettings();
    FormShow();
}

void TForm1::FormShow() {
    Lbl_DirChange->hide();
    FFileThread->SetWatchPath(ToBytes(CB_DaveruroroPfad->text()));
    FPDAThread->Start();
    FFileThread->Start();
    Ti_Auswertung->start();
}

void TForm1::closeEvent(QCloseEvent* event) {
    StoreSettings();
    QWidget::closeEvent(event);
}

void TForm1::ApplyStoredSettings() {
    m_settingsStored = false;
    if (!JvAppIniFileStorage1->ReadError().empty()) {
        m_errors->Report(QString::fromLocal8Bit(JvAppIniFileStorage1->ReadError()));
    }
    Guarded([this] { JvFormStorage1->RestoreFormPlacement(); });
}

void TForm1::StoreSettings() {
    Guarded([this] {
        JvFormStorage1->SaveFormPlacement();
        m_settingsStored = true;
    });
}

void TForm1::FormDestroy() {
    if (m_destroyed) {
        return;
    }
    m_destroyed = true;
    Ti_Auswertung->stop();
    try {
        CeRapiUninit();
    } catch (...) {
        // Ending a connection that may not exist: nothing to tell anyone.
    }
    FPDAThread->Terminate();
    FPDAThread->WaitFor();
    FPDAThread.reset();
    FFileThread->Terminate();
    FFileThread->CloseDirHandle();
    FFileThread->WaitFor();
    FFileThread.reset();
}

void TForm1::CB_DaveruroroPfadChange() {
    Lbl_DirChange->show();
}

template <typename Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        m_errors->Report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        m_errors->Report(tr("Unbekannter Fehler"));
    }
}

void TForm1::Ti_AuswertungTimer() {
    Guarded([this] { Evaluate(); });
}

void TForm1::Evaluate() {
    if (!FPDAThread || !FFileThread) {
        return;
    }
    FFileThread->SetWatchPath(ToBytes(CB_DaveruroroPfad->text()));
    // One reading of the monitor per tick, so the labels, the list and the upload agree with each other.
    const std::string devicePath = FPDAThread->DevicePath();
    const bool connected = FPDAThread->Connected();
    SetCaption(Lbl_TomTomTPfad, FromBytes(devicePath));
    SetCaption(Lbl_PDAConnect, connected ? "connected" : "not connected");
    ShowDeviceFiles(connected);
    ListRouteFiles();
    UploadNextRoute(devicePath, connected);
}

void TForm1::ShowDeviceFiles(bool connected) {
    if (!connected) {
        // Clearing an empty list still resets its model and repaints it, once a second for as long as no
        // handheld is there.
        if (PDAFileCLB->count() > 0) {
            PDAFileCLB->clear();
        }
        FPDAThread->DeviceFilesChanged = true;
        return;
    }
    if (!FPDAThread->DeviceFilesChanged.exchange(false)) {
        return;
    }
    PDAFileCLB->clear();
    for (const std::string& name : FPDAThread->DeviceFiles().Lines()) {
        if (name.find(".itn") != std::string::npos) {
            AddUnchecked(PDAFileCLB, name);
        }
    }
}

void TForm1::ListRouteFiles() {
    const std::string folder = ToBytes(CB_DaveruroroPfad->text());
    for (const std::string& name : FindFilesByExtension(folder, ".txt")) {
        if (!m_listedRouteNames.Contains(name)) {
            m_listedRouteNames.Add(name);
            AddUnchecked(PCFilesCLB, name)->setData(FolderRole, QByteArray::fromStdString(folder));
        }
    }
}

void TForm1::UploadNextRoute(const std::string& devicePath, bool connected) {
    if (devicePath.empty() || !connected) {
        return;
    }
    const std::shared_ptr<TThreadStringList> queue = FFileThread->RouteQueue();
    if (!queue || queue->Count() == 0) {
        return;
    }
    // Only this thread takes entries out and the watcher only appends, so entry 0 stays put in between.
    const std::string path = queue->Get(0);
    queue->Delete(0);
    if (!IsRegularFile(path)) {
        return;
    }
    std::vector<std::string> lines;
    std::string error;
    if (!LoadRouteList(path, lines, error)) {
        throw std::runtime_error(error);
    }
    std::vector<std::string> itinerary;
    BuildItinerary(lines, itinerary);
    if (itinerary.empty()) {
        return;
    }
    const std::string name = ItineraryFileName(path);
    const std::string target = devicePath + "\\" + name;
    if (!DeviceAcceptsFile(devicePath, name)) {
        // Trying again would fail again, every second: the user has to rename the route list.
        throw std::runtime_error("Die Reiseroute " + target +
                                 " kann auf dem Pocket PC nicht angelegt werden: der Name ist dort nicht erlaubt.");
    }
    if (WriteDeviceFile(target, itinerary)) {
        SetCaption(Lbl_LastRoute, FromBytes(target));
        return;
    }
    SetCaption(Lbl_LastRoute, "Übertragung fehlgeschlagen: " + FromBytes(target));
    // Queued again, behind the lists already waiting, so that a later tick tries once more. The watcher may
    // queue the same path meanwhile: the look-up and the append happen under one hold of the lock.
    ListHold hold(*queue);
    if (hold.Lines().IndexOf(path) < 0) {
        hold.Lines().Add(path);
    }
}

void TForm1::Bt_ClrFilesClick() {
    Guarded([this] {
        DeletePcFiles();
        DeleteDeviceFiles();
    });
}

void TForm1::DeletePcFiles() {
    for (int i = PCFilesCLB->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = PCFilesCLB->item(i);
        if (item->checkState() != Qt::Checked) {
            continue;
        }
        const std::string name = ItemBytes(item, NameRole);
        const std::string path = ItemBytes(item, FolderRole) + "/" + name;
        if (::unlink(path.c_str()) != 0) {
            continue;
        }
        m_listedRouteNames.Remove(name);
        delete PCFilesCLB->takeItem(i);
    }
}

void TForm1::DeleteDeviceFiles() {
    if (!FPDAThread) {
        return;
    }
    const std::string devicePath = FPDAThread->DevicePath();
    // Without a device folder the path would name a file in the handheld's root, which nobody listed.
    if (devicePath.empty()) {
        return;
    }
    for (int i = PDAFileCLB->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = PDAFileCLB->item(i);
        if (item->checkState() != Qt::Checked) {
            continue;
        }
        const std::string name = ItemBytes(item, NameRole);
        DevicePathBuffer buffer;
        if (!ToDevicePath(devicePath + "\\" + name, buffer) || CeDeleteFile(buffer.data()) == 0) {
            continue;
        }
        {
            ListHold hold(FPDAThread->DeviceFiles());
            const int index = hold.Lines().IndexOf(name);
            if (index >= 0) {
                hold.Lines().Delete(index);
            }
        }
        FPDAThread->DeviceFilesChanged = true;
        delete PDAFileCLB->takeItem(i);
    }
}

} // namespace kalmo
