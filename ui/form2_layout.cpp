// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's layout: every component with its place, size, caption, font
// and anchoring, as the window was designed at 96 dots per inch.

#include "platform/chart/chart.h"
#include "platform/style/style_manager.h"
#include "platform/widgets/anchors.h"
#include "platform/widgets/month_calendar.h"
#include "platform/widgets/spin_edit.h"
#include "platform/widgets/timer.h"
#include "ui/form2.h"
#include "ui/notes_field.h"
#include "ui/page_control.h"
#include "ui/plain_line_breaks.h"
#include "ui/trace_memo.h"
#include "ui/tray_icon.h"
#include "ui/undo_maximise.h"
#include "ui/unmatched_accelerators.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace {

// The host the probe pings until the user types another: an address of a
// private network.
const char* const kDefaultHost = "192.168.1.1";

// The nearest faces where Tahoma or Verdana is not installed: Tahoma is
// about as wide as Arial and its metric twins, Verdana as DejaVu Sans (both
// come from Bitstream Vera's design). Qt's own fallback would take the wide
// default face for Tahoma and clip the captions of the fixed-size controls.
void SubstituteMissingFaces() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("Verdana"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Bitstream Vera Sans")});
}

QFont PixelFont(const QString& family, int pixelSize, bool bold) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Where the face is missing, Qt's substitution picks the nearest one.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// The font of the window and of every control unless stated otherwise.
QFont WindowFont() {
    return PixelFont(QStringLiteral("Tahoma"), 11, false);
}

template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                  int height) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left, int top,
                        int width, int height) {
    auto* button = Place(new QPushButton(caption, parent), name, left, top, width, height);
    // Enter belongs to the focused control, not to a default button.
    button->setAutoDefault(false);
    return button;
}

void ChainFocus(std::initializer_list<QWidget*> order) {
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

}  // namespace

void TForm2::BuildWindow() {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Kestova"));
    // Resizable, with the system menu, minimise and close, but no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // A maximise that a window manager offers all the same is taken back.
    new UndoMaximise(this);
    setWindowIcon(QIcon(QStringLiteral(":/kestova.png")));
    SubstituteMissingFaces();
    setFont(WindowFont());
    resize(744, 512);

    // The page control must have its design size before any page is added,
    // so that the anchors taken on the pages start from 736 x 484.
    PageControl1 = Place(new TPageControl(this), "PageControl1", 0, 0, 744, 512);
    SetAnchors(PageControl1, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    TabSheet1 = PageControl1->AddPage(QStringLiteral("TabSheet1"),
                                      QStringLiteral("Selección de datos de visualización"));
    TabSheet2 = PageControl1->AddPage(QStringLiteral("TabSheet2"), QStringLiteral("Configuración"));
    TabSheet3 = PageControl1->AddPage(QStringLiteral("TabSheet3"), QStringLiteral("&Todo"));

    BuildHeader();
    BuildActions();
    BuildChartPage();
    BuildConfigurationPage();
    BuildNotesPage();
    BuildTray();

    // The theme's style sheet keeps a font set on the window from reaching
    // every control, so each control gets it itself; the header's caption
    // and the chart keep their own.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (control == Panel1 || control == Chart1 || Chart1->isAncestorOf(control)) continue;
        control->setFont(WindowFont());
    }
    // Caption labels size themselves to their text: where the nearest face
    // to Tahoma runs wider, the caption grows instead of being cut off.
    for (QLabel* label : {Label1, Label2, Label3, Label5})
        label->resize(std::max(label->width(), label->sizeHint().width()), label->height());

    // An Alt+letter that matches no accelerator of the page shown types nothing.
    UnmatchedAccelerators::WatchTextFields(this);

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // The layout keeps the configuration page as the active one; FormCreate
    // turns to the day chart page before the first showing.
    PageControl1->SetActivePageIndex(1);
    BuildAccessibility();
}

