// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/spin_edit.h"

#include "core/text/integer_syntax.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <algorithm>

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    // The base class would reinterpret or correct the text on every edit and
    // on Enter; with tracking off and every text acceptable it leaves the
    // text alone, and the clamping below is the only correction there is.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setAccelerated(false);
    lineEdit()->setText(QStringLiteral("0"));
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        if (QAccessible::isActive()) {
            QAccessibleValueChangeEvent event(this, Value());
            QAccessible::updateAccessibility(&event);
        }
        if (OnChange) OnChange();
    });
}

void TSpinEdit::SetRange(int minValue, int maxValue) {
    min_ = minValue;
    max_ = std::max(minValue, maxValue);
}

int TSpinEdit::Value() const {
    return kestova::StrToIntDef(Text(), min_);
}

void TSpinEdit::SetValue(int value) {
    SetText(QString::number(value));
}

QString TSpinEdit::Text() const {
    return lineEdit()->text();
}

void TSpinEdit::SetText(const QString& text) {
    // QLineEdit reports a change only when the text differs.
    lineEdit()->setText(text);
}

void TSpinEdit::stepBy(int steps) {
    const int64_t target = int64_t{Value()} + steps;
    const int64_t clamped = std::clamp<int64_t>(target, min_, max_);
    const QString text = QString::number(clamped);
    if (text != Text()) SetText(text);
    lineEdit()->selectAll();
}

QValidator::State TSpinEdit::validate(QString& /*input*/, int& /*pos*/) const {
    // Any text may stand while the field is edited; nothing clamps or
    // rejects a keystroke.
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString& /*input*/) const {}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // Both ways always: a step at a limit is a step that changes nothing.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    const std::optional<int32_t> value = kestova::ParseInteger(Text());
    if (value && (*value < min_ || *value > max_)) SetValue(std::clamp<int>(*value, min_, max_));
    QAbstractSpinBox::focusOutEvent(event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    // Only Up and Down step the field; Qt's spin boxes also step by ten on
    // Page Up and Page Down.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    // A wheel turned over the field must not change the interval by accident.
    event->ignore();
}
