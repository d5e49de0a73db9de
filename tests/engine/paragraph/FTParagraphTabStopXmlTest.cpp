#include "ParagraphTestSupport.h"

#include "engine/paragraph/FTTabStop.h"

#include <pugixml.hpp>

// Line composition lays tabs on the document's default stops, which it adds to the paragraph's own
// list; the paragraph's XML holds only its own stops, whether it was ever composed or not.
TEST_F(ParagraphTest, TheDocumentsDefaultTabStopsStayOutOfAParagraphsXml) {
    document.defaultStyle = std::make_shared<FTParagraphStyle>(&control, QString());
    for (const double position : {0.5, 1.0, 1.5})
        document.defaultStops.push_back(std::make_shared<FTTabStop>(&control, 1, position, true));
    const auto written = [](FTParagraph& p) {
        pugi::xml_document xml;
        pugi::xml_node element = xml.append_child("FTParagraph");
        p.getXML(xml, element);
        return QString::fromUtf8(element.attribute("ts").value());
    };

    auto plain = docParagraph(0);
    EXPECT_EQ(plain->getTabStops().size(), 3u);
    EXPECT_EQ(written(*plain), QString());

    auto own = docParagraph(1);
    own->addTabStop(2, 0.75);
    EXPECT_EQ(own->getTabStops().size(), 3u);
    EXPECT_EQ(written(*own), QStringLiteral("2:0.75"));
}
