#include "Outputfixtures.h"

#include "Stringgrid.h"

#include <QFile>
#include <QRegularExpression>

StringGrid* MakeGrid(int dataRows, const QVector<int>& widths) {
    auto* grid = new StringGrid;
    grid->setColCount(widths.size());
    grid->setRowCount(dataRows + 1);
    grid->setColWidths(widths);
    for (int c = 0; c < widths.size(); ++c) {
        grid->setCell(c, 0, "h" + QString::number(c));
        for (int r = 1; r <= dataRows; ++r)
            grid->setCell(c, r, "r" + QString::number(r) + "c" + QString::number(c));
    }
    return grid;
}

QVector<PageItem> TextItems(const PageSurface& surface, int page, const QString& text) {
    QVector<PageItem> out;
    for (const PageItem& item : surface.items(page))
        if ((item.kind == PageItem::Text || item.kind == PageItem::TextBox) && item.text == text)
            out << item;
    return out;
}

QVector<PageItem> ItemsOfKind(const PageSurface& surface, int page, PageItem::Kind kind) {
    QVector<PageItem> out;
    for (const PageItem& item : surface.items(page))
        if (item.kind == kind)
            out << item;
    return out;
}

QByteArray FileBytes(const QString& fileName) {
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int PdfPageCount(const QString& fileName) {
    return int(
        QString::fromLatin1(FileBytes(fileName)).count(QRegularExpression("/Type /Page(?!s)")));
}

QSizeF PdfPageSize(const QString& fileName) {
    const auto m = QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])")
                       .match(QString::fromLatin1(FileBytes(fileName)));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}
