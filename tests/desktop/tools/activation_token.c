// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Asks the compositor for an xdg-activation token, as a launcher does for the
// program it starts, and prints it. The desktop suite hands it to a second
// start in XDG_ACTIVATION_TOKEN. Built by the suite with wayland-scanner's
// code for xdg-activation-v1.
//   activation_token [app id]

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

static struct xdg_activation_v1* activation;
static char* token;

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
    (void)data;
    (void)version;
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        activation = wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {Global, GlobalRemove};

static void Done(void* data, struct xdg_activation_token_v1* request, const char* value) {
    (void)data;
    (void)request;
    token = strdup(value);
}

static const struct xdg_activation_token_v1_listener tokenListener = {Done};

int main(int argc, char** argv) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) return 2;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!activation) return 3;
    struct xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
    xdg_activation_token_v1_add_listener(request, &tokenListener, NULL);
    if (argc > 1) xdg_activation_token_v1_set_app_id(request, argv[1]);
    xdg_activation_token_v1_commit(request);
    while (!token && wl_display_dispatch(display) != -1) {
    }
    if (!token) return 4;
    puts(token);
    wl_display_disconnect(display);
    return 0;
}
