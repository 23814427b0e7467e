// Printing a record window as it looks: each kind of control drawn at its
// place plus the offset, memos across pages, containers with their
// children, and the kinds that print nothing.
#include "Formprinter.h"
#include "Outputfixtures.h"
#include "Shape.h"
#include "Stringgrid.h"
#include "Tprintpreviewform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QtTest>

namespace {

template <typename W> W* place(QWidget* parent, int x, int y, int w, int h) {
    auto* widget = new W(parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

QFont pixelFont(int pixels) {
    QFont f("AR PL UMing TW");
    f.setPixelSize(pixels);
    return f;
}

} // namespace

class TstFormPrinter : public QObject {
    Q_OBJECT
private slots:
    void labelsByAlignmentAndTheOnesLeftOut();
    void editsCombosAndDates();
    void memoContinuesOnANewPage();
    void memoPrintsWrappedLinesAsShown();
    void checkBoxAndRadioButton();
    void panelsAndGroupBoxes();
    void unlistedKindsPrintNothing();
    void imagesFitTheirBox();
    void gridsCheckListsAndShapes();
};

void TstFormPrinter::labelsByAlignmentAndTheOnesLeftOut() {
    QWidget form;
    auto* left = place<QLabel>(&form, 10, 20, 80, 20);
    left->setText("姓名:");
    auto* right = place<QLabel>(&form, 10, 50, 80, 20);
    right->setText("電話:");
    right->setAlignment(Qt::AlignRight);
    auto* centre = place<QLabel>(&form, 10, 80, 81, 20);
    centre->setText("中");
    centre->setAlignment(Qt::AlignHCenter);
    auto* gray = place<QLabel>(&form, 10, 110, 80, 20);
    gray->setText("灰色");
    QPalette pal = gray->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 128, 128));
    gray->setPalette(pal);
    place<QLabel>(&form, 10, 140, 80, 20); // empty
    auto* hidden = place<QLabel>(&form, 10, 170, 80, 20);
    hidden->setText("隱藏");
    hidden->hide();

    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 100);
    const PageSurface& s = preview.surface();
    QCOMPARE(s.texts(1), QStringList({"姓名:", "電話:", "中"}));
    const auto items = s.items(1);
    QCOMPARE(items[0].p1, QPoint(110, 120));
    QCOMPARE(items[0].align, Qt::AlignLeft);
    QCOMPARE(items[1].p1, QPoint(190, 150));
    QCOMPARE(items[1].align, Qt::AlignRight);
    QCOMPARE(items[2].p1, QPoint(110 + 40, 180));
    QCOMPARE(items[2].align, Qt::AlignHCenter);
    QCOMPARE(items[0].font, left->font());
}

void TstFormPrinter::editsCombosAndDates() {
    QWidget form;
    auto* name = place<QLineEdit>(&form, 10, 10, 120, 24);
    name->setText("陳大文");
    auto* fee = place<QLineEdit>(&form, 10, 40, 120, 24);
    fee->setText("350");
    fee->setAlignment(Qt::AlignRight);
    auto* tel = place<QLineEdit>(&form, 10, 70, 120, 24);
    tel->setInputMask("9999-9999;_");
    tel->setText("2345");
    auto* combo = place<QComboBox>(&form, 10, 100, 120, 24);
    combo->addItems({"數學", "英文"});
    combo->setCurrentIndex(1);
    auto* date = place<QDateEdit>(&form, 10, 130, 120, 24);
    date->setDate(QDate(2026, 3, 9));

    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 50);
    const auto items = preview.surface().items(1);
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[0].text, QString("陳大文"));
    QCOMPARE(items[0].p1, QPoint(110, 60));
    QCOMPARE(items[1].text, QString("350"));
    QCOMPARE(items[1].p1, QPoint(230, 90));
    QCOMPARE(items[1].align, Qt::AlignRight);
    QCOMPARE(items[2].text, QString("2345-____"));
    QCOMPARE(items[3].text, QString("英文"));
    QCOMPARE(items[4].text, QLocale::system().toString(QDate(2026, 3, 9), QLocale::ShortFormat));
    QCOMPARE(items[4].p1, QPoint(110, 180));
}

