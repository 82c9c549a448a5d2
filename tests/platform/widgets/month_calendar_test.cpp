// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/month_calendar.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <vector>

namespace {

class MonthCalendarTest : public ::testing::Test {
protected:
    void SetUp() override {
        calendar_ = std::make_unique<TMonthCalendar>();
        calendar_->OnClick = [this] { clicks_.push_back(calendar_->Date()); };
        calendar_->resize(320, 220);
        calendar_->show();
        calendar_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(calendar_.get()));
        view_ = calendar_->findChild<QAbstractItemView*>("qt_calendar_calendarview");
        ASSERT_NE(view_, nullptr);
    }

    // The centre of the cell showing the given day of the month shown. Days
    // 13 to 22 appear once in the grid, whatever the month.
    QPoint DayCell(int day) const {
        const QAbstractItemModel* model = view_->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                if (row > 0 && index.data().toString() == QString::number(day))
                    return view_->visualRect(index).center();
            }
        }
        ADD_FAILURE() << "no cell for day " << day;
        return {};
    }

    // Lets the queued click handlers run.
    void Settle() { QTest::qWait(20); }

    std::unique_ptr<TMonthCalendar> calendar_;
    QAbstractItemView* view_ = nullptr;
    std::vector<QDate> clicks_;
};

TEST_F(MonthCalendarTest, StartsOnNinthOfOctober2013) {
    EXPECT_EQ(calendar_->Date(), QDate(2013, 10, 9));
    EXPECT_EQ(calendar_->yearShown(), 2013);
    EXPECT_EQ(calendar_->monthShown(), 10);
    EXPECT_EQ(calendar_->selectionMode(), QCalendarWidget::SingleSelection);
    EXPECT_EQ(calendar_->firstDayOfWeek(), QLocale::system().firstDayOfWeek());
    EXPECT_LE(calendar_->minimumDate(), QDate(1, 1, 1));
    EXPECT_GE(calendar_->maximumDate(), QDate(9999, 12, 31));
}

TEST_F(MonthCalendarTest, ClickOnDaySelectsItBeforeEachClickHandler) {
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, DayCell(15));
    EXPECT_TRUE(clicks_.empty()) << "the handler runs after the click is handled, not inside it";
    Settle();
    QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, DayCell(15));
    Settle();
    EXPECT_EQ(clicks_, (std::vector<QDate>{QDate(2013, 10, 15), QDate(2013, 10, 15)}));
}

TEST_F(MonthCalendarTest, DoubleClickCountsOnce) {
    // Through the window, as the window system delivers it: press, release,
    // press, double click, release.
    const QPoint cell = view_->viewport()->mapTo(calendar_.get(), DayCell(20));
    QTest::mouseDClick(calendar_->windowHandle(), Qt::LeftButton, {}, cell);
    Settle();
    EXPECT_EQ(clicks_, (std::vector<QDate>{QDate(2013, 10, 20)}));
}

TEST_F(MonthCalendarTest, OnlyLeftClicksPressedAndReleasedInsideCount) {
    QTest::mouseClick(view_->viewport(), Qt::RightButton, {}, DayCell(15));
    QTest::mousePress(view_->viewport(), Qt::LeftButton, {}, DayCell(16));
    QTest::mouseRelease(view_->viewport(), Qt::LeftButton, {}, QPoint(-50, -50));
    Settle();
    EXPECT_TRUE(clicks_.empty());
}

struct PagingCase {
    QDate selected;
    const char* arrow;  // the object name of the header's arrow button
    QDate after;        // the selection once the month is paged
};

// The selection pages with the month, to the same day or the month's last
// day, and the click that paged then reports it.
TEST_F(MonthCalendarTest, ArrowsMoveTheSelectionToTheSameDayOrTheMonthsLast) {
    const PagingCase cases[] = {
        {QDate(2013, 10, 9), "qt_calendar_nextmonth", QDate(2013, 11, 9)},
        {QDate(2013, 10, 9), "qt_calendar_prevmonth", QDate(2013, 9, 9)},
        {QDate(2013, 1, 31), "qt_calendar_nextmonth", QDate(2013, 2, 28)},
        {QDate(2013, 2, 28), "qt_calendar_nextmonth", QDate(2013, 3, 28)},
        {QDate(2012, 3, 31), "qt_calendar_prevmonth", QDate(2012, 2, 29)},
        {QDate(2013, 10, 31), "qt_calendar_nextmonth", QDate(2013, 11, 30)},
        {QDate(2013, 12, 31), "qt_calendar_nextmonth", QDate(2014, 1, 31)},
        {QDate(2014, 1, 15), "qt_calendar_prevmonth", QDate(2013, 12, 15)},
    };
    for (const PagingCase& c : cases) {
        calendar_->SetDate(c.selected);
        clicks_.clear();
        auto* arrow = calendar_->findChild<QToolButton*>(c.arrow);
        ASSERT_NE(arrow, nullptr);
        QTest::mouseClick(arrow, Qt::LeftButton);
        Settle();
        const std::string label = c.selected.toString(Qt::ISODate).toStdString() + " " + c.arrow;
        EXPECT_EQ(calendar_->Date(), c.after) << label;
        EXPECT_EQ(calendar_->yearShown(), c.after.year()) << label;
        EXPECT_EQ(calendar_->monthShown(), c.after.month()) << label;
        EXPECT_EQ(clicks_, std::vector<QDate>{c.after}) << label;
    }
}

