#pragma once

// What the Qt side of the tree grid shares: a cell's text as a Qt string and a column's
// alignment as Qt's; internal to platform/.
#include <QString>
#include <Qt>

#include "platform/QtText.h"
#include "platform/TreeListNode.h"

namespace platform {

inline Qt::Alignment qtAlign(TAlignment a) {
    switch (a) {
        case TAlignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        case TAlignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// What a text cell shows, straight from the node's cells.
inline QString cellQString(const TTreeListNode* node, int column) {
    const TCellView v = node->cell(column);
    if (const auto* s = std::get_if<std::string_view>(&v))
        return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
    return qs(cellText(v));
}

}  // namespace platform
