// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Anchoring of a child to the edges of its parent: an anchored edge keeps its
// distance to the parent's same edge when the parent is resized. Left and top
// alone keep the place; left and right stretch the width; top and bottom the
// height; right alone moves the child with the right edge.

#include <QFlags>
#include <QWidget>

enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// Takes the child's current geometry and its parent's current size as the
// distances to keep from now on.
void SetAnchors(QWidget* child, Anchors anchors);
