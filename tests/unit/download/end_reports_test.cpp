#include "download/end_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kStop = 259;

// A sequence of events: "start", "replace" (a start while one runs), "stop",
// "stop-idle" (a stop with nothing running) or an end report's code; the
// expected answers of the end reports in order.
struct Case {
    const char* what;
    std::vector<std::string> events;
    std::vector<bool> reported;
};

TEST(EndReports, OnlyTheCurrentRunsEndIsReported)
{
    const Case cases[] = {
        {"a run that ends", {"start", "0"}, {true}},
        {"a stopped run", {"start", "stop", "259"}, {true}},
        {"stopped, the next started before the report", {"start", "stop", "start", "259", "0"}, {false, true}},
        {"stopped, the next ended before the report", {"start", "stop", "start", "0", "259"}, {true, false}},
        {"two stops, the last is reported once", {"start", "stop", "start", "stop", "259", "259"}, {false, true}},
        {"replaced while running", {"start", "replace", "259", "1"}, {false, true}},
        {"a stop with nothing running changes nothing", {"start", "0", "stop-idle", "start", "8"}, {true, true}},
        {"a failure code of the next run while a stop is due", {"start", "stop", "start", "8", "259"}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EndReports reports(kStop);
        std::vector<bool> answers;
        for (const std::string& event : c.events) {
            if (event == "start")
                reports.started(false);
            else if (event == "replace")
                reports.started(true);
            else if (event == "stop")
                reports.stopped(true);
            else if (event == "stop-idle")
                reports.stopped(false);
            else
                answers.push_back(reports.belongsToCurrentRun(std::stoi(event)));
        }
        EXPECT_EQ(answers, c.reported);
    }
}

}  // namespace
