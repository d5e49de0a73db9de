/*
 * Checks the text built for an unhandled exception and the guard put around event delivery. An
 * exception that leaves a Qt event handler has to become a shown message and a false result, and
 * later deliveries must still work. The messages recorded by the fixture show what the guard
 * reported.
 */
#include "support/AppTestSupport.h"

#include "app/QuorvelApplication.h"
#include "engine/foundation/FTExceptions.h"

using namespace app_test;

namespace {

// An object whose event handling fails.
class Failing : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw FTNilObjectError("the picture is gone");
        return QObject::event(event);
    }
};

TEST(UnhandledException, TheMessageNamesTheNumberAndTheErrorAndNothingAfter) {
    EXPECT_EQ(App::unhandledExceptionMessage(0, QStringLiteral("Nil object")),
              QStringLiteral("Error! Unhandled exception. (0) Nil object"));
    EXPECT_EQ(App::unhandledExceptionMessage(-42, QString()),
              QStringLiteral("Error! Unhandled exception. (-42) "));
}

class EventDelivery : public AppTest {};

TEST_F(EventDelivery, AnExceptionEscapingAnEventHandlerIsShownAndDeliveryGoesOn) {
    makeApp();
    Failing failing;
    QEvent failingEvent(QEvent::User);
    const bool delivered = QuorvelApplication::deliverGuarded(
        [&] { return QCoreApplication::sendEvent(&failing, &failingEvent); });
    EXPECT_FALSE(delivered);
    EXPECT_EQ(messages.messages(), QStringList{"Error! Unhandled exception. (0) the picture is gone"});

    // QObject::event answers false to a QEvent::None, so this false is the handler's own result
    // passed through; the count below stays at 1.
    QEvent harmless(QEvent::None);
    EXPECT_FALSE(
        QuorvelApplication::deliverGuarded([&] { return QCoreApplication::sendEvent(&failing, &harmless); }));
    EXPECT_TRUE(QuorvelApplication::deliverGuarded([] { return true; }));
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(EventDelivery, AnErrorOfNoKnownKindIsStillShown) {
    // An int carries no text, so a fixed phrase stands in, and the number shown is 0, not 17.
    EXPECT_FALSE(QuorvelApplication::deliverGuarded([]() -> bool { throw 17; }));
    EXPECT_EQ(messages.messages(), QStringList{"Error! Unhandled exception. (0) Unknown exception"});
}

} // namespace
