/*
 * Operates the table dialog while it is modal, through its buttons, keys and fields, and compares
 * the text it hands back. The modal tests go through runTable, which queues an action before the
 * blocking showModal call and returns that call's result. Tests of the layout alone call the
 * static buildTable with columns, rows and whether to use spaces, so they need no window. One
 * dialog may be run several times within a test, and there the order of the runs matters.
 */
#include "dialogs/TableWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs the dialog modally and does `act` once it is up, as the author would.
QString runTable(TableWindow& dialog, std::function<void()> act) {
    // The timer has to be set before showModal blocks; with a delay of 0 its lambda waits for the
    // first turn of an event loop. The act is captured by value, while the dialog, held by
    // reference, is also the timer's context and so must be alive for the lambda to run.
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        if (dialog.isVisible())
            act();
        else
            dialog.reject();
    });
    return dialog.showModal();
}

TEST(TableBuilder, TheFirstTableHasFourRowsOfThreeCells) {
    TableWindow dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Build Table"));
    EXPECT_EQ(dialog.columnsField()->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.rowsField()->text(), QStringLiteral("4"));
    EXPECT_FALSE(dialog.useSpacesBox()->isChecked());

    const QString table = runTable(dialog, [&] { dialog.insertButton()->click(); });
    EXPECT_EQ(table, QStringLiteral("\n<table>\n"
                                    "Row Numero 1\tColumn 2\tColumn 3\n"
                                    "Row Numero 2\tColumn 2\tColumn 3\n"
                                    "Row Numero 3\tColumn 2\tColumn 3\n"
                                    "Row Numero 4\tColumn 2\tColumn 3\n"
                                    "</table>\n"));
    EXPECT_EQ(dialog.tableText(), table);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(TableBuilder, EdgeSizes) {
    // With no rows only the markers remain, yet with no columns each row still leaves its line
    // break, so 0 x 2 gives two blank lines.
    const struct {
        int columns;
        int rows;
        const char* table;
    } cases[] = {
        {1, 2, "\n<table>\nRow Numero 1\nRow Numero 2\n</table>\n"},
        {3, 0, "\n<table>\n</table>\n"},
        {0, 2, "\n<table>\n\n\n</table>\n"},
        {2, 1, "\n<table>\nRow Numero 1\tColumn 2\n</table>\n"},
    };
    for (const auto& [columns, rows, table] : cases)
        EXPECT_EQ(TableWindow::buildTable(columns, rows, false), QString::fromLatin1(table))
            << columns << " x " << rows;
    const QString big = TableWindow::buildTable(99, 99, false);
    EXPECT_EQ(big.count(u'\n'), 102); // before and after the markers, and one per row
    EXPECT_TRUE(big.contains(QStringLiteral("Row Numero 99\tColumn 2")));
    EXPECT_TRUE(big.contains(QStringLiteral("Column 98\tColumn 99\n</table>")));
}

TEST(TableBuilder, SpacedTablesHoldNoTabAndLineUp) {
    // Ten rows are the fewest whose first cells differ in width: "Row Numero 1" has 12 characters
    // and "Row Numero 10" has 13. The second cell is therefore due at index 16, after 4 spaces in
    // rows 1 to 9 and 3 in row 10.
    const QString table = TableWindow::buildTable(3, 10, true);
    EXPECT_FALSE(table.contains(u'\t'));
    const QStringList lines = table.split(u'\n');
    // Every row's second cell starts in the same column: the widest first cell plus 3.
    const qsizetype secondColumn = QStringLiteral("Row Numero 10").size() + 3;
    int rows = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("Row Numero")))
            continue;
        // Counted because the loop skips other lines, and would pass without checking anything if
        // no row matched.
        ++rows;
        EXPECT_EQ(line.indexOf(QStringLiteral("Column 2")), secondColumn) << line.toStdString();
    }
    EXPECT_EQ(rows, 10);
}

TEST(TableBuilder, FieldsTakeTwoDigitsOnlyAndEmptyCountsAsZero) {
    TableWindow dialog;
    dialog.columnsField()->clear();
    // Sent as key events because setText bypasses a line edit's validator. The letter, the dash
    // and the space are refused, 1 and 2 fill the field, and the 5 is one digit too many.
    QTest::keyClicks(dialog.columnsField(), QStringLiteral("a1-2 5"));
    EXPECT_EQ(dialog.columnsField()->text(), QStringLiteral("12"));
    dialog.rowsField()->clear();
    const QString table = runTable(dialog, [&] { dialog.insertButton()->click(); });
    EXPECT_EQ(table, QStringLiteral("\n<table>\n</table>\n"));
}

TEST(TableBuilder, CancelEscapeAndTheCloseBoxGiveNothing) {
    TableWindow dialog;
    EXPECT_TRUE(runTable(dialog, [&] { dialog.cancelButton()->click(); }).isEmpty());
    EXPECT_TRUE(runTable(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }).isEmpty());
    EXPECT_TRUE(runTable(dialog, [&] { dialog.close(); }).isEmpty());
    EXPECT_TRUE(dialog.tableText().isEmpty());
    // Return presses Insert.
    EXPECT_FALSE(runTable(dialog, [&] { QTest::keyClick(dialog.rowsField(), Qt::Key_Return); }).isEmpty());
    // A Cancel after an Insert empties the result again.
    EXPECT_TRUE(runTable(dialog, [&] { dialog.cancelButton()->click(); }).isEmpty());
    EXPECT_TRUE(dialog.tableText().isEmpty());
}

TEST(TableBuilder, TheDialogKeepsWhatTheAuthorLastEntered) {
    TableWindow* dialog = TableWindow::instance();
    EXPECT_EQ(TableWindow::instance(), dialog);
    const QString table = runTable(*dialog, [&] {
        dialog->columnsField()->setText(QStringLiteral("2"));
        dialog->rowsField()->setText(QStringLiteral("5"));
        dialog->useSpacesBox()->setChecked(true);
        dialog->insertButton()->click();
    });
    // Expecting buildTable's own output ties the two fields and the box to its arguments, in the
    // order columns, rows, spaces.
    EXPECT_EQ(table, TableWindow::buildTable(2, 5, true));
    EXPECT_EQ(TableWindow::instance(), dialog);
    EXPECT_EQ(dialog->columnsField()->text(), QStringLiteral("2"));
    EXPECT_EQ(dialog->rowsField()->text(), QStringLiteral("5"));
    EXPECT_TRUE(dialog->useSpacesBox()->isChecked());
}

} // namespace
