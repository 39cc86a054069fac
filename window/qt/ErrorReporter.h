#pragma once

#include "window/ErrorLog.h"

#include <QString>
#include <QWidget>
#include <string_view>

class QPlainTextEdit;

namespace kalmo {

// The window in which errors that escape a handler are shown. It does not block: the program and its timer go
// on behind it. There is only ever one: a further error is added to its lines (ErrorLog).
class ErrorReporter : public QWidget {
    Q_OBJECT

public:
    explicit ErrorReporter(QWidget* owner = nullptr);

    // message: the program's narrow bytes.
    void Report(std::string_view message);
    // The lines shown, oldest first.
    QString Text() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Render();

    ErrorLog m_log;
    QPlainTextEdit* m_text;
};

} // namespace kalmo
