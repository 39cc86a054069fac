#include "window/FormStorage.h"

#include "conversion/IntegerText.h"
#include "settings/IniFileStorage.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kalmo {
namespace {

constexpr const char* NoPosition = "-1,-1,-1,-1";

struct ScreenFacts {
    QRect workArea;
    QSize size;
    QRect desktop; // every screen together
    int pixelsPerInch = 96;
};

ScreenFacts PrimaryScreen() {
    ScreenFacts facts;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        facts.workArea = screen->availableGeometry();
        facts.size = screen->geometry().size();
        facts.desktop = screen->virtualGeometry();
        facts.pixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    }
    return facts;
}

// The key suffix of the current screen size: "(1024x768)".
std::string ScreenSuffix(const ScreenFacts& screen) {
    std::string suffix = "(";
    suffix += std::to_string(screen.size.width());
    suffix += 'x';
    suffix += std::to_string(screen.size.height());
    suffix += ')';
    return suffix;
}

std::string NumbersText(const std::array<int, 4>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += text.empty() ? "" : ",";
        text += std::to_string(number);
    }
    return text;
}

// The outer rectangle, in screen coordinates, that a stored one (relative to the work area) gives. A
// hand-edited file may hold any numbers: as Windows does, the window is made no larger than the screens
// together and is brought back into the work area when it would lie wholly outside every screen.
QRect FitToScreens(const std::array<int, 4>& rect, const ScreenFacts& screen) {
    const auto within = [](std::int64_t value, std::int64_t low, std::int64_t high) {
        return static_cast<int>(std::clamp(value, low, std::max(low, high)));
    };
    const int width =
        within(std::int64_t{rect[2]} - rect[0], 2 * FormStorage::FrameWidth + 1, screen.desktop.width());
    const int height =
        within(std::int64_t{rect[3]} - rect[1], FormStorage::TitleHeight + FormStorage::FrameWidth + 1,
               screen.desktop.height());
    QRect outer(within(std::int64_t{screen.workArea.left()} + rect[0], -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                within(std::int64_t{screen.workArea.top()} + rect[1], -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                width, height);
    if (!outer.intersects(screen.desktop)) {
        outer.moveTo(within(outer.left(), screen.workArea.left(), screen.workArea.right() + 1 - width),
                     within(outer.top(), screen.workArea.top(), screen.workArea.bottom() + 1 - height));
    }
    return outer;
}

} // namespace

std::array<int, 4> ReadPlacementNumbers(std::string_view text, const std::array<int, 4>& defaults) {
    std::array<int, 4> numbers = defaults;
    std::size_t index = 0;
    std::size_t start = 0;
    while (index < numbers.size()) {
        start = text.find_first_not_of(", ", start);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(text.find_first_of(", ", start), text.size());
        std::int32_t value = 0;
        if (ParseIntegerText(text.substr(start, end - start), value)) {
            numbers[index] = value;
        }
        ++index;
        start = end;
    }
    return numbers;
}

FormStorage::FormStorage(QWidget& form, IniFileStorage& storage, std::string storagePath)
    : m_form(form), m_storage(storage), m_storagePath(std::move(storagePath)), m_normalPos(form.pos()),
      m_normalSize(form.size()) {
    m_form.installEventFilter(this);
}

bool FormStorage::InNormalState() const {
    return !(m_form.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool FormStorage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_form && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        InNormalState()) {
        m_normalPos = m_form.pos();
        m_normalSize = m_form.size();
    }
    return false;
}

void FormStorage::AddStoredText(QLineEdit& edit) {
    m_texts.push_back(&edit);
}

std::string FormStorage::Path(std::string_view name) const {
    return m_storagePath + "\\" + std::string(name);
}

int FormStorage::ReadInteger(std::string_view name, int defaultValue) const {
    const std::string path = Path(name);
    if (!m_storage.ValueExists(path)) {
        return defaultValue;
    }
    const std::string text = m_storage.ReadString(path);
    std::int32_t value = 0;
    if (text.empty()) {
        return 0;
    }
    if (!ParseIntegerText(text, value)) {
        const auto [section, key] = IniFileStorage::SplitPath(path);
        throw EConvertError("Einstellungsdatei " + m_storage.FullFileName() + ", Abschnitt " + section +
                            ", Schlüssel " + key + ": '" + text + "' ist kein gültiger Integerwert");
    }
    return value;
}

std::string FormStorage::ReadPositions(std::string_view name) const {
    const std::string sized = std::string(name) + ScreenSuffix(PrimaryScreen());
    return m_storage.ReadString(Path(m_storage.ValueExists(Path(sized)) ? std::string_view(sized) : name));
}

std::array<int, 4> FormStorage::NormalRect() const {
    QPoint topLeft = InNormalState() ? m_form.pos() : m_normalPos;
    const QSize size = InNormalState() ? m_form.size() : m_normalSize;
    topLeft -= PrimaryScreen().workArea.topLeft();
    return {topLeft.x(), topLeft.y(), topLeft.x() + size.width() + 2 * FrameWidth,
            topLeft.y() + size.height() + TitleHeight + FrameWidth};
}

void FormStorage::RestoreFormPlacement() {
    if (ReadInteger("FormVersion", 0) < 0) {
        return;
    }
    const ScreenFacts screen = PrimaryScreen();
    ReadInteger("Flags", 0);
    // Windows keeps minimised and maximised positions; the window manager decides them here, so "MinMaxPos"
    // only decides, with "NormPos", whether a placement was stored at all.
    const std::string minMax = ReadPositions("MinMaxPos");
    const std::string normal = ReadPositions("NormPos");
    if (!minMax.empty() || !normal.empty()) {
        const std::array<int, 4> rect = ReadPlacementNumbers(normal, NormalRect());
        if (ReadInteger("PixelsPerInch", screen.pixelsPerInch) == screen.pixelsPerInch && rect[0] < rect[2]) {
            const QRect outer = FitToScreens(rect, screen);
            m_form.move(outer.topLeft());
            m_form.resize(outer.width() - 2 * FrameWidth, outer.height() - TitleHeight - FrameWidth);
            m_normalPos = m_form.pos();
            m_normalSize = m_form.size();
        }
    }

    const Qt::WindowStates normalState = m_form.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    switch (ReadInteger("ShowCmd", 0)) {
    case 3:
        m_form.setWindowState(normalState | Qt::WindowMaximized);
        break;
    case 2:
    case 6:
    case 7: {
        // The window itself opens normal; the program goes to the task bar once it is shown.
        m_form.setWindowState(normalState);
        QPointer<QWidget> form(&m_form);
        QMetaObject::invokeMethod(
            &m_form,
            [form] {
                if (form) {
                    form->showMinimized();
                }
            },
            Qt::QueuedConnection);
        break;
    }
    default:
        m_form.setWindowState(normalState);
        break;
    }

    for (QLineEdit* edit : m_texts) {
        const std::string path = Path(edit->objectName().toStdString() + "_Text");
        try {
            if (m_storage.ValueExists(path)) {
                const std::string text = m_storage.ReadString(path);
                edit->setText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
            }
        } catch (...) {
            // A text that cannot be applied keeps its designed value; nothing to tell.
        }
    }
}

void FormStorage::SaveFormPlacement() {
    const ScreenFacts screen = PrimaryScreen();
    const std::string suffix = ScreenSuffix(screen);
    const std::string normal = NumbersText(NormalRect());
    int showCmd = 1;
    if (m_form.isMinimized()) {
        showCmd = 2;
    } else if (m_form.isMaximized()) {
        showCmd = 3;
    }
    m_storage.WriteString(Path("FormVersion"), "0");
    m_storage.WriteString(Path("ShowCmd"), std::to_string(showCmd));
    m_storage.WriteString(Path("Flags"), "0");
    m_storage.WriteString(Path("PixelsPerInch"), std::to_string(screen.pixelsPerInch));
    m_storage.WriteString(Path("MinMaxPos" + suffix), NoPosition);
    m_storage.WriteString(Path("MinMaxPos"), NoPosition);
    m_storage.WriteString(Path("NormPos" + suffix), normal);
    m_storage.WriteString(Path("NormPos"), normal);
    for (const QLineEdit* edit : m_texts) {
        m_storage.WriteString(Path(edit->objectName().toStdString() + "_Text"),
                              edit->text().toLocal8Bit().toStdString());
    }
}

} // namespace kalmo
