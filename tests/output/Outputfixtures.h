// Small fixtures of the output tests: grids filled with known texts and
// readers of the page record and of files.
#pragma once

#include "Pagesurface.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QVector>

class StringGrid;

// A grid with a heading row and dataRows rows; cells "r<row>c<col>" except
// the heading ("h<col>"); widths per column.
StringGrid* MakeGrid(int dataRows, const QVector<int>& widths);
// The text items of a page whose text is exactly text.
QVector<PageItem> TextItems(const PageSurface& surface, int page, const QString& text);
// All items of a kind on a page.
QVector<PageItem> ItemsOfKind(const PageSurface& surface, int page, PageItem::Kind kind);
QByteArray FileBytes(const QString& fileName);
// The page count of a PDF file and the size of its first page in points.
int PdfPageCount(const QString& fileName);
QSizeF PdfPageSize(const QString& fileName);