void TForm2::BuildHeader() {
    // The header lies over the page control's tab row: one pixel past the
    // left edge, five past the right, so no page caption shows or takes a click.
    Panel1 = Place(new QLabel(QStringLiteral("Kestova"), this), "Panel1", -1, 0, 750, 89);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    Panel1->setFont(PixelFont(QStringLiteral("Verdana"), 48, true));
    // White and gray, unless the user asked for high contrast: then the
    // desktop's palette, whose gray text and highlight text would not read
    // on white.
    const bool desktopColours = TStyleManager::KeptDesktopLook();
    if (!desktopColours) {
        QPalette panelColours = Panel1->palette();
        panelColours.setColor(QPalette::Window, Qt::white);
        panelColours.setColor(QPalette::WindowText,
                              palette().color(QPalette::Disabled, QPalette::WindowText));
        Panel1->setPalette(panelColours);
    }
    SetAnchors(Panel1, Anchor::Left | Anchor::Top | Anchor::Right);
    Panel1->raise();

    // The header picture, scaled down to the box's width, drawn from its top left.
    Image1 = Place(new QLabel(Panel1), "Image1", 16, 8, 73, 65);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap header(QStringLiteral(":/header.gif"));
    if (!header.isNull()) Image1->setPixmap(header.scaledToWidth(73, Qt::SmoothTransformation));

    Label4 = MakeLabel(Panel1, "Label4", QString(), 640, 70, 3, 13);
    Label4->setFont(WindowFont());

    LinkLabel1 = MakeLabel(Panel1, "LinkLabel1", QStringLiteral("Monitor de latencia"), 625, 69, 103, 17);
    LinkLabel1->setFont(WindowFont());
    LinkLabel1->setTextFormat(Qt::PlainText);
    if (!desktopColours) {
        QPalette linkColours = LinkLabel1->palette();
        linkColours.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        LinkLabel1->setPalette(linkColours);
    }
}

void TForm2::BuildActions() {
    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));

    // Esc anywhere in the window, the notes field included: a window
    // shortcut is matched before the focused control sees the key.
    ActionClose = new QAction(ActionList1);
    ActionClose->setObjectName(QStringLiteral("ActionClose"));
    ActionClose->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionClose->setShortcutContext(Qt::WindowShortcut);
    addAction(ActionClose);

    ActionRestaurar = new QAction(QStringLiteral("&Restaurar"), ActionList1);
    ActionRestaurar->setObjectName(QStringLiteral("ActionRestaurar"));

    ActionGrabarGrafico = new QAction(QStringLiteral("&Grabar gráfico"), ActionList1);
    ActionGrabarGrafico->setObjectName(QStringLiteral("ActionGrabarGrafico"));

    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages wherever the focus
    // is on them; a text field does not keep these keys for itself.
    auto* nextPage = new QAction(this);
    nextPage->setObjectName(QStringLiteral("NextPage"));
    nextPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    nextPage->setShortcutContext(Qt::WindowShortcut);
    addAction(nextPage);
    connect(nextPage, &QAction::triggered, this, [this] { PageControl1->SelectNextPage(true); });

    auto* previousPage = new QAction(this);
    previousPage->setObjectName(QStringLiteral("PreviousPage"));
    previousPage->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    previousPage->setShortcutContext(Qt::WindowShortcut);
    addAction(previousPage);
    connect(previousPage, &QAction::triggered, this, [this] { PageControl1->SelectNextPage(false); });

    // Ctrl+Q in the window is the tray menu's "&Close", the one way out,
    // which a keyboard cannot reach in an X11 tray: the same handler, so
    // the same exit sequence and the same failures.
    auto* closeKey = new QAction(this);
    closeKey->setObjectName(QStringLiteral("CloseShortcut"));
    closeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    closeKey->setShortcutContext(Qt::WindowShortcut);
    addAction(closeKey);
    connect(closeKey, &QAction::triggered, this, [this] { Close1->trigger(); });
}

void TForm2::BuildChartPage() {
    Label5 = MakeLabel(TabSheet1, "Label5", QStringLiteral("Seleccionar día a visualizar:"), 20, 74, 131, 13);

    Chart1 = Place(new TChart(TabSheet1), "Chart1", 13, 245, 710, 236);
    Chart1->SetTitle(QStringLiteral("Tiempo de PING a lo largo del día"));
    Chart1->SetBottomAxisTitle(QStringLiteral("Hora"));
    Chart1->SetLeftAxisTitle(QStringLiteral("Time (milisegundos)"));
    // Along the page's bottom edge: the width follows the page, the height stays.
    SetAnchors(Chart1, Anchor::Left | Anchor::Right | Anchor::Bottom);
    Series1 = &Chart1->Series();

    MonthCalendar1 = Place(new TMonthCalendar(TabSheet1), "MonthCalendar1", 13, 93, 225, 143);

    Button4 = MakeButton(TabSheet1, "Button4", QStringLiteral("&Configuración"), 588, 93, 107, 25);
    Button5 = MakeButton(TabSheet1, "Button5", QStringLiteral("&Refrescar gráfico"), 588, 124, 107, 25);
    btnGrabarImagen =
        MakeButton(TabSheet1, "btnGrabarImagen", ActionGrabarGrafico->text(), 588, 155, 107, 25);
    for (QWidget* button : {Button4, Button5, btnGrabarImagen})
        SetAnchors(button, Anchor::Top | Anchor::Right);

    ChainFocus({Chart1, MonthCalendar1, Button4, Button5, btnGrabarImagen});
}

