// Zuno: 3D packaging mock-ups.
// Copyright (C) 2026 Trelmark
// SPDX-License-Identifier: AGPL-3.0-or-later

#include "shell/Startup.h"

int main(int argc, char** argv)
{
    return ka::RunZuno(argc, argv);
}
