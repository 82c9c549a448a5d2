// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The page control of the window: a row of tabs over a stack of pages, with
// the page area at fixed insets (4 px left, right and below, 24 px on top for
// the tab row), so that a page is 736 x 484 when the control is 744 x 512 and
// the anchored controls on it keep their places. A caption's "&" letter
// selects its page with Alt (the tab row's own shortcut); Ctrl+Tab and
// Ctrl+Shift+Tab are the window's (see SelectNextPage).

#include <QString>
#include <QWidget>
#include <functional>

class QStackedWidget;
class QTabBar;

class TPageControl : public QWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    // Adds a page with its caption and returns it, sized to the page area.
    QWidget* AddPage(const QString& objectName, const QString& caption);

    int PageCount() const;
    QWidget* Page(int index) const;
    QString Caption(int index) const;
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    QWidget* ActivePage() const;

    // The next page, or the previous one, wrapping at both ends.
    void SelectNextPage(bool forward);

    QTabBar* Tabs() const { return tabs_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceChildren();

    QTabBar* tabs_;
    QStackedWidget* pages_;
};
