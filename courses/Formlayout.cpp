#include "Formlayout.h"

#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include <limits>

QLabel* PlaceLabel(QWidget* parent, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(left, top, width, BoxHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* PlaceEdit(QWidget* parent, const QString& name, int left, int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(left, top, width, BoxHeight);
    // Whatever is typed is kept whole; a line edit would cut it at 32767
    // characters without a word.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

QLineEdit* PlaceReadOnlyBox(QWidget* parent, const QString& name, int left, int top, int width) {
    QLineEdit* box = PlaceEdit(parent, name, left, top, width);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

namespace {

// Refuses an edit that would leave the box longer than the limit. A line
// edit validates typing only, never a text the program sets.
class TypedLengthValidator : public QValidator {
public:
    TypedLengthValidator(int limit, QObject* parent) : QValidator(parent), limit_(limit) {}
    State validate(QString& input, int&) const override {
        return input.size() <= limit_ ? Acceptable : Invalid;
    }

private:
    int limit_;
};

} // namespace

void LimitTypedLength(QLineEdit* box, int characters) {
    box->setValidator(new TypedLengthValidator(characters, box));
}

QLabel* MakeHeading(QWidget* window, const QString& text) {
    auto* heading = new QLabel(text, window);
    heading->setObjectName("heading");
    heading->setGeometry(0, 12, window->width(), 48);
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    f.setPixelSize(32);
    f.setBold(true);
    f.setUnderline(true);
    heading->setFont(f);
    return heading;
}
