// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's making, in its order: the files' folder, the probe cycle,
// the components (form2_layout.cpp), the handlers bound to their events
// (form2_wiring.cpp), then the creation handler (form2_lifecycle.cpp). Each
// of those files is reached from here alone, so none of them calls back into
// another's making.

#include "ui/form2.h"
#include "core/cycle/probe_cycle.h"
#include "core/io/folder_place.h"
#include "ui/error_box.h"

#include <QFileInfo>
#include <QLocale>
#include <utility>

TForm2::TForm2(Environment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      separators_(kestova::SeparatorsOf(QLocale::system())),
      cycle_(MakeProbeCycle()) {
    executableFolder_ = QFileInfo(environment_.ExecutablePath).absolutePath();
    folder_ = environment_.FilesFolder;
    if (folder_ < 0) {
        // A folder that cannot be opened now is tried by its path at every
        // file operation, as a missing one must be made by then.
        ownFolder_.Reset(kestova::OpenHeldFolder(executableFolder_));
        folder_ = ownFolder_.Get();
    }
    // Every error box from here on belongs to this window.
    kestova::SetErrorBoxOwner(this);
    BuildWindow();
    ConnectHandlers();
    // An error of the creation handler is shown and the creation goes on.
    kestova::Guarded([this] { FormCreate(this); });
}

// The cycle goes first: its probe's end waits for the worker, and no answer
// reaches the window's parts after it.
TForm2::~TForm2() = default;
