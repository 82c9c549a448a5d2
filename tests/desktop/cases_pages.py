# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Cases of the window's pages: the calendar choosing the day the chart
shows, its month arrow, the picture of the chart saved from there, and
Alt+letters of no accelerator typed in a field of the configuration page.

A new case of this area goes here: a function case_NAME(suite) marked @case
(every tray) or @case(trays=ONCE); the suite runs it after the cases above
it. `--case NAME` runs it alone.
"""

import datetime
import os
import time

from harness import Failure, wait_for
from screen import MenuLayout, changed_fraction, jpeg_size, selection_box
from session import (CALENDAR, CHART, HOST_FIELD, INTERVAL_FIELD, NEXT_MONTH, NOTHING_FOLLOWS, Session, day_log,
                     log_values, today_log)
from suite import ONCE, case


def chart_shown(suite, s, how):
    """The window restored (as `how` says) on its chart page; returns the
    page's corner on screen, the chart's box there and the chart's pixels
    before anything is chosen."""
    s.started()
    s.restore(how)
    x, y = s.at_page((0, 0))
    chart_box = (x + CHART[0], y + CHART[1], CHART[2], CHART[3])
    return (x, y), chart_box, suite.desktop.gray(chart_box)


@case
def case_calendar_paging(suite):
    # The month arrow moves the selection to the same day of the next month
    # and loads it; a letter typed on the calendar is an accelerator.
    with Session(suite, "calendar-paging", day_log(datetime.date(2013, 11, 9))) as s:
        (x, y), chart_box, before = chart_shown(suite, s, "&Restaurar")
        # The calendar shows October 2013 with the 9th selected.
        suite.desktop.xdotool("mousemove", x + NEXT_MONTH[0], y + NEXT_MONTH[1], "click", "1")
        suite.desktop.settled_gray(chart_box, "the chart to show 9 November 2013", changed_from=before)
        # A click on the day selected gives the calendar the focus; "g"
        # typed there then saves the picture of the day the chart shows.
        calendar = (x + CALENDAR[0], y + CALENDAR[1], CALENDAR[2], CALENDAR[3])
        selected = selection_box(suite.desktop.pixels(calendar), calendar[2], calendar[3])
        suite.desktop.xdotool("mousemove", calendar[0] + selected[0] + selected[2] // 2,
                              calendar[1] + selected[1] + selected[3] // 2, "click", "1")
        time.sleep(NOTHING_FOLLOWS)
        suite.desktop.screenshot(os.path.join(suite.work, "calendar-paged.png"), s.window_box())
        s.keys("g")
        picture = os.path.join(s.program.log_folder, "20131109.jpg")
        wait_for(lambda: os.path.exists(picture) and jpeg_size(picture), "the picture of 9 November 2013")
        if not s.mapped(s.window) or not s.program.running():
            raise Failure("the window went away")


@case(trays=ONCE)
def case_calendar(suite):
    with Session(suite, "calendar", day_log(datetime.date(2013, 10, 10))) as s:
        (x, y), chart_box, before = chart_shown(suite, s, s.icon_restore)
        # The calendar opens on 9 October 2013; the 10th is the next cell.
        calendar = (x + 13, y + 93, 225, 143)
        selected = selection_box(suite.desktop.pixels(calendar), calendar[2], calendar[3])
        cx = calendar[0] + selected[0] + selected[2] * 3 // 2
        cy = calendar[1] + selected[1] + selected[3] // 2
        suite.desktop.xdotool("mousemove", cx, cy, "click", "1")
        suite.desktop.settled_gray(chart_box, "the chart to show the day's curve", changed_from=before)
        suite.shot("chart-page", s.window_box())
        s.keys("alt+g")
        picture = os.path.join(s.program.log_folder, "20131010.jpg")
        wait_for(lambda: os.path.exists(picture) and jpeg_size(picture), "the picture of the day")
        if jpeg_size(picture) != (CHART[2], CHART[3]):
            raise Failure(f"the picture is {jpeg_size(picture)}, not the chart's {CHART[2:]}")


# The month's name in the calendar's header ("octubre 2013" centred
# there), page coordinates.
MONTH_NAME = (CALENDAR[0] + CALENDAR[2] // 2 - 22, CALENDAR[1] + 11)


@case(trays=ONCE)
def case_calendar_month_menu(suite):
    # The month's name opens a menu of the twelve months; February, chosen
    # there by real clicks, moves the selection to the same day of February
    # and loads that day, as a click on a day does.
    with Session(suite, "calendar-month-menu", day_log(datetime.date(2013, 2, 9))) as s:
        (x, y), chart_box, before = chart_shown(suite, s, s.icon_restore)
        shown = {w.id for w in suite.desktop.windows()}
        suite.desktop.xdotool("mousemove", x + MONTH_NAME[0], y + MONTH_NAME[1], "click", "1")

        def menu():
            found = suite.desktop.windows(width=(40, 400), height=(120, 700), exclude=shown | {s.window})
            return found[0].box if found else None

        box = wait_for(menu, "the month menu to open", timeout=5)
        wait_for(lambda: len(MenuLayout(suite.desktop.gray(box)).items) == 12, "the menu's twelve months",
                 timeout=5)
        rows = suite.desktop.gray(box)
        top, bottom = MenuLayout(rows).items[1]
        suite.desktop.xdotool("mousemove", box[0] + box[2] // 2, box[1] + (top + bottom) // 2)
        band = (box[0], box[1] + top, box[2], bottom - top + 1)
        wait_for(lambda: changed_fraction(rows[top:bottom + 1], suite.desktop.gray(band)) > 0.05,
                 "February to light up under the pointer", timeout=5)
        suite.desktop.xdotool("click", "1")
        wait_for(lambda: not menu(), "the month menu to close", timeout=5)
        suite.desktop.settled_gray(chart_box, "the chart to show 9 February 2013", changed_from=before)


@case(trays=ONCE)
def case_alt_letters_in_fields(suite):
    # Alt+letters that match no accelerator of the page shown, typed in the
    # host field, type nothing there: the probes go on answered.
    with Session(suite, "alt-letters") as s:
        s.started()
        s.restore(s.icon_restore)
        s.switch_page("alt+c")
        s.set_field(INTERVAL_FIELD, "1")
        s.set_field(HOST_FIELD, "127.0.0.1")
        s.keys("alt+r", "alt+x", "alt+g")
        log = today_log(s.program)
        # The line being written as the keys arrive may be of an earlier host.
        start = len(log_values(log)) + 1
        wait_for(lambda: len(log_values(log)) >= start + 3, "probes after the Alt+letters", timeout=15)
        values = log_values(log)[start:]
        if not all(0 <= ms < 100 for ms in values):
            raise Failure(f"after Alt+R, Alt+X and Alt+G in the host field the probes logged {values}")
