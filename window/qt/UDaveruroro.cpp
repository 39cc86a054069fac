#include "window/qt/UDaveruroro.h"

#include "platform/FileKind.h"
#include "window/FolderMessages.h"
#include "window/FormDesign.h"
#include "window/qt/CaptionLabel.h"
#include "window/qt/DirectoryEdit.h"
#include "window/qt/ErrorReporter.h"
#include "window/qt/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <array>

namespace kalmo {
namespace {

using FormDesign::ControlDesign;
using FormDesign::ControlKind;

// Texts are bytes in the locale's encoding; what is not valid there shows as a replacement character.
QString FromBytes(std::string_view bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QWidget* MakeControl(QWidget* parent, const ControlDesign& design) {
    const QString caption = FromUtf8(design.caption);
    const QRect geometry(design.left, design.top, design.width, design.height);
    switch (design.kind) {
    case ControlKind::Label: {
        auto* label = new CaptionLabel(parent);
        label->move(geometry.topLeft());
        label->SetCaption(caption);
        return label;
    }
    case ControlKind::FolderEdit: {
        auto* edit = new DirectoryEdit(parent);
        edit->setGeometry(geometry);
        edit->setText(caption);
        // It takes no typing, and looks so, as the system draws such a field: on the window's colour.
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
        edit->setPalette(colours);
        edit->setToolTip(FromUtf8(FormDesign::FolderFieldHint));
        return edit;
    }
    case ControlKind::CheckListBox: {
        auto* box = new QListWidget(parent);
        box->setGeometry(geometry);
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        return box;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton(caption, parent);
        button->setGeometry(geometry);
        return button;
    }
    }
    return nullptr;
}

// How wide the list's style draws an entry with a check box and text.
int ItemWidth(const QListWidget* box, const QString& text) {
    QStyleOptionViewItem option;
    option.initFrom(box);
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator;
    option.text = text;
    option.font = box->font();
    option.fontMetrics = box->fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.checkState = Qt::Unchecked;
    return box->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), box).width();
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
    setWindowTitle(FromUtf8(FormDesign::Caption));
    const QString fontName = FromUtf8(FormDesign::FontName);
    // Where Tahoma is missing, DejaVu Sans Condensed has nearly its widths, so the captions keep their
    // designed places; the wider DejaVu Sans is the last resort.
    if (QFont::substitutes(fontName).isEmpty()) {
        QFont::insertSubstitutions(fontName, {"DejaVu Sans Condensed", "DejaVu Sans"});
    }
    QFont font(fontName);
    // Given in pixels, so the captions fit the pixel layout at any resolution.
    font.setPixelSize(FormDesign::FontPixels);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
    setAutoFillBackground(true);
    // The client area of the designed outer size; the window manager adds its own frame around it.
    move(0, 0);
    resize(FormDesign::Width - 2 * WindowPlacement::FrameWidth,
           FormDesign::Height - WindowPlacement::TitleHeight - WindowPlacement::FrameWidth);
    // Nothing is anchored to the right or bottom edge: a smaller window, also one stored so, would cut
    // controls off.
    const FormDesign::Size minimum = FormDesign::MinimumClientSize();
    setMinimumSize(minimum.width, minimum.height);

    std::array<QWidget*, FormDesign::ControlCount>& controls = m_controls;
    for (const ControlDesign& design : FormDesign::Controls()) {
        QWidget* control = MakeControl(this, design);
        control->setObjectName(FromUtf8(design.name));
        controls[static_cast<std::size_t>(design.control)] = control;
    }
    const auto control = [&controls]<typename Widget>(FormDesign::Control which, Widget*& member) {
        member = static_cast<Widget*>(controls[static_cast<std::size_t>(which)]);
    };
    {
        using enum FormDesign::Control;
        control(Lbl_TomTomTPfad, this->Lbl_TomTomTPfad);
        control(Lbl_PDAConnect, this->Lbl_PDAConnect);
        control(Label3, this->Label3);
        control(Label4, this->Label4);
        control(Label5, this->Label5);
        control(Lbl_DirChange, this->Lbl_DirChange);
        control(Label7, this->Label7);
        control(Lbl_LastRoute, this->Lbl_LastRoute);
        control(Label9, this->Label9);
        control(Label10, this->Label10);
        control(CB_DaveruroroPfad, this->CB_DaveruroroPfad);
        control(PDAFileCLB, this->PDAFileCLB);
        control(PCFilesCLB, this->PCFilesCLB);
        control(Bt_ClrFiles, this->Bt_ClrFiles);
    }