void TstFormPrinter::memoContinuesOnANewPage() {
    QWidget form;
    auto* memo = place<QPlainTextEdit>(&form, 10, 300, 300, 100);
    memo->setFont(pixelFont(20));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << "第" + QString::number(i) + "行";
    memo->setPlainText(lines.join('\n'));
    auto* after = place<QLabel>(&form, 10, 420, 80, 20);
    after->setText("備註後");

    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 100);
    const PageSurface& s = preview.surface();
    QCOMPARE(s.pageCount(), 2);
    const int bottom = int(s.pageHeightPixels() - 80);
    const auto page1 = s.items(1);
    for (int i = 0; i < page1.size(); ++i)
        QCOMPARE(page1[i].p1, QPoint(110, 400 + 23 * i));
    // The line that crossed the limit stays at the foot of page 1.
    QVERIFY(page1.last().p1.y() > bottom);
    QVERIFY(page1[page1.size() - 2].p1.y() <= bottom);
    const auto page2 = s.items(2);
    QCOMPARE(page2[0].text, lines[page1.size()]);
    QCOMPARE(page2[0].p1, QPoint(110, 50 + 23));
    QCOMPARE(page2[1].p1.y(), 50 + 46);
    // The label after the memo lands on the page the memo ended on.
    QCOMPARE(page2.last().text, QString("備註後"));
    QCOMPARE(page2.last().p1, QPoint(110, 520));
    QCOMPARE(s.texts(1).size() + s.texts(2).size(), 61);
}

void TstFormPrinter::memoPrintsWrappedLinesAsShown() {
    QWidget form;
    auto* memo = place<QPlainTextEdit>(&form, 0, 0, 160, 200);
    memo->setFont(pixelFont(16));
    const QString longLine = QString("一二三四五六七八九十").repeated(3);
    memo->setPlainText(longLine + "\n短");
    TPrintPreviewForm preview(nullptr);
    PrintControl(&preview, memo, 0, 0);
    const QStringList printed = preview.surface().texts(1);
    QVERIFY2(printed.size() >= 4, qPrintable(printed.join('|')));
    QCOMPARE(printed.last(), QString("短"));
    QCOMPARE(printed.mid(0, printed.size() - 1).join(""), longLine);
    const auto items = preview.surface().items(1);
    QCOMPARE(items[1].p1.y() - items[0].p1.y(), 19);
}

void TstFormPrinter::checkBoxAndRadioButton() {
    QWidget form;
    auto* paid = place<QCheckBox>(&form, 30, 40, 100, 20);
    paid->setText("已付");
    paid->setChecked(true);
    auto* unpaid = place<QCheckBox>(&form, 30, 80, 100, 20);
    unpaid->setText("未付");
    auto* male = place<QRadioButton>(&form, 200, 40, 100, 20);
    male->setText("男");
    male->setChecked(true);

    TPrintPreviewForm preview(nullptr);
    preview.surface().setBrush(QBrush(Qt::yellow));
    PrintFormControls(&preview, &form, 100, 100);
    const PageSurface& s = preview.surface();
    QCOMPARE(TextItems(s, 1, "已付")[0].p1, QPoint(150, 140));
    const auto boxes = ItemsOfKind(s, 1, PageItem::Rectangle);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].rect, QRect(QPoint(120, 140), QPoint(140, 160)));
    QCOMPARE(boxes[0].pen.color(), QColor(Qt::black));
    const auto ticks = ItemsOfKind(s, 1, PageItem::Line);
    QCOMPARE(ticks.size(), 2); // only the checked box has a tick
    QCOMPARE(ticks[0].p1, QPoint(123, 147));
    QCOMPARE(ticks[0].p2, QPoint(127, 157));
    QCOMPARE(ticks[1].p2, QPoint(137, 143));

    QCOMPARE(TextItems(s, 1, "男")[0].p1, QPoint(323, 140));
    const auto circles = ItemsOfKind(s, 1, PageItem::Ellipse);
    QCOMPARE(circles.size(), 2);
    QCOMPARE(circles[0].rect, QRect(QPoint(303, 143), QPoint(317, 157)));
    QCOMPARE(circles[1].rect, QRect(QPoint(307, 147), QPoint(313, 153)));
    QCOMPARE(circles[1].brush.color(), QColor(Qt::black));
    QCOMPARE(s.brush().color(), QColor(Qt::yellow));
}

void TstFormPrinter::panelsAndGroupBoxes() {
    QWidget form;
    auto* hidden = place<QFrame>(&form, 10, 10, 200, 100);
    hidden->setFrameShape(QFrame::Panel);
    hidden->setProperty("caption", "出席");
    place<QLabel>(hidden, 5, 5, 50, 20)->setText("看不見");
    hidden->hide();
    auto* plain = place<QFrame>(&form, 10, 150, 200, 100);
    plain->setProperty("caption", "缺席");
    place<QLabel>(plain, 5, 30, 50, 20)->setText("陳大文");
    auto* bevel = place<QFrame>(&form, 10, 300, 200, 100);
    bevel->setFrameShape(QFrame::StyledPanel);
    auto* group = place<QGroupBox>(&form, 300, 10, 200, 100);
    group->setTitle("聯絡");
    place<QLineEdit>(group, 10, 30, 100, 24)->setText("2345 6789");

    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 100);
    const PageSurface& s = preview.surface();
    QCOMPARE(s.texts(1), QStringList({" 缺席 ", "陳大文", " 聯絡 ", "2345 6789"}));
    QCOMPARE(TextItems(s, 1, " 缺席 ")[0].p1, QPoint(130, 243));
    QCOMPARE(TextItems(s, 1, "陳大文")[0].p1, QPoint(115, 280));
    QCOMPARE(TextItems(s, 1, "2345 6789")[0].p1, QPoint(410, 140));
    const auto frames = ItemsOfKind(s, 1, PageItem::Rectangle);
    QCOMPARE(frames.size(), 2); // the bevelled panel and the group box
    QCOMPARE(frames[0].rect, QRect(QPoint(110, 400), QPoint(310, 500)));
    QCOMPARE(frames[0].pen.color(), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(frames[1].rect, QRect(QPoint(400, 110), QPoint(600, 210)));
    QCOMPARE(s.pen().color(), QColor(Qt::black)); // pen put back
}

