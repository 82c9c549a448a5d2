// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/anchors.h"

#include <gtest/gtest.h>
#include <QWidget>

namespace {

// A hidden widget gets its resize event only when it is shown, so the
// parents here are shown (off screen).
struct AnchorCase {
    const char* name;
    Anchors anchors;
    QRect expected;  // after the parent grew from 400 x 300 to 500 x 350
};

class AnchorsTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorsTest, KeepsAnchoredEdgesWhenParentGrows) {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 20, 100, 30);  // 290 from the right, 250 from the bottom
    SetAnchors(child, GetParam().anchors);
    parent.resize(500, 350);
    EXPECT_EQ(child->geometry(), GetParam().expected);
    parent.resize(400, 300);
    EXPECT_EQ(child->geometry(), QRect(10, 20, 100, 30)) << "shrinking back restores the start";
}

INSTANTIATE_TEST_SUITE_P(
    Combinations, AnchorsTest,
    ::testing::Values(
        AnchorCase{"LeftTop", Anchor::Left | Anchor::Top, QRect(10, 20, 100, 30)},
        AnchorCase{"LeftTopRight", Anchor::Left | Anchor::Top | Anchor::Right, QRect(10, 20, 200, 30)},
        AnchorCase{"TopRight", Anchor::Top | Anchor::Right, QRect(110, 20, 100, 30)},
        AnchorCase{"RightBottom", Anchor::Right | Anchor::Bottom, QRect(110, 70, 100, 30)},
        AnchorCase{"LeftTopBottom", Anchor::Left | Anchor::Top | Anchor::Bottom, QRect(10, 20, 100, 80)},
        AnchorCase{"LeftBottom", Anchor::Left | Anchor::Bottom, QRect(10, 70, 100, 30)},
        AnchorCase{"AllFour", Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom,
                   QRect(10, 20, 200, 80)},
        AnchorCase{"None", Anchors(), QRect(10, 20, 100, 30)}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

TEST(Anchors, SiblingsAndReanchoringAreIndependent) {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto* stretched = new QWidget(&parent);
    stretched->setGeometry(-1, 0, 405, 89);  // past both edges, like the header panel
    auto* moved = new QWidget(&parent);
    moved->setGeometry(300, 250, 80, 25);
    SetAnchors(stretched, Anchor::Left | Anchor::Top | Anchor::Right);
    SetAnchors(moved, Anchor::Left | Anchor::Top);
    SetAnchors(moved, Anchor::Right | Anchor::Bottom);  // the later call wins
    parent.resize(300, 200);
    EXPECT_EQ(stretched->geometry(), QRect(-1, 0, 305, 89));
    EXPECT_EQ(moved->geometry(), QRect(200, 150, 80, 25));
}

TEST(Anchors, DeletedChildIsForgotten) {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    auto* child = new QWidget(&parent);
    child->setGeometry(300, 20, 90, 30);
    SetAnchors(child, Anchor::Right);
    auto* sibling = new QWidget(&parent);
    sibling->setGeometry(300, 60, 90, 30);
    SetAnchors(sibling, Anchor::Right);
    delete child;
    // A widget made after the deletion, often at the freed child's address,
    // was never anchored: the resize leaves it where it is, and still moves
    // the child that is anchored.
    auto* fresh = new QWidget(&parent);
    fresh->setGeometry(300, 20, 90, 30);
    parent.resize(500, 300);
    EXPECT_EQ(fresh->geometry(), QRect(300, 20, 90, 30));
    EXPECT_EQ(sibling->geometry(), QRect(400, 60, 90, 30));
}

TEST(Anchors, HiddenParentCatchesUpWhenShown) {
    QWidget parent;
    parent.resize(400, 300);
    auto* child = new QWidget(&parent);
    child->setGeometry(300, 20, 90, 30);
    SetAnchors(child, Anchor::Top | Anchor::Right);
    parent.resize(500, 300);
    parent.show();
    EXPECT_EQ(child->geometry(), QRect(400, 20, 90, 30));
}

}  // namespace
