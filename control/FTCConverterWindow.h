#pragma once

#include <QWidget>

class FTEditField;
class QTextEdit;

// A window that is never shown, holding an edit field in which styled text can be built or measured
// without touching a visible editor: put a text in with setText (which also empties its history)
// and ask for its word count. Make one and keep it for every use; each setText starts the field
// afresh.
class FTCConverterWindow : public QWidget {
    Q_OBJECT
public:
    explicit FTCConverterWindow(QWidget* parent = nullptr);
    ~FTCConverterWindow() override;

    // The field, open and in edit view from the start.
    FTEditField* Target() const { return target; }
    QTextEdit* TargetTextArea() const { return textArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    FTEditField* target = nullptr;
    QTextEdit* textArea = nullptr;
};