void TstFormPrinter::unlistedKindsPrintNothing() {
    QWidget form;
    place<QPushButton>(&form, 10, 10, 80, 30)->setText("列印");
    place<QSpinBox>(&form, 10, 50, 80, 24)->setValue(5);
    auto* scroll = place<QScrollArea>(&form, 10, 90, 100, 100);
    place<QLabel>(scroll, 0, 0, 50, 20)->setText("內");
    // A radio group: a group box whose radio buttons share a button group.
    auto* status = place<QGroupBox>(&form, 200, 10, 150, 100);
    status->setTitle("登記狀況");
    QButtonGroup buttons;
    for (int i = 0; i < 2; ++i)
        buttons.addButton(place<QRadioButton>(status, 10, 20 + 30 * i, 100, 24), i);
    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 100);
    QVERIFY(preview.surface().items(1).isEmpty());
}

void TstFormPrinter::imagesFitTheirBox() {
    QPixmap picture(50, 40);
    picture.fill(Qt::red);
    struct Case {
        QSize box;
        bool scaled;
        double scale;
    };
    const Case cases[] = {{{100, 40}, true, 1.0}, {{100, 100}, true, 2.0}, {{30, 30}, false, 1.0}};
    for (const Case& c : cases) {
        QWidget form;
        auto* image = place<QLabel>(&form, 5, 5, c.box.width(), c.box.height());
        image->setPixmap(picture);
        image->setScaledContents(c.scaled);
        TPrintPreviewForm preview(nullptr);
        PrintFormControls(&preview, &form, 100, 100);
        const auto pictures = ItemsOfKind(preview.surface(), 1, PageItem::Picture);
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures[0].p1, QPoint(105, 105));
        QCOMPARE(pictures[0].scale, c.scale);
    }
}

void TstFormPrinter::gridsCheckListsAndShapes() {
    QWidget form;
    StringGrid* grid = MakeGrid(2, {1, 80});
    grid->setParent(&form);
    grid->setGeometry(10, 200, 200, 100);
    auto* list = place<QListWidget>(&form, 300, 10, 200, 100);
    list->setFont(pixelFont(16));
    for (const char* name : {"星期一", "星期二"}) {
        auto* item = new QListWidgetItem(QString::fromUtf8(name), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    list->item(1)->setCheckState(Qt::Checked);
    auto* rule = place<Shape>(&form, 10, 400, 300, 1);
    rule->pen = QPen(Qt::blue);
    auto* ring = place<Shape>(&form, 400, 400, 50, 50);
    ring->kind = Shape::Circle;

    TPrintPreviewForm preview(nullptr);
    PrintFormControls(&preview, &form, 100, 50);
    const PageSurface& s = preview.surface();
    QCOMPARE(preview.currentGrid(), grid);
    QCOMPARE(TextItems(s, 1, "h1")[0].rect.topLeft(), QPoint(110, 250));
    QCOMPARE(TextItems(s, 1, "星期一")[0].p1, QPoint(430, 61));
    QCOMPARE(TextItems(s, 1, "星期二")[0].p1, QPoint(430, 61 + 18));
    const auto lines = ItemsOfKind(s, 1, PageItem::Line);
    QCOMPARE(lines.size(), 3); // the tick of the second item and the rule
    QCOMPARE(lines[0].p1, QPoint(406, 60 + 19 + 5));
    QCOMPARE(lines[2].p1, QPoint(110, 450));
    QCOMPARE(lines[2].p2, QPoint(410, 450));
    QCOMPARE(lines[2].pen.color(), QColor(Qt::blue));
    const auto circles = ItemsOfKind(s, 1, PageItem::Ellipse);
    QCOMPARE(circles.size(), 1);
    QCOMPARE(circles[0].rect, QRect(QPoint(500, 450), QPoint(550, 500)));
    QCOMPARE(s.pen().color(), QColor(Qt::black));
}

QTEST_MAIN(TstFormPrinter)
#include "Tst_formprinter.moc"
