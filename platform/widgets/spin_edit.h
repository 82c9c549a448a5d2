// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A spin field for whole numbers that does not clamp while typing.
//  - Value(): the text read by the integer syntax, MinValue() when the text
//    is no integer. Reading never clamps.
//  - Losing the focus with an integer text outside the range clamps it; a
//    text that is no integer stays as it is.
//  - The spin buttons and Up/Down step the value by 1, clamped into range;
//    nothing else steps it (not Page Up/Down, not the mouse wheel).
//  - Every change of the text runs OnChange; a step that leaves the text as
//    it was runs nothing.
//  - Accessibility reads the value and the range through the properties
//    below (Qt's spin-box interface asks for "value", "minimum" and
//    "maximum"), and hears of every change of the value.

#include <QAbstractSpinBox>
#include <functional>

class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(int value READ Value WRITE SetValue)
    Q_PROPERTY(int minimum READ MinValue)
    Q_PROPERTY(int maximum READ MaxValue)
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return min_; }
    int MaxValue() const { return max_; }
    void SetRange(int minValue, int maxValue);
    int Value() const;
    void SetValue(int value);  // sets the text to the value's digits
    QString Text() const;
    void SetText(const QString& text);

    std::function<void()> OnChange;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    StepEnabled stepEnabled() const override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int min_ = 0;
    int max_ = 100;
};
