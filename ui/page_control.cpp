// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/page_control.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTabBar>

namespace {

// Where the pages lie inside the control, as in the layout the window was
// designed with: the tab row takes the top 24 pixels, a 4 pixel frame the rest.
constexpr int kFrame = 4;
constexpr int kTabRowHeight = 24;

}  // namespace

TPageControl::TPageControl(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), pages_(new QStackedWidget(this)) {
    tabs_->setObjectName(QStringLiteral("PageControl1Tabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    // The header panel covers the tab row; it must not take the focus either.
    tabs_->setFocusPolicy(Qt::NoFocus);
    pages_->setObjectName(QStringLiteral("PageControl1Pages"));
    connect(tabs_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    PlaceChildren();
}

QWidget* TPageControl::AddPage(const QString& objectName, const QString& caption) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    pages_->addWidget(page);
    tabs_->addTab(caption);
    // A hidden control gets its resize events only once shown; the anchors
    // taken right after building need the page area's size now.
    PlaceChildren();
    return page;
}

int TPageControl::PageCount() const {
    return pages_->count();
}

QWidget* TPageControl::Page(int index) const {
    return pages_->widget(index);
}

QString TPageControl::Caption(int index) const {
    return tabs_->tabText(index);
}

int TPageControl::ActivePageIndex() const {
    return tabs_->currentIndex();
}

void TPageControl::SetActivePageIndex(int index) {
    tabs_->setCurrentIndex(index);
}

QWidget* TPageControl::ActivePage() const {
    return pages_->currentWidget();
}

void TPageControl::SelectNextPage(bool forward) {
    const int count = PageCount();
    if (count == 0) return;
    const int step = forward ? 1 : count - 1;
    SetActivePageIndex((ActivePageIndex() + step) % count);
}

void TPageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceChildren();
}

void TPageControl::PlaceChildren() {
    tabs_->setGeometry(2, 2, qMax(0, width() - 4), kTabRowHeight - 2);
    pages_->setGeometry(kFrame, kTabRowHeight, qMax(0, width() - 2 * kFrame),
                        qMax(0, height() - kTabRowHeight - kFrame));
    // Qt holds back the resize event of a hidden widget until it shows, so
    // the anchored controls of the pages not shown would keep their old
    // places: the chart picture, exported from the tray while another page
    // is shown, would come out at the old width. Hand it to them now.
    for (int index = 0; index < pages_->count(); ++index) {
        QWidget* page = pages_->widget(index);
        const QSize old = page->size();
        page->setGeometry(pages_->rect());
        if (!page->isVisible() && page->size() != old) {
            QResizeEvent resize(page->size(), old);
            QCoreApplication::sendEvent(page, &resize);
        }
    }
}
