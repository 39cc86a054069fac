#include "window/qt/ErrorReporter.h"

#include "platform/LocalTime.h"
#include "window/FormDesign.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kalmo {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

ErrorReporter::ErrorReporter(QWidget* owner) : QWidget(owner, Qt::Window), m_text(new QPlainTextEdit(this)) {
    setObjectName("ErrorReporter");
    setWindowTitle(FromUtf8(FormDesign::ErrorWindowCaption));
    // Closing this window must never end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(460, 200);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    m_text->setObjectName("ErrorText");
    m_text->setReadOnly(true);
    auto* close = new QPushButton(FromUtf8(FormDesign::ErrorCloseCaption), this);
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

void ErrorReporter::Report(std::string_view message) {
    m_log.Add(message, TimeOfDay());
    Render();
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    }
}

// The program's texts are bytes in the locale's encoding; what is not valid there shows as a replacement
// character.
QString ErrorReporter::Text() const {
    const std::string text = m_log.Text("\n");
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

void ErrorReporter::Render() {
    m_text->setPlainText(Text());
    m_text->moveCursor(QTextCursor::End);
}

// Errors the user has seen and dismissed are not shown again with the next one.
void ErrorReporter::closeEvent(QCloseEvent* event) {
    m_log.Clear();
    Render();
    QWidget::closeEvent(event);
}

} // namespace kalmo
