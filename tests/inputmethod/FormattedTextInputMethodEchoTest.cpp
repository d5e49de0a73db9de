#include "control/ClipboardTestSupport.h"
#include "engine/foundation/QtPrivateFence.h"

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatforminputcontext.h>
#include <qpa/qplatformintegration.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// An input method that commits its marked text when asked and then once more when its engine is reset (as
// the desktop's input bus does with a Korean engine) must see its text go in once, wherever the caret or
// the focus went meanwhile: the control drops the late repeat, and only that.

namespace {

QObject* inputMethod() {
    return QGuiApplicationPrivate::platformIntegration()->inputContext();
}

// The engine's steps, as keys would make it take them.
void compose(const QString& text) {
    QMetaObject::invokeMethod(inputMethod(), "compose", Qt::DirectConnection, Q_ARG(QString, text));
}
void commitComposed() {
    QMetaObject::invokeMethod(inputMethod(), "commitComposed", Qt::DirectConnection);
}
void setRepeatsOnReset(bool repeats) {
    QMetaObject::invokeMethod(inputMethod(), "setRepeatsOnReset", Qt::DirectConnection, Q_ARG(bool, repeats));
}

const QString kSyllable = QString::fromUtf8("\xED\x95\x98");

class InputMethodEcho : public ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        ASSERT_TRUE(inputMethod() &&
                    QByteArray(inputMethod()->metaObject()->className()) == "FakeInputContext")
            << "the tests' input method was not loaded";
        setRepeatsOnReset(true);
        // The control in a window beside a line edit, the window active and the control with the focus, so
        // that the input method serves it.
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        field = new QLineEdit;
        layout->addWidget(control.get());
        layout->addWidget(field);
        window->resize(700, 450);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        control->setFocus(Qt::MouseFocusReason);
        ASSERT_EQ(QGuiApplication::focusObject(), control.get());
    }
    void TearDown() override {
        // The control goes before the window that holds it.
        control->setParent(nullptr);
        ClipboardTest::TearDown();
        window.reset();
    }

    QString text() { return doc().getText(); }
    // Lets the input method's late answers arrive.
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // "abc", the caret at its end, and the syllable composed there.
    void composeAfterAbc() {
        load(QStringLiteral("abc"));
        click(0, 3);
        first = doc().getXML();
        compose(kSyllable);
        ASSERT_EQ(text(), QStringLiteral("abc") + kSyllable);
        ASSERT_TRUE(control->IncompleteTextRange());
    }
    // Every step undone gives back "abc", every step redone the text as it stands.
    void expectHistoryExact() {
        const QString last = doc().getXML();
        while (control->isUndoActionAvailable())
            control->editUndoAction();
        EXPECT_EQ(doc().getXML(), first);
        while (control->isRedoActionAvailable())
            control->editRedoAction();
        EXPECT_EQ(doc().getXML(), last);
    }
    void clickBefore(int offset) {
        QTest::mouseClick(control.get(), Qt::LeftButton, Qt::NoModifier, pointAt(0, offset).toPoint());
    }

    std::unique_ptr<QWidget> window;
    QLineEdit* field = nullptr;
    QString first;
};

} // namespace

