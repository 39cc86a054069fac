/*
 * A label that widens to its caption but stops at a right edge given in its parent's coordinates,
 * shows the cut caption elided and sets its tooltip through FormDesign::LabelToolTip. Each setter
 * stores its value and calls Fit, which recomputes the width and then the tooltip; paintEvent
 * draws the caption whole or elided as IsCut decides.
 */
#include "window/qt/CaptionLabel.h"

#include "window/FormDesign.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <limits>

namespace kalmo {

CaptionLabel::CaptionLabel(QWidget* parent) : QLabel(parent), m_roomEnd(std::numeric_limits<int>::max()) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CaptionLabel::SetCaption(const QString& caption) {
    setText(caption);
    Fit();
}

void CaptionLabel::SetRoomEnd(int end) {
    m_roomEnd = end;
    Fit();
}

void CaptionLabel::SetGivenToolTip(const QString& tip) {
    m_given = tip;
    Fit();
}

// Measured against the contents rectangle, so it reflects the width the last Fit gave.
bool CaptionLabel::IsCut() const {
    return fontMetrics().horizontalAdvance(text()) > contentsRect().width();
}

void CaptionLabel::Fit() {
    // The int maximum means no edge; otherwise an edge at 400 with the label at x 114 leaves 286
    // pixels.
    const int room = m_roomEnd == std::numeric_limits<int>::max() ? m_roomEnd : m_roomEnd - x();
    // An empty caption, or a room smaller than the floor, still gets EmptyLabelWidth.
    const int width =
        std::max(FormDesign::EmptyLabelWidth, std::min(fontMetrics().horizontalAdvance(text()), room));
    resize(width, FormDesign::LabelHeight);
    const QByteArray caption = text().toUtf8();
    const QByteArray given = m_given.toUtf8();
    const std::string tip = FormDesign::LabelToolTip(std::string_view(caption.data(), caption.size()),
                                                     IsCut(), std::string_view(given.data(), given.size()));
    setToolTip(QString::fromStdString(tip));
}

void CaptionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // A caption that fits by its whole pixels is drawn whole, also where its exact width has a fraction more.
    const QString shown = IsCut() ? fontMetrics().elidedText(text(), Qt::ElideRight, area.width()) : text();
    style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace kalmo
