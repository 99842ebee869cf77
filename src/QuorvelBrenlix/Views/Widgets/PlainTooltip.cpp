/*
 * Wraps escaped text in a paragraph, so "a<b" shows as typed and line breaks survive.
 */
#include "QuorvelBrenlix/Views/Widgets/PlainTooltip.h"

namespace brenlix::app {

QString plainTooltip(const QString& text) {
    // An empty text stays empty, since Qt shows no tooltip for it.
    if (text.isEmpty()) return {};
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace brenlix::app
