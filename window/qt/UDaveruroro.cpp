#include "window/qt/UDaveruroro.h"

#include "platform/FileKind.h"
#include "window/qt/DirectoryEdit.h"
#include "window/qt/ErrorReporter.h"
#include "window/qt/WindowPlacement.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QShowEvent>
#include <algorithm>

namespace kalmo {
namespace {

constexpr int ClientWidth = 560;
constexpr int ClientHeight = 581;
constexpr int LabelHeight = 13;
constexpr int ItemHeight = 13;

// Texts are bytes in the locale's encoding; what is not valid there shows as a replacement character.
QString FromBytes(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A label is as wide as its caption, like an auto-sized label; an empty one keeps a sliver of 3 pixels.
void SetLabelCaption(QLabel* label, const QString& caption) {
    label->setText(caption);
    label->resize(std::max(3, label->fontMetrics().horizontalAdvance(caption)), LabelHeight);
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, const QString& caption) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->move(left, top);
    SetLabelCaption(label, caption);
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

} // namespace

TForm1::TForm1(IniFileStorage& settings, QWidget* parent)
    : QWidget(parent), m_errors(nullptr), m_placement(nullptr), m_logic(*this, settings) {
    CreateControls();
}

TForm1::~TForm1() {
    Ti_Auswertung->stop();
    m_logic.FormDestroy();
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
    CB_DaveruroroPfad->setText(FromBytes(FormLogic::DesignedFolder));
    connect(CB_DaveruroroPfad, &DirectoryEdit::BrowseRequested, this, &TForm1::Browse);
    connect(CB_DaveruroroPfad, &DirectoryEdit::Dropped, this,
            [this](const QByteArray& path) { m_logic.PathDropped(path.toStdString()); });

    PDAFileCLB = MakeCheckListBox(this, "PDAFileCLB", QRect(24, 192, 233, 305));
    PCFilesCLB = MakeCheckListBox(this, "PCFilesCLB", QRect(288, 192, 241, 305));

    Bt_ClrFiles = new QPushButton("Markierte Dateien löschen", this);
    Bt_ClrFiles->setObjectName("Bt_ClrFiles");
    Bt_ClrFiles->setGeometry(32, 528, 497, 25);
    connect(Bt_ClrFiles, &QPushButton::clicked, this, [this] { m_logic.Bt_ClrFilesClick(); });

    setTabOrder(CB_DaveruroroPfad, PDAFileCLB);
    setTabOrder(PDAFileCLB, PCFilesCLB);
    setTabOrder(PCFilesCLB, Bt_ClrFiles);

    Ti_Auswertung = new QTimer(this);
    Ti_Auswertung->setObjectName("Ti_Auswertung");
    Ti_Auswertung->setInterval(1000);
    connect(Ti_Auswertung, &QTimer::timeout, this, [this] { m_logic.Ti_AuswertungTimer(); });

    m_errors = new ErrorReporter(this);
    m_placement = new WindowPlacement(*this);
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_logic.Show();
}

void TForm1::closeEvent(QCloseEvent* event) {
    m_logic.CloseQuery();
    QWidget::closeEvent(event);
}

// The browser starts where the logic says; the folder confirmed goes back to it as the bytes Qt knows for the
// path. Qt's dialog knows names only as text: a name whose bytes are no text in the locale's encoding (a
// Latin-1 "Gr\xfcn") comes back with a replacement character, and its bytes would name a folder that does
// not exist. It is refused, as the Windows window refuses a name its code page cannot hold.
void TForm1::Browse() {
    const QString chosen = CB_DaveruroroPfad->AskForFolder(FromBytes(m_logic.BrowseStartFolder()));
    if (chosen.isEmpty()) {
        return;
    }
    std::string folder = QFile::encodeName(chosen).toStdString();
    if (chosen.contains(QChar::ReplacementCharacter) && KindOf(folder) != FileKind::Folder) {
        ShowError(
            "Der Ordner \"" + folder +
            "\" kann nicht verwendet werden: sein Name enthält Zeichen, die der Zeichensatz des Systems "
            "nicht darstellen kann.");
        return;
    }
    m_logic.FolderChosen(std::move(folder));
}

QListWidget* TForm1::Box(FileList list) const {
    return list == FileList::Device ? PDAFileCLB : PCFilesCLB;
}

void TForm1::SetCaption(Caption label, std::string_view text) {
    QLabel* target = Lbl_LastRoute;
    if (label == Caption::DevicePath) {
        target = Lbl_TomTomTPfad;
    } else if (label == Caption::Connection) {
        target = Lbl_PDAConnect;
    }
    SetLabelCaption(target, FromBytes(text));
}

void TForm1::SetNoticeVisible(bool visible) {
    Lbl_DirChange->setVisible(visible);
}

void TForm1::ShowFolder(std::string_view text) {
    CB_DaveruroroPfad->setText(FromBytes(text));
}

bool TForm1::ItemChecked(FileList list, int index) const {
    const QListWidgetItem* item = Box(list)->item(index);
    return item != nullptr && item->checkState() == Qt::Checked;
}

void TForm1::AddItem(FileList list, std::string_view name) {
    QListWidget* box = Box(list);
    auto* item = new QListWidgetItem(FromBytes(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, std::max(ItemHeight, box->fontMetrics().height())));
    box->addItem(item);
}

void TForm1::RemoveItem(FileList list, int index) {
    delete Box(list)->takeItem(index);
}

void TForm1::ClearItems(FileList list) {
    Box(list)->clear();
}

void TForm1::ShowError(std::string_view message) {
    m_errors->Report(FromBytes(message));
}

void TForm1::StartTimer() {
    Ti_Auswertung->start();
}

FormFace::Placement TForm1::GetPlacement() const {
    return m_placement->Get();
}

void TForm1::SetPlacement(const Placement& placement) {
    m_placement->Set(placement);
}

void TForm1::SetWindowState(WindowState state) {
    m_placement->SetState(state);
}

FormFace::Screen TForm1::PrimaryScreen() const {
    return WindowPlacement::PrimaryScreen();
}

} // namespace kalmo