void TForm2::BuildConfigurationPage() {
    Label1 = MakeLabel(TabSheet2, "Label1", QStringLiteral("Host: "), 48, 88, 29, 13);
    Label2 = MakeLabel(TabSheet2, "Label2", QStringLiteral("Intervalo (sg):"), 48, 115, 70, 13);
    Label3 = MakeLabel(TabSheet2, "Label3", QStringLiteral("Reintentos:"), 48, 143, 56, 13);

    edtHost = Place(new QLineEdit(QString::fromLatin1(kDefaultHost), TabSheet2), "edtHost", 96, 85, 121, 21);

    edtIntervalo = Place(new TSpinEdit(TabSheet2), "edtIntervalo", 124, 112, 93, 22);
    edtIntervalo->SetRange(1, 3600);
    edtIntervalo->SetValue(60);

    // The retry count: nothing reads it.
    edtReintentos = Place(new TSpinEdit(TabSheet2), "edtReintentos", 124, 140, 93, 22);
    edtReintentos->SetRange(1, 25);
    edtReintentos->SetValue(3);

    // Hidden for good: the probe button, the trace memo and the chart
    // refresh stay reachable from the code only.
    Button1 = MakeButton(TabSheet2, "Button1", QStringLiteral("Ping Test"), 43, 205, 75, 25);
    Button1->hide();

    Memo1 =
        Place(new TraceMemo(QStringLiteral("Memo1"), kTraceLineLimit, TabSheet2), "Memo1", 43, 236, 366, 169);
    Memo1->hide();

    btnUpdateGraph =
        MakeButton(TabSheet2, "btnUpdateGraph", QStringLiteral("Update graph"), 142, 205, 107, 25);
    btnUpdateGraph->hide();

    Button3 = MakeButton(TabSheet2, "Button3", QStringLiteral("&Volver"), 624, 448, 87, 25);
    SetAnchors(Button3, Anchor::Right | Anchor::Bottom);

    ChainFocus({edtHost, edtIntervalo, edtReintentos, Button1, Memo1, btnUpdateGraph, Button3});
}

void TForm2::BuildNotesPage() {
    mmTODO = Place(new NotesField(TabSheet3), "mmTODO", 3, 70, 730, 411);
    mmTODO->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmTODO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmTODO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on instead of being typed.
    mmTODO->setTabChangesFocus(true);
    mmTODO->installEventFilter(new PlainLineBreaks(mmTODO));
    SetAnchors(mmTODO, Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom);
    // One empty line until a notes file is loaded.
    SetNotesText(QString::fromLatin1(kInitialNotes));

    // Lies over the lower right corner of the notes field.
    Button2 = MakeButton(TabSheet3, "Button2", QStringLiteral("&Volver"), 624, 432, 87, 25);
    SetAnchors(Button2, Anchor::Right | Anchor::Bottom);
    Button2->raise();

    ChainFocus({mmTODO, Button2});
}

void TForm2::BuildTray() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));

    miUltimo = PopupMenu1->addAction(QStringLiteral("Sin datos..."));
    miUltimo->setObjectName(QStringLiteral("miUltimo"));
    N2 = PopupMenu1->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Grabargrfico1 = PopupMenu1->addAction(ActionGrabarGrafico->text());
    Grabargrfico1->setObjectName(QStringLiteral("Grabargrfico1"));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Restaurar1 = PopupMenu1->addAction(ActionRestaurar->text());
    Restaurar1->setObjectName(QStringLiteral("Restaurar1"));
    Close1 = PopupMenu1->addAction(QStringLiteral("&Close"));
    Close1->setObjectName(QStringLiteral("Close1"));

    TrayIcon1 = new TTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->SetIcon(windowIcon());
    TrayIcon1->SetHint(QStringLiteral("Kestova"));
    TrayIcon1->SetPopupMenu(PopupMenu1);
}
