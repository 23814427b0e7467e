#include "Formprinter.h"

#include "Shape.h"
#include "Stringgrid.h"
#include "Tprintpreviewform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);

struct Place {
    int x0;
    int y0;
    int w;
    int h;
};

QColor textColour(const QWidget* w) {
    return w->palette().color(w->foregroundRole());
}

// The lines of a text as a box of the given width shows them: every
// paragraph, broken where the box wraps it.
QStringList shownLines(const QString& text, const QFont& font, int width, bool wrap) {
    QStringList lines;
    const QStringList paragraphs = text.split('\n');
    for (const QString& paragraph : paragraphs) {
        if (!wrap || paragraph.isEmpty() || width <= 0) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

// Memo layout: line by line; a line below the bottom limit ends the page
// and the next line starts a new one at 50 + line height.
void printLines(TPrintPreviewForm* preview, const QStringList& lines, int x0, int y0,
                int lineHeight) {
    PageSurface& s = preview->surface();
    const int bottom = static_cast<int>(s.pageHeightPixels() - 80);
    int start = 0;
    int top = y0;
    for (int i = 0; i < lines.size(); ++i) {
        const int y = top + (i - start) * lineHeight;
        s.textOut(x0, y, lines[i]);
        if (y > bottom && i != lines.size() - 1) {
            s.newPage();
            start = i;
            top = 50;
        }
    }
}

void printMemo(TPrintPreviewForm* preview, QAbstractScrollArea* memo, const QString& text,
               bool wrap, double margin, int extra, const Place& p) {
    preview->surface().setFont(memo->font());
    const int width = memo->contentsRect().width() - static_cast<int>(2 * margin);
    printLines(preview, shownLines(text, memo->font(), width, wrap), p.x0, p.y0,
               CharHeight(memo->font()) + extra);
}

void silverRectangle(PageSurface& s, const Place& p) {
    const QPen keep = s.pen();
    s.setPen(QPen(Silver));
    s.rectangle(p.x0, p.y0, p.x0 + p.w, p.y0 + p.h);
    s.setPen(keep);
}

void printLabel(TPrintPreviewForm* preview, QLabel* label, const Place& p) {
    PageSurface& s = preview->surface();
    const QPixmap picture = label->pixmap();
    if (!picture.isNull()) {
        double scale = 1;
        if (label->hasScaledContents())
            scale = std::min(double(p.w) / picture.width(), double(p.h) / picture.height());
        s.drawPicture(p.x0, p.y0, picture.toImage(), scale);
        return;
    }
    if (label->text().isEmpty() || textColour(label) == QColor(128, 128, 128))
        return;
    s.setFont(label->font());
    if (label->alignment() & Qt::AlignRight)
        s.textOutRight(p.x0 + p.w, p.y0, label->text());
    else if (label->alignment() & Qt::AlignHCenter)
        s.textOutCenter(p.x0 + p.w / 2, p.y0, label->text());
    else
        s.textOut(p.x0, p.y0, label->text());
}

void printLineEdit(TPrintPreviewForm* preview, QLineEdit* edit, const Place& p) {
    PageSurface& s = preview->surface();
    s.setFont(edit->font());
    // Masked and password edits print what they display.
    if (!edit->inputMask().isEmpty() || edit->echoMode() != QLineEdit::Normal)
        s.textOut(p.x0, p.y0, edit->displayText());
    else if (edit->alignment() & Qt::AlignRight)
        s.textOutRight(p.x0 + p.w, p.y0, edit->text());
    else
        s.textOut(p.x0, p.y0, edit->text());
}

void printTick(PageSurface& s, QPoint a, QPoint b, QPoint c) {
    s.line(a.x(), a.y(), b.x(), b.y());
    s.line(b.x(), b.y(), c.x(), c.y());
}

void printCheckBox(TPrintPreviewForm* preview, QCheckBox* box, const Place& p) {
    PageSurface& s = preview->surface();
    s.setFont(box->font());
    s.textOut(p.x0 + 20, p.y0, box->text());
    s.setPen(QPen(Qt::black));
    s.rectangle(p.x0 - 10, p.y0, p.x0 + 10, p.y0 + 20);
    if (box->isChecked())
        printTick(s, {p.x0 - 7, p.y0 + 7}, {p.x0 - 3, p.y0 + 17}, {p.x0 + 7, p.y0 + 3});
}

void printRadioButton(TPrintPreviewForm* preview, QRadioButton* button, const Place& p) {
    PageSurface& s = preview->surface();
    s.setFont(button->font());
    s.textOut(p.x0 + 23, p.y0, button->text());
    s.ellipse(p.x0 + 3, p.y0 + 3, p.x0 + 17, p.y0 + 17);
    if (button->isChecked()) {
        const QBrush keepBrush = s.brush();
        const QPen keepPen = s.pen();
        s.setBrush(QBrush(Qt::black));
        s.setPen(QPen(Qt::black));
        s.ellipse(p.x0 + 7, p.y0 + 7, p.x0 + 13, p.y0 + 13);
        s.setBrush(keepBrush);
        s.setPen(keepPen);
    }
}

void printDate(TPrintPreviewForm* preview, QDateTimeEdit* picker, const Place& p) {
    PageSurface& s = preview->surface();
    s.setFont(picker->font());
    // The date as the picker shows it, in the program's short date format.
    s.textOut(p.x0, p.y0, picker->text());
}

void printContainer(TPrintPreviewForm* preview, QWidget* container, const QString& caption,
                    const Place& p) {
    if (!caption.isEmpty())
        preview->surface().textOut(p.x0 + 20, p.y0 - 7, " " + caption + " ");
    PrintFormControls(preview, container, p.x0, p.y0);
}

void printCheckList(TPrintPreviewForm* preview, QListWidget* list, const Place& p) {
    PageSurface& s = preview->surface();
    silverRectangle(s, p);
    s.setFont(list->font());
    // A check list shows its items in one column unless it asks for more.
    const int columns = std::max(1, list->property("columns").toInt());
    const int columnWidth = p.w / columns;
    const int step = CharHeight(list->font()) + 2;
    const int perColumn = list->count() / columns + 1;
    int h = 0;
    for (int j = 0; j < columns; ++j) {
        for (int m = 1; h < perColumn * (j + 1) && h < list->count(); ++h, m += step) {
            const int x = p.x0 + columnWidth * j;
            const QListWidgetItem* item = list->item(h);
            s.textOut(x + 30, p.y0 + m, item->text());
            s.setPen(QPen(Qt::black));
            s.rectangle(x + 5, p.y0 + m, x + 20, p.y0 + m + 15);
            if (item->checkState() == Qt::Checked)
                printTick(s, {x + 6, p.y0 + m + 5}, {x + 10, p.y0 + m + 15},
                          {x + 16, p.y0 + m + 1});
        }
    }
}

void printShape(TPrintPreviewForm* preview, Shape* shape, const Place& p) {
    PageSurface& s = preview->surface();
    const QPen keepPen = s.pen();
    const QBrush keepBrush = s.brush();
    s.setPen(shape->pen);
    s.setBrush(shape->brush);
    switch (shape->kind) {
    case Shape::Rectangle:
    case Shape::Square:
    case Shape::RoundSquare:
        if (p.h == 1)
            s.line(p.x0, p.y0, p.x0 + p.w, p.y0);
        else
            s.rectangle(p.x0, p.y0, p.x0 + p.w, p.y0 + p.h);
        break;
    case Shape::RoundRect:
        s.roundRect(p.x0, p.y0, p.x0 + p.w, p.y0 + p.h, 10, 10);
        break;
    case Shape::Ellipse:
    case Shape::Circle:
        s.ellipse(p.x0, p.y0, p.x0 + p.w, p.y0 + p.h);
        break;
    }
    s.setPen(keepPen);
    s.setBrush(keepBrush);
}

// A radio group is a group box whose radio buttons are held together by a
// button group; like a button, it prints nothing.
bool isRadioGroup(const QGroupBox* box) {
    const auto buttons = box->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const QRadioButton* b) { return b->group() != nullptr; });
}

