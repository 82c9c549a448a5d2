#include "platform/widgets/month_calendar.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QMenu>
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
        QApplication::setActiveWindow(calendar_.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar_.get()));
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

TEST_F(MonthCalendarTest, ArrowPagesTheMonthFirst) {
    auto* next = calendar_->findChild<QToolButton*>("qt_calendar_nextmonth");
    ASSERT_NE(next, nullptr);
    QTest::mouseClick(next, Qt::LeftButton);
    Settle();
    EXPECT_EQ(calendar_->monthShown(), 11);
    ASSERT_EQ(clicks_.size(), 1u);
    EXPECT_EQ(clicks_[0], calendar_->Date());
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