    CB_DaveruroroPfad->BrowseAction()->setToolTip(FromUtf8(FormDesign::FolderButtonHint));
    connect(CB_DaveruroroPfad, &DirectoryEdit::BrowseRequested, this, &TForm1::Browse);
    connect(CB_DaveruroroPfad, &DirectoryEdit::Dropped, this,
            [this](const QByteArray& path) { m_logic.PathDropped(path.toStdString()); });
    connect(Bt_ClrFiles, &QPushButton::clicked, this, [this] { m_logic.Bt_ClrFilesClick(); });
    const auto& tabOrder = FormDesign::TabOrder();
    for (std::size_t i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(controls[static_cast<std::size_t>(tabOrder[i - 1])],
                    controls[static_cast<std::size_t>(tabOrder[i])]);
    }

    Ti_Auswertung = new QTimer(this);
    Ti_Auswertung->setObjectName("Ti_Auswertung");
    Ti_Auswertung->setInterval(1000);
    connect(Ti_Auswertung, &QTimer::timeout, this, [this] { m_logic.Ti_AuswertungTimer(); });

    m_errors = new ErrorReporter(this);
    m_placement = new WindowPlacement(*this);
    LayoutControls();
}

void TForm1::LayoutControls() {
    const FormDesign::Size extra{
        width() - (FormDesign::Width - 2 * WindowPlacement::FrameWidth),
        height() - (FormDesign::Height - WindowPlacement::TitleHeight - WindowPlacement::FrameWidth)};
    const auto place = [&extra](FormDesign::Control control) {
        return FormDesign::Place(control, FormDesign::DesignedPlace(control), extra);
    };
    for (const ControlDesign& design : FormDesign::Controls()) {
        QWidget* control = m_controls[static_cast<std::size_t>(design.control)];
        const FormDesign::Rect rect = place(design.control);
        if (design.kind == ControlKind::Label) {
            auto* label = static_cast<CaptionLabel*>(control);
            label->move(rect.left, rect.top);
            label->SetRoomEnd(place(FormDesign::LabelBound(design.control)).Right());
        } else {
            control->setGeometry(rect.left, rect.top, rect.width, rect.height);
        }
    }
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutControls();
}

void TForm1::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    // While the folder dialog is open, that is what the user has to answer first.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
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
    // Picked or cancelled, the user goes on from the folder field.
    CB_DaveruroroPfad->setFocus(Qt::OtherFocusReason);
    if (chosen.isEmpty()) {
        return;
    }
    std::string folder = QFile::encodeName(chosen).toStdString();
    if (chosen.contains(QChar::ReplacementCharacter) && KindOf(folder) != FileKind::Folder) {
        ShowError(FolderMessages::NameNotInCharacterSet(folder));
        return;
    }
    m_logic.FolderChosen(std::move(folder));
}

QListWidget* TForm1::Box(FileList list) const {
    return list == FileList::Device ? PDAFileCLB : PCFilesCLB;
}

CaptionLabel* TForm1::LabelOf(Caption label) const {
    switch (label) {
    case Caption::DevicePath:
        return Lbl_TomTomTPfad;
    case Caption::Connection:
        return Lbl_PDAConnect;
    case Caption::LastRoute:
        return Lbl_LastRoute;
    }
    return Lbl_LastRoute;
}

void TForm1::SetCaption(Caption label, std::string_view text) {
    LabelOf(label)->SetCaption(FromBytes(text));
}

void TForm1::SetCaptionToolTip(Caption label, std::string_view text) {
    LabelOf(label)->SetGivenToolTip(FromBytes(text));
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

void TForm1::InsertItem(FileList list, int index, std::string_view name) {
    QListWidget* box = Box(list);
    auto* item = new QListWidgetItem(FromBytes(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    // As wide as its check box and name, so that the list scrolls sideways to the end of a longer name.
    item->setSizeHint(
        QSize(ItemWidth(box, item->text()), std::max(FormDesign::ItemHeight, box->fontMetrics().height())));
    box->insertItem(index, item);
}

void TForm1::RemoveItem(FileList list, int index) {
    delete Box(list)->takeItem(index);
}

void TForm1::ClearItems(FileList list) {
    Box(list)->clear();
}

void TForm1::ShowError(std::string_view message) {
    m_errors->Report(message);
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
