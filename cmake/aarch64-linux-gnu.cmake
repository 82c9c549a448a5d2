# SPDX-FileCopyrightText: 2026 The Kestova developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Cross build for 64-bit Arm on a Debian system with the arm64 architecture
# added (the libraries in /usr/lib/aarch64-linux-gnu) and Qt's amd64 tools.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "")
# moc and rcc run on the build machine.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# ctest (and the tests' discovery) start the test programs through qemu-user.
# Debian 12's qemu-user-static names it so; Debian 13's qemu-user names it
# qemu-aarch64, which the cross run passes in.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
endif()
