#pragma once

#include <QLabel>
#include <QString>

namespace kalmo {

// A label of the window: as wide as its caption, up to the end of its room, where a longer caption is cut and
// ends in "…". Its text stays the whole caption; its tooltip shows that where it is cut, and below it the
// tooltip the window's logic gave the label.
class CaptionLabel : public QLabel {
    Q_OBJECT

public:
    explicit CaptionLabel(QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    // Where its room ends: a right edge in its parent, for the label where it lies now.
    void SetRoomEnd(int end);
    void SetGivenToolTip(const QString& tip);
    // Whether the caption is longer than the label shows.
    bool IsCut() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width for the caption and the room, and the tooltip for both.
    void Fit();

    int m_roomEnd;
    QString m_given;
};

} // namespace kalmo
