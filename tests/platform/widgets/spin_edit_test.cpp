// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/spin_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <memory>

namespace {

// The interval field as the window has it: 1 to 3600, showing 60, in a
// window with a second field to take the focus away.
class SpinEditTest : public ::testing::Test {
protected:
    // OnChange is set after the range and the value, so that the preparation does not count in
    // changes_. The focus comes last, because the window must be active before the field can hold
    // it.
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        spin_ = new TSpinEdit(window_.get());
        other_ = new QLineEdit(window_.get());
        layout->addWidget(spin_);
        layout->addWidget(other_);
        spin_->SetRange(1, 3600);
        spin_->SetValue(60);
        spin_->OnChange = [this] { ++changes_; };
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        Focus();
    }

    void Focus() {
        spin_->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return spin_->hasFocus(); }));
    }

    // The clamping happens on the loss of focus, so the checks after this call need the focus to
    // have really moved to the other field.
    void Leave() {
        other_->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return other_->hasFocus(); }));
    }

    // Replaces the whole text by typing, one key at a time.
    void Type(const QString& text) {
        // With everything selected, the first key replaces the old text instead of adding to it.
        spin_->selectAll();
        if (text.isEmpty()) {
            // Typing an empty text would send no key at all and leave the old text selected;
            // Backspace deletes the selection.
            QTest::keyClick(spin_, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(spin_, text);
        }
    }

    // Owns spin_, other_ and the layout through Qt's parent and child tree, so the plain pointers
    // below stay valid as long as this window does.
    std::unique_ptr<QWidget> window_;
    TSpinEdit* spin_ = nullptr;
    QLineEdit* other_ = nullptr;
    // Runs of OnChange so far. Tests set it to 0 or compare it with an earlier reading before they
    // check it.
    int changes_ = 0;
};

TEST_F(SpinEditTest, TypedValueCountsAsTypedAndEveryKeystrokeIsAChange) {
    changes_ = 0;
    Type("120");
    EXPECT_EQ(spin_->Text(), "120");
    EXPECT_EQ(spin_->Value(), 120);
    // The first key swaps the selected 60 for "1" in a single change; an empty text in between
    // would have made it four.
    EXPECT_EQ(changes_, 3);  // "1", "12", "120"
    Leave();
    EXPECT_EQ(spin_->Text(), "120");
    EXPECT_EQ(changes_, 3) << "leaving an in-range text is no change";
}

// What a typed text reads as while the field has the focus, and what is left
// of it once the field loses the focus.
struct TypedCase {
    const char* name;
    const char* typed;
    // Not held to the range: "5000" reads as 5000 and "-5" as -5. A text that is no integer reads
    // as 1.
    int valueWhileFocused;
    // A text that reads as a number in the range stays as typed, blank or $ included, and so does
    // one that is no integer. A number out of range gives way to the nearer end, in decimal.
    const char* textAfterLeaving;
    int valueAfterLeaving;
};

// SpinEditTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class TypedTexts : public SpinEditTest, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedTexts, ReadByIntegerSyntaxAndClampedOnlyOnLeaving) {
    const TypedCase& typed = GetParam();
    Type(typed.typed);
    EXPECT_EQ(spin_->Text(), typed.typed);
    EXPECT_EQ(spin_->Value(), typed.valueWhileFocused);
    QTest::keyClick(spin_, Qt::Key_Return);
    EXPECT_EQ(spin_->Text(), typed.typed) << "Enter leaves the text alone";
    // Read after the typing and Enter, so that the difference below covers the loss of focus
    // alone.
    const int before = changes_;
    Leave();
    EXPECT_EQ(spin_->Text(), typed.textAfterLeaving);
    EXPECT_EQ(spin_->Value(), typed.valueAfterLeaving);
    // Only a replaced text counts as a change: "0" becoming "1" gives one, while "abc" or " 42"
    // staying as it is gives none.
    const bool clamped = QString(typed.typed) != typed.textAfterLeaving;
    EXPECT_EQ(changes_ - before, clamped ? 1 : 0);
}