// A panel is a plain frame or widget used as a container; its caption is
// its "caption" property.
bool isPanel(const QWidget* w) {
    const QByteArray name = w->metaObject()->className();
    return name == "QFrame" || name == "QWidget";
}

void printPanel(TPrintPreviewForm* preview, QWidget* panel, const Place& p) {
    const auto* frame = qobject_cast<QFrame*>(panel);
    if (frame && frame->frameShape() != QFrame::NoFrame)
        silverRectangle(preview->surface(), p);
    printContainer(preview, panel, panel->property("caption").toString(), p);
}

} // namespace

void PrintFormControls(TPrintPreviewForm* preview, QWidget* container, int left, int top) {
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow())
            PrintControl(preview, w, left, top);
    }
}

void PrintControl(TPrintPreviewForm* preview, QWidget* control, int left, int top) {
    if (!preview || !control || control->isHidden())
        return;
    const Place p{left + control->x(), top + control->y(), control->width(), control->height()};
    if (auto* shape = qobject_cast<Shape*>(control))
        printShape(preview, shape, p);
    else if (auto* label = qobject_cast<QLabel*>(control))
        printLabel(preview, label, p);
    else if (auto* grid = qobject_cast<StringGrid*>(control)) {
        preview->surface().setFont(grid->font());
        preview->PrintGrid(p.x0, p.y0, grid, preview->lastTextColumn());
    } else if (auto* edit = qobject_cast<QLineEdit*>(control))
        printLineEdit(preview, edit, p);
    else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        preview->surface().setFont(combo->font());
        preview->surface().textOut(p.x0, p.y0, combo->currentText());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        printMemo(preview, memo, memo->toPlainText(),
                  memo->lineWrapMode() != QPlainTextEdit::NoWrap,
                  memo->document()->documentMargin(), 3, p);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        printMemo(preview, rich, rich->toPlainText(), rich->lineWrapMode() != QTextEdit::NoWrap,
                  rich->document()->documentMargin(), 0, p);
    else if (auto* check = qobject_cast<QCheckBox*>(control))
        printCheckBox(preview, check, p);
    else if (auto* radio = qobject_cast<QRadioButton*>(control))
        printRadioButton(preview, radio, p);
    else if (auto* picker = qobject_cast<QDateTimeEdit*>(control))
        printDate(preview, picker, p);
    else if (auto* list = qobject_cast<QListWidget*>(control))
        printCheckList(preview, list, p);
    else if (auto* group = qobject_cast<QGroupBox*>(control); group && !isRadioGroup(group)) {
        silverRectangle(preview->surface(), p);
        printContainer(preview, group, group->title(), p);
    } else if (isPanel(control))
        printPanel(preview, control, p);
}
