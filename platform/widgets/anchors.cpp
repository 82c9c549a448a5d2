// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/anchors.h"

#include <QEvent>
#include <QPointer>
#include <vector>

namespace {

// Lives as a child of the parent widget and watches its resizes. Each entry
// remembers the distances of one child's anchored edges to the parent's
// edges as they were when the child was anchored.
class AnchorKeeper : public QObject {
public:
    explicit AnchorKeeper(QWidget* parent) : QObject(parent), parent_(parent) {
        setObjectName(kName);
        parent->installEventFilter(this);
    }

    static constexpr const char* kName = "kestova_anchor_keeper";

    void Add(QWidget* child, Anchors anchors) {
        // Anchoring a child again replaces its entry, and entries whose child has been destroyed
        // are dropped on the way.
        std::erase_if(entries_, [child](const Entry& entry) { return entry.child == child || !entry.child; });
        const QRect geometry = child->geometry();
        const QSize outer = parent_->size();
        // QRect::right() is x + width - 1, hence the extra 1. In a parent 400 wide, a child at x
        // 10 with width 100 has right() 109 and a distance of 290.
        entries_.push_back(Entry{child, anchors, geometry, outer.width() - geometry.right() - 1,
                                 outer.height() - geometry.bottom() - 1});
    }

protected:
    // The parent already has its new size when the event arrives. Returning false lets the parent
    // handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent_ && event->type() == QEvent::Resize) Apply();
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> child;
        Anchors anchors;
        QRect start;
        int rightDistance;
        int bottomDistance;
    };

    // One axis: the new start and length from the anchored edges.
    static void Place(bool nearEdge, bool farEdge, int start, int length, int farDistance, int outerLength,
                      int& newStart, int& newLength) {
        // With the child above and a parent grown to 500, both edges give a length of 500 - 10 -
        // 290 = 200; the far edge alone gives a start of 500 - 290 - 100 = 110. With the near edge
        // alone, or neither, start and length stay as recorded.
        newStart = start;
        newLength = length;
        if (nearEdge && farEdge) {
            newLength = outerLength - start - farDistance;
        } else if (farEdge) {
            newStart = outerLength - farDistance - length;
        }
    }

    // Computes from the recorded geometry, not the current one, so repeated resizes add up no
    // error and a child squeezed to nothing regains its size.
    void Apply() {
        const QSize outer = parent_->size();
        for (const Entry& entry : entries_) {
            if (!entry.child) continue;
            int left = 0, width = 0, top = 0, height = 0;
            Place(entry.anchors.testFlag(Anchor::Left), entry.anchors.testFlag(Anchor::Right),
                  entry.start.x(), entry.start.width(), entry.rightDistance, outer.width(), left, width);
            Place(entry.anchors.testFlag(Anchor::Top), entry.anchors.testFlag(Anchor::Bottom),
                  entry.start.y(), entry.start.height(), entry.bottomDistance, outer.height(), top, height);
            // A parent narrower than the two distances gives a negative length, such as 250 - 10 -
            // 290 = -50, which becomes 0.
            entry.child->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
        }
    }

    QWidget* parent_;
    std::vector<Entry> entries_;
};

}  // namespace

void SetAnchors(QWidget* child, Anchors anchors) {
    QWidget* parent = child ? child->parentWidget() : nullptr;
    if (!parent) return;
    AnchorKeeper* keeper = nullptr;
    for (QObject* object : parent->children()) {
        if (object->objectName() == QLatin1String(AnchorKeeper::kName)) {
            // The name alone proves nothing about the type, so the cast confirms it. Reusing the
            // keeper found gives the parent one filter for all its anchored children.
            keeper = dynamic_cast<AnchorKeeper*>(object);
            if (keeper) break;
        }
    }
    if (!keeper) keeper = new AnchorKeeper(parent);
    keeper->Add(child, anchors);
}