// In HexadecimalAboveRange, 0x1000 is 4096, which is over 3600, so leaving writes "3600". A blank
// is accepted before the digits but not after them: " 42" reads as 42, "12 " as 1.
INSTANTIATE_TEST_SUITE_P(
    Interval, TypedTexts,
    ::testing::Values(TypedCase{"Empty", "", 1, "", 1}, TypedCase{"Zero", "0", 0, "1", 1},
                      TypedCase{"AboveRange", "5000", 5000, "3600", 3600},
                      TypedCase{"Negative", "-5", -5, "1", 1},
                      TypedCase{"LeadingBlank", " 42", 42, " 42", 42},
                      TypedCase{"Hexadecimal", "$10", 16, "$10", 16},
                      TypedCase{"HexadecimalAboveRange", "0x1000", 4096, "3600", 3600},
                      TypedCase{"TrailingBlank", "12 ", 1, "12 ", 1}, TypedCase{"LoneSign", "-", 1, "-", 1},
                      TypedCase{"Fraction", "2.5", 1, "2.5", 1}, TypedCase{"Word", "abc", 1, "abc", 1},
                      TypedCase{"Limit", "3600", 3600, "3600", 3600}),
    [](const ::testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

// Up and Down from a given text: the new text and whether it was a change.
struct StepCase {
    const char* name;
    const char* start;
    Qt::Key key;
    const char* expected;
};

class Steps : public SpinEditTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(Steps, StepClampsAndChangesOnlyWhenTheTextDiffers) {
    const StepCase& step = GetParam();
    // SetText does not clamp, so a step can start from a text outside the range. It may run
    // OnChange itself, hence the reset after it.
    spin_->SetText(step.start);
    changes_ = 0;
    QTest::keyClick(spin_, step.key);
    EXPECT_EQ(spin_->Text(), step.expected);
    EXPECT_EQ(changes_, QString(step.start) == step.expected ? 0 : 1);
}

// A step reads the text as Value() does, adds or takes 1, then clamps. From "5000", Down gives
// 4999 and so 3600; from "-5", Up gives -4 and so 1. "abc" reads as 1 and goes up to 2; the empty
// text goes down to 0 and is clamped to "1", which is a change. "$10" is 16 and becomes a decimal
// 17.
INSTANTIATE_TEST_SUITE_P(Interval, Steps,
                         ::testing::Values(StepCase{"Up", "60", Qt::Key_Up, "61"},
                                           StepCase{"Down", "60", Qt::Key_Down, "59"},
                                           StepCase{"UpAtMaximum", "3600", Qt::Key_Up, "3600"},
                                           StepCase{"DownAtMinimum", "1", Qt::Key_Down, "1"},
                                           StepCase{"UpAboveRange", "5000", Qt::Key_Up, "3600"},
                                           StepCase{"DownAboveRange", "5000", Qt::Key_Down, "3600"},
                                           StepCase{"UpBelowRange", "-5", Qt::Key_Up, "1"},
                                           StepCase{"UpFromNoInteger", "abc", Qt::Key_Up, "2"},
                                           StepCase{"DownFromEmpty", "", Qt::Key_Down, "1"},
                                           StepCase{"UpFromLeadingBlank", " 42", Qt::Key_Up, "43"},
                                           StepCase{"UpFromHexadecimal", "$10", Qt::Key_Up, "17"},
                                           // Only Up and Down step the field.
                                           StepCase{"PageUpDoesNotStep", "60", Qt::Key_PageUp, "60"},
                                           StepCase{"PageDownDoesNotStep", "60", Qt::Key_PageDown, "60"}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and each name once per suite, so a new row needs its own.
                             return std::string(info.param.name);
                         });

TEST_F(SpinEditTest, SpinButtonsStepByOne) {
    QStyleOptionSpinBox option;
    option.initFrom(spin_);
    // Where the buttons lie depends on the style, so their rectangles are asked from it and not
    // written down as numbers.
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QRect up = spin_->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin_);
    const QRect down =
        spin_->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, spin_);
    changes_ = 0;
    QTest::mouseClick(spin_, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(spin_->Text(), "61");
    QTest::mouseClick(spin_, Qt::LeftButton, {}, down.center());
    QTest::mouseClick(spin_, Qt::LeftButton, {}, down.center());
    EXPECT_EQ(spin_->Text(), "59");
    // One click up and two down: 60, 61, 60, 59.
    EXPECT_EQ(changes_, 3);
    spin_->SetValue(3600);
    // SetValue(3600) changed the text and counted, so the count starts again before the click at
    // the maximum.
    changes_ = 0;
    QTest::mouseClick(spin_, Qt::LeftButton, {}, up.center());
    EXPECT_EQ(spin_->Text(), "3600");
    EXPECT_EQ(changes_, 0);
}

TEST_F(SpinEditTest, TheMouseWheelDoesNotStep) {
    changes_ = 0;
    // 120 is one notch of a common wheel, in Qt's eighths of a degree; the sign gives the
    // direction.
    for (const int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(5, 5), spin_->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin_, &wheel);
    }
    EXPECT_EQ(spin_->Text(), "60");
    // A notch up and a notch down would cancel out and leave "60" anyway, so it is this count that
    // shows neither one stepped.
    EXPECT_EQ(changes_, 0);
}

TEST_F(SpinEditTest, SetTextAndInsertRunTheChangeOncePerChange) {
    changes_ = 0;
    spin_->SetValue(60);
    EXPECT_EQ(changes_, 0) << "the same text again is no change";
    spin_->SetText("7");
    spin_->SetValue(8);
    EXPECT_EQ(changes_, 2);
    spin_->selectAll();
    // Inserting into the inner line edit replaces the selection in one go, as a paste would: four
    // digits, but one change.
    spin_->findChild<QLineEdit*>()->insert("9999");
    EXPECT_EQ(spin_->Value(), 9999) << "an inserted text is not clamped while focused";
    EXPECT_EQ(changes_, 3);
}

// Uses a range other than the fixture's, and leaves OnChange unset while the text changes.
TEST(SpinEdit, RangeAppliesToLeavingAndDefault) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* retries = new TSpinEdit(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(retries);
    layout->addWidget(other);
    retries->SetRange(1, 25);
    retries->SetValue(3);
    EXPECT_EQ(retries->MinValue(), 1);
    EXPECT_EQ(retries->MaxValue(), 25);
    retries->SetText("x");
    EXPECT_EQ(retries->Value(), 1);
    // Set before the window is shown. The field must first gain the focus below, or there would be
    // no loss of focus to bring 40 down to 25.
    retries->SetText("40");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    retries->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return retries->hasFocus(); }));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
    EXPECT_EQ(retries->Text(), "25");
}

}  // namespace
