#pragma once

#include <QString>
#include <QWidget>
#include <deque>

class QPlainTextEdit;

namespace kalmo {

// The window in which errors that escape a handler are shown. It does not block: the program and its timer go
// on behind it. There is only ever one: a further error is added to it, and an error that repeats the last
// one counts up on its line instead of adding another.
class ErrorReporter : public QWidget {
    Q_OBJECT

public:
    explicit ErrorReporter(QWidget* owner = nullptr);

    void Report(const QString& message);
    // The lines shown, oldest first: the message, and "(n×)" behind it when it came n > 1 times in a row.
    QString Text() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Entry {
        QString message;
        int count;
    };

    void Render();

    std::deque<Entry> m_entries;
    QPlainTextEdit* m_text;
};

} // namespace kalmo