// After paging, the keyboard goes on from the day selected.
TEST_F(MonthCalendarTest, TheKeyboardMovesOnFromTheDayPagedTo) {
    calendar_->SetDate(QDate(2013, 1, 31));
    QTest::mouseClick(calendar_->findChild<QToolButton*>("qt_calendar_nextmonth"), Qt::LeftButton);
    Settle();
    view_->setFocus();
    QTest::keyClick(view_, Qt::Key_Right);
    EXPECT_EQ(calendar_->Date(), QDate(2013, 3, 1));
}

TEST_F(MonthCalendarTest, ChoosingAMonthInTheTitleMovesTheSelectionAndClicks) {
    calendar_->SetDate(QDate(2013, 10, 31));
    auto* month = calendar_->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    // The title opens its menu inside the press; pick February in it.
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->data().toInt() == 2)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        }
    });
    QTest::mouseClick(month, Qt::LeftButton);
    Settle();
    EXPECT_EQ(calendar_->Date(), QDate(2013, 2, 28));
    ASSERT_FALSE(clicks_.empty());
    EXPECT_EQ(clicks_.back(), QDate(2013, 2, 28));
}

TEST_F(MonthCalendarTest, ChangingTheYearMovesTheSelection) {
    calendar_->SetDate(QDate(2012, 2, 29));
    auto* year = calendar_->findChild<QToolButton*>("qt_calendar_yearbutton");
    auto* edit = calendar_->findChild<QSpinBox*>("qt_calendar_yearedit");
    ASSERT_NE(year, nullptr);
    ASSERT_NE(edit, nullptr);

    // Ended with Enter: the selection moves; no click, as for any key.
    QTest::mouseClick(year, Qt::LeftButton);
    Settle();
    clicks_.clear();
    edit->selectAll();
    QTest::keyClicks(edit, "2013");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    EXPECT_EQ(calendar_->Date(), QDate(2013, 2, 28));
    EXPECT_TRUE(clicks_.empty());

    // Ended with a click elsewhere in the calendar: that click loads the day.
    QTest::mouseClick(year, Qt::LeftButton);
    Settle();
    clicks_.clear();
    edit->selectAll();
    QTest::keyClicks(edit, "2016");
    auto* bar = calendar_->findChild<QWidget*>("qt_calendar_navigationbar");
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, 2));
    Settle();
    EXPECT_EQ(calendar_->Date(), QDate(2016, 2, 28));
    EXPECT_EQ(clicks_, std::vector<QDate>{QDate(2016, 2, 28)});
}

TEST_F(MonthCalendarTest, ClickOnMonthTitleCountsOnce) {
    auto* month = calendar_->findChild<QToolButton*>("qt_calendar_monthbutton");
    ASSERT_NE(month, nullptr);
    // The title opens its menu inside the press; close it as a user would.
    QTimer::singleShot(50, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QTest::mouseClick(month, Qt::LeftButton);
    Settle();
    EXPECT_EQ(clicks_.size(), 1u);
    EXPECT_EQ(calendar_->Date(), QDate(2013, 10, 9));
}

TEST_F(MonthCalendarTest, KeyboardMovesNeverClick) {
    view_->setFocus();
    QTest::keyClick(view_, Qt::Key_Right);
    QTest::keyClick(view_, Qt::Key_Down);
    QTest::keyClick(view_, Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(calendar_->Date(), QDate(2013, 11, 17));
    EXPECT_TRUE(clicks_.empty());
}

// A parent that records the keys its children leave to it.
class KeyRecorder : public QWidget {
public:
    QString typed;

protected:
    void keyPressEvent(QKeyEvent* event) override { typed += event->text(); }
};

// The day grid takes no typed characters: no date-entry box opens, the
// selection stays, and the keys go on to the parents. Other keys still move.
TEST(MonthCalendarKeysTest, TypedCharactersGoOnToTheParents) {
    KeyRecorder parent;
    auto* calendar = new TMonthCalendar(&parent);
    calendar->resize(320, 220);
    parent.resize(340, 240);
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    QWidget* grid = calendar->DayGrid();
    ASSERT_NE(grid, nullptr);
    grid->setFocus();
    QTest::keyClicks(grid, "c1 5");
    QTest::qWait(20);
    EXPECT_EQ(parent.typed, "c1 5");
    EXPECT_EQ(calendar->Date(), QDate(2013, 10, 9));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    for (QWidget* child : calendar->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisible() && child->isWindow()) << child->metaObject()->className();

    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(calendar->Date(), QDate(2013, 10, 1));
    EXPECT_EQ(parent.typed, "c1 5");
}

int RingPixels(const QImage& image) {
    int count = 0;
    const QRgb ring = TMonthCalendar::TodayRingColor().rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == ring) ++count;
    return count;
}

TEST_F(MonthCalendarTest, TodayIsCircledOnlyWhileItsMonthShows) {
    const QDate today = QDate::currentDate();
    calendar_->setCurrentPage(today.year(), today.month());
    EXPECT_GT(RingPixels(calendar_->grab().toImage()), 20);
    const QDate elsewhere = today.addMonths(-3);
    calendar_->setCurrentPage(elsewhere.year(), elsewhere.month());
    EXPECT_EQ(RingPixels(calendar_->grab().toImage()), 0);
}

}  // namespace
