/*
 * Asks for the size of a table and returns its text, ready to insert. showModal empties the shared
 * result, runs the dialog and returns whatever is in the result afterwards: insert fills it
 * through buildTable before accepting, while a rejection clears it. An empty string therefore
 * means that the author cancelled. The one dialog is reused, so its fields keep their last
 * entries.
 */
#include "dialogs/TableWindow.h"

#include "app/vorlLibrary.h"
#include "platform/DefaultButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Limits the entry to 0 to 99; the pattern also accepts an empty field, so the author can clear it
// while typing.
QLineEdit* numberField(const QString& text, QWidget* parent) {
    auto* field = new QLineEdit(text, parent);
    field->setMaxLength(2);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), field));
    field->setFixedWidth(80);
    field->setAlignment(Qt::AlignRight);
    return field;
}

} // namespace

TableWindow::TableWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Build Table"));
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    setModal(true);

    Label1 = new QLabel(tr("Number of Columns:"), this);
    Label2 = new QLabel(tr("Number of Rows:"), this);
    tfColumns = numberField(QStringLiteral("3"), this);
    tfRows = numberField(QStringLiteral("4"), this);
    Label1->setBuddy(tfColumns);
    Label2->setBuddy(tfRows);
    cbUseSpaces = new QCheckBox(tr("Use spaces instead of tabs"), this);
    pbInsert = new DefaultButton(tr("Insert"), this);
    pbCancel = new QPushButton(tr("Cancel"), this);
    pbInsert->setDefault(true);
    pbInsert->setAutoDefault(true);
    pbCancel->setAutoDefault(false);
    pbInsert->setMinimumWidth(80);
    pbCancel->setMinimumWidth(80);

    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(tfColumns, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(tfRows, 1, 1);
    fields->addWidget(cbUseSpaces, 2, 0, 1, 2);
    // Growing the dialog moves only the buttons: the fields keep their place beside the labels.
    fields->setColumnMinimumWidth(0, 150);
    fields->setHorizontalSpacing(33);
    fields->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pbCancel);
    buttons->addStretch();
    buttons->addWidget(pbInsert);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrder(tfColumns, tfRows);
    setTabOrder(tfRows, pbInsert);
    setTabOrder(pbInsert, pbCancel);
    setTabOrder(pbCancel, cbUseSpaces);
    // Opened from the keyboard, the dialog shows at once which control has the focus.
    showFocusFromTheStart(*this);
    resize(303, 160);

    connect(pbInsert, &QPushButton::clicked, this, &TableWindow::insert);
    connect(pbCancel, &QPushButton::clicked, this, &TableWindow::cancel);
    // Escape and the close box reject the dialog: both count as Cancel.
    connect(this, &QDialog::rejected, this, [this] { table.clear(); });
}

TableWindow* TableWindow::instance() {
    static QPointer<TableWindow> dialog;
    if (!dialog) {
        dialog = new TableWindow();
        // Gone before the application object, which a widget must not outlive.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, [] { delete dialog.data(); });
    }
    return dialog;
}

QString TableWindow::showModal() {
    table.clear();
    // The reused dialog would otherwise open with the focus where it was left, such as on Insert.
    tfColumns->setFocus();
    exec();
    return table;
}

// For 2 columns and 2 rows the lines are "<table>", "Row Numero 1", tab, "Column 2", then the same
// with "Row Numero 2", and "</table>". The row label takes the first column, so the column
// captions begin at 2. With 0 rows only the two tags remain; with 0 columns each row is an empty
// line.
QString TableWindow::buildTable(int columns, int rows, bool spaced) {
    const QString lineEnd = vorlLibrary::platformLineEnding();
    QString text = lineEnd + QStringLiteral("<table>");
    for (int i = 1; i <= rows; ++i) {
        text += lineEnd;
        for (int j = 1; j <= columns; ++j) {
            text += j == 1 ? QStringLiteral("Row Numero ") + QString::number(i)
                           : QStringLiteral("Column ") + QString::number(j);
            // Tabs stand between cells only, so a row of n columns has n - 1 of them.
            if (j < columns)
                text += u'\t';
        }
    }
    text += lineEnd + QStringLiteral("</table>") + lineEnd;
    // The conversion gets the finished text, tags and line ends included.
    return spaced ? vorlLibrary::tabbedTableToSpacedTable(text) : text;
}

void TableWindow::insert() {
    // The fields hold at most two digits; an empty one counts as 0.
    table = buildTable(tfColumns->text().toInt(), tfRows->text().toInt(), cbUseSpaces->isChecked());
    // Comes after the result is stored, because accepting ends the exec() in showModal, which then
    // returns it. Accepting does not emit rejected, so the result is not cleared.
    accept();
}

void TableWindow::cancel() {
    // Emits rejected, whose handler in the constructor clears the result.
    reject();
}