TEST_F(InputMethodEcho, TheComposedTextGoesInOnceWhateverEndsTheComposition) {
    struct Case {
        const char* name;
        std::function<void()> end;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a click before the text", [this] { clickBefore(0); }, "abc\xED\x95\x98"},
        {"the menu's Paste",
         [this] {
             putOnClipboard(textData(QStringLiteral("PP")));
             control->editPasteAction();
         },
         "abc\xED\x95\x98PP"},
        {"a drop before the text", [this] { dropAt(*textData(QStringLiteral("D")), 0, 1); },
         "aDbc\xED\x95\x98"},
        {"the focus going to a line edit", [this] { field->setFocus(Qt::MouseFocusReason); },
         "abc\xED\x95\x98"},
        {"the focus going there and back",
         [this] {
             field->setFocus(Qt::TabFocusReason);
             control->setFocus(Qt::TabFocusReason);
         },
         "abc\xED\x95\x98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        composeAfterAbc();
        c.end();
        settle();
        EXPECT_EQ(text(), QString::fromUtf8(c.expected));
        EXPECT_FALSE(control->IncompleteTextRange());
        EXPECT_EQ(field->text(), QString()) << "the repeat went into the line edit";
        expectHistoryExact();
        field->clear();
        control->setFocus(Qt::MouseFocusReason);
    }
}

TEST_F(InputMethodEcho, UndoTakesBackTheCommittedTextAndTheRepeatDoesNotBringItBack) {
    composeAfterAbc();
    control->editUndoAction();
    settle();
    EXPECT_EQ(text(), QStringLiteral("abc"));
    control->editRedoAction();
    EXPECT_EQ(text(), QStringLiteral("abc") + kSyllable);
}

TEST_F(InputMethodEcho, ANewTextIsNotGivenTheRepeat) {
    composeAfterAbc();
    control->setText(QStringLiteral("a new text"));
    settle();
    EXPECT_EQ(text(), QStringLiteral("a new text"));
}

TEST_F(InputMethodEcho, ASecondControlIsNotGivenTheRepeat) {
    FormattedText other;
    openLike(other, measurer);
    other.setText(QStringLiteral("def"));
    window->layout()->addWidget(&other);
    composeAfterAbc();
    other.setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(text(), QStringLiteral("abc") + kSyllable);
    EXPECT_EQ(other.getDoc()->getText(), QStringLiteral("def"));
    other.setParent(nullptr);
}

// Only the repeat goes: what the author composes and commits next goes in, the same syllable included, and
// so does everything an input method that drops what it held on a reset sends.
TEST_F(InputMethodEcho, WhatComesAfterTheRepeatGoesIn) {
    for (const bool repeats : {true, false}) {
        SCOPED_TRACE(repeats ? "an engine that commits again" : "an engine that drops what it held");
        setRepeatsOnReset(repeats);
        composeAfterAbc();
        clickBefore(0);
        settle();
        compose(kSyllable);
        commitComposed();
        settle();
        EXPECT_EQ(text(), kSyllable + QStringLiteral("abc") + kSyllable);
        // A key let through after a click that ended a composition.
        composeAfterAbc();
        clickBefore(1);
        settle();
        QTest::keyClick(control.get(), Qt::Key_X, Qt::NoModifier);
        compose(kSyllable);
        commitComposed();
        EXPECT_EQ(text(), QStringLiteral("ax") + kSyllable + QStringLiteral("bc") + kSyllable);
    }
}

// A committed composition is an undo step of its own: undo takes back what was composed, not the typing
// before it, and what is typed after it is a step again.
TEST_F(InputMethodEcho, ACommittedCompositionIsAStepOfItsOwn) {
    const auto typeKeys = [this](const char* keys) {
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(control.get(), *k);
    };
    struct Case {
        const char* name;
        std::function<void()> after;
        std::vector<QString> undone; // the text after each undo
    };
    const std::vector<Case> cases = {
        {"undo while composing", nullptr, {QStringLiteral("c1 "), QString()}},
        {"typing after the commit",
         [&] {
             commitComposed();
             settle();
             typeKeys("d");
         },
         {QStringLiteral("c1 ") + kSyllable, QStringLiteral("c1 "), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QString());
        typeKeys("c1 ");
        compose(kSyllable);
        ASSERT_EQ(text(), QStringLiteral("c1 ") + kSyllable);
        if (c.after)
            c.after();
        for (const QString& expected : c.undone) {
            ASSERT_TRUE(control->isUndoActionAvailable());
            control->editUndoAction();
            settle();
            EXPECT_EQ(text(), expected);
        }
        EXPECT_FALSE(control->isUndoActionAvailable());
    }
}
