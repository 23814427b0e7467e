// The record a list window in choosing mode was closed on: the object
// identifier in column 0 of the top selected row of its grid.
#pragma once

#include "Records.h"
#include "Stringgrid.h"

template <typename T> Reference<T> ChosenReference(const StringGrid* grid) {
    const int row = grid->selectionTop();
    if (row < grid->fixedRows())
        return Reference<T>();
    return Reference<T>(grid->cell(0, row).toLongLong());
}
