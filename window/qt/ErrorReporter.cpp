#include "window/qt/ErrorReporter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kalmo {
namespace {

// An error that comes back every second must not grow the window without end.
constexpr std::size_t MaxEntries = 100;

} // namespace

ErrorReporter::ErrorReporter(QWidget* owner) : QWidget(owner, Qt::Window), m_text(new QPlainTextEdit(this)) {
    setObjectName("ErrorReporter");
    setWindowTitle(tr("Kalmo - Fehler"));
    // Closing this window must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(460, 200);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_text->setObjectName("ErrorText");
    m_text->setReadOnly(true);
    auto* close = new QPushButton(tr("Schließen"), this);
    close->setObjectName("ErrorClose");
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
}

void ErrorReporter::Report(const QString& message) {
    if (!m_entries.empty() && m_entries.back().message == message) {
        ++m_entries.back().count;
    } else {
        m_entries.push_back({message, 1});
        if (m_entries.size() > MaxEntries) {
            m_entries.pop_front();
        }
    }
    Render();
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
}

QString ErrorReporter::Text() const {
    QString text;
    for (const Entry& entry : m_entries) {
        if (!text.isEmpty()) {
            text += QLatin1Char('\n');
        }
        text += entry.message;
        if (entry.count > 1) {
            text += QStringLiteral(" (%1×)").arg(entry.count);
        }
    }
    return text;
}

void ErrorReporter::Render() {
    m_text->setPlainText(Text());
    m_text->moveCursor(QTextCursor::End);
}

// Errors the user has seen and dismissed are not shown again with the next one.
void ErrorReporter::closeEvent(QCloseEvent* event) {
    m_entries.clear();
    Render();
    QWidget::closeEvent(event);
}

} // namespace kalmo
