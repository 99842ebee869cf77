#pragma once

#include <QString>

namespace brenlix::app {

// The whole of a plain text as a tooltip, never read as markup.
QString plainTooltip(const QString& text);

}  // namespace brenlix::app
