#include "ParagraphTestSupport.h"

#include "engine/paragraph/FTTabStop.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Stop = std::pair<int, double>;

std::vector<Stop> stopsOf(FTParagraph& p) {
    std::vector<Stop> stops;
    for (const auto& stop : p.getTabStops())
        stops.emplace_back(stop->getTabType(), stop->getTabStop());
    return stops;
}

// The placing rule as the paragraph model states it, one stop after the other: in front of a lower first
// stop, else after the first stop i with stop i <= position <= stop i + 1, else at the end.
void placeByWalking(std::vector<Stop>& stops, const Stop& stop) {
    if (stops.empty() || stop.second < stops.front().second) {
        stops.insert(stops.begin(), stop);
        return;
    }
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        if (stops[i].second <= stop.second && stop.second <= stops[i + 1].second) {
            stops.insert(stops.begin() + std::ptrdiff_t(i) + 1, stop);
            return;
        }
    }
    stops.push_back(stop);
}

class FTParagraphTabStopsTest : public ParagraphTest {};

// Positions drawn from a few values, so that equal positions (whose order the rule fixes too) are common.
TEST_F(FTParagraphTabStopsTest, StopsGoWhereWalkingTheListWouldPutThem) {
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto p = paragraph();
        std::vector<Stop> expected;
        for (int i = 0; i < 60; ++i) {
            const Stop stop{int(i), 0.25 * double(random() % 12)};
            p->addTabStop(stop.first, stop.second);
            placeByWalking(expected, stop);
        }
        EXPECT_EQ(stopsOf(*p), expected);
    }
}

TEST_F(FTParagraphTabStopsTest, AParagraphKeepsItsFirstStopsUpToTheLimit) {
    auto p = docParagraph(1);
    for (const double position : {0.5, 1.0, 1.5, 2.0})
        document.defaultStops.push_back(std::make_shared<FTTabStop>(&control, 0, position, true));
    // Descending positions: every stop goes to the front, the most work a stop can make.
    const int added = 3 * FTParagraph::kMaxTabStops;
    for (int i = 0; i < added; ++i)
        p->addTabStop(1, double(added - i));
    p->addTabStop(2, 0.25);
    p->addTabStop(3, std::numeric_limits<double>::quiet_NaN());
    p->addTabStop(3, std::numeric_limits<double>::infinity());

    const std::vector<Stop> stops = stopsOf(*p);
    ASSERT_EQ(stops.size(), size_t(FTParagraph::kMaxTabStops));
    EXPECT_EQ(stops.front(), Stop(1, double(added - FTParagraph::kMaxTabStops + 1)));
    EXPECT_EQ(stops.back(), Stop(1, double(added)));
    EXPECT_TRUE(std::is_sorted(stops.begin(), stops.end(),
                               [](const Stop& a, const Stop& b) { return a.second < b.second; }));

    // Below the limit again, a paragraph takes stops and merges the defaults behind them as before.
    p->clearTabStops();
    p->addTabStop(1, 1.2);
    EXPECT_EQ(stopsOf(*p), (std::vector<Stop>{{1, 1.2}, {0, 1.5}, {0, 2.0}}));
}

} // namespace
