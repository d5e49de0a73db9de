#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Build Table": asks for the number of columns and rows (0 to 99 each) and builds a skeleton table in the
// magazine's notation ("<table>", one line per row with tab-separated placeholder cells, "</table>"),
// optionally aligned with blanks instead of tabs. Insert and Cancel hide the dialog without destroying it,
// so the next showing keeps the numbers and the check box as the author left them.
class TableWindow : public QDialog {
    Q_OBJECT
public:
    explicit TableWindow(QWidget* parent = nullptr);

    // The one dialog of the program, made on first use and kept until the program ends.
    static TableWindow* instance();

    // Shows the dialog modally and returns the table text after Insert, or the empty text after Cancel,
    // Escape or the close box. The caller keeps it as the application's result.
    QString showModal();

    // The text of the last Insert, or empty after a Cancel.
    QString tableText() const { return table; }

    // The table for the given size, with tab-separated cells, or aligned with blanks when `spaced` is set.
    static QString buildTable(int columns, int rows, bool spaced);

    QLineEdit* columnsField() const { return tfColumns; }
    QLineEdit* rowsField() const { return tfRows; }
    QCheckBox* useSpacesBox() const { return cbUseSpaces; }
    QPushButton* insertButton() const { return pbInsert; }
    QPushButton* cancelButton() const { return pbCancel; }

private:
    void insert();
    void cancel();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* tfColumns;
    QLineEdit* tfRows;
    QCheckBox* cbUseSpaces;
    QPushButton* pbCancel;
    QPushButton* pbInsert;
    QString table;
};
